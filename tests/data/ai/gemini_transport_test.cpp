/*
 * Tests the transport under the connection: which addresses and tokens it accepts, what it writes
 * on the wire, and how refusals, bad bodies, time limits and broken connections become user-facing
 * sentences. An address or token that breaks the rules fails the returned future before anything
 * is sent; otherwise the request goes to a local server and its status and body decide the
 * outcome. The list of open clients is checked along the way, since a finished, failed or
 * cancelled request must leave none behind.
 */
#include "data/ai/gemini_transport.h"

#include "data/ai/gemini_service_exception.h"
#include "domain/json_read.h"
#include "support/fake_chat_gpt_service.h"
#include "support/fake_gemini_service.h"
#include "support/future_outcome.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The sentences that several tests expect. They differ by cause: the address, the content of the
// answer, a time limit, or the connection itself.
const QString kNotAllowed = QStringLiteral("Nedopuštena adresa Google usluge.");
const QString kBadAnswer = QStringLiteral("Google je vratio neispravan ili prevelik odgovor.");
const QString kTimedOut = QStringLiteral("Google nije odgovorio na vrijeme. Pokušaj ponovno.");
const QString kConnectionLost = QStringLiteral("Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani.");

// A valid set of addresses to start from; a test spoils one origin at a time or checks addresses
// against the whole set.
GeminiSettings productionSettings() {
    return {"https://accounts.google.com", "https://oauth2.googleapis.com", "https://openidconnect.googleapis.com",
            "https://generativelanguage.googleapis.com",
            "https://www.googleapis.com/auth/generative-language.retriever"};
}

// A listener that takes no connection and has one waiting already, so that the next connection
// is never made: the system drops its attempts while the queue is full.
class FullServer {
public:
    FullServer() {
        // Has to be set before listen, which hands the size to the system.
        server_.setListenBacklogSize(0);
        if (!server_.listen(QHostAddress::LocalHost, 0)) return;
        // Stops Qt from taking connections off the queue, so the filler below keeps its place
        // there.
        server_.pauseAccepting();
        filler_.connectToHost(QHostAddress::LocalHost, server_.serverPort());
        // Tests assert ready() first, because without the filler the next connection would succeed
        // and no limit would be reached.
        ready_ = filler_.waitForConnected(30000);
    }
    bool ready() const { return ready_; }
    // Replaces the userinfo origin alone, so that url() is on the address list and gets as far as
    // connecting.
    GeminiSettings settings(GeminiSettings base) const {
        base.userinfoOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
        return base;
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/userinfo").arg(server_.serverPort())); }

private:
    QTcpServer server_;
    QTcpSocket filler_;
    bool ready_ = false;
};

class GeminiTransportTest : public testing::Test {
protected:
    // Ends requests a test left open and lets their last events run while the server still exists.
    void TearDown() override {
        transport.cancel();
        pumpEvents();
    }
    QString outcomeOf(const QString& path, GeminiRequest request = {}) {
        return failureOf(transport.json(service.server().url(path), std::move(request)).future());
    }

    // Declared before the transport, which reads its settings on construction and is destroyed
    // first.
    FakeGeminiService service;
    GeminiTransport transport{service.settings()};
};

}  // namespace

TEST(GeminiAddressList, TheBuildsAddressesAreHttpsOriginsOnPort443) {
    // An empty text means that no problem was found.
    EXPECT_EQ(GeminiSettings::fromBuild().productionProblem(), "");
    GeminiSettings plain = productionSettings();
    plain.apiOrigin = "http://generativelanguage.googleapis.com";
    EXPECT_NE(plain.productionProblem(), "");
    GeminiSettings otherPort = productionSettings();
    otherPort.tokenOrigin = "https://oauth2.googleapis.com:8443";
    EXPECT_NE(otherPort.productionProblem(), "");
    FakeGeminiService service;
    EXPECT_NE(service.settings().productionProblem(), "") << "the tests' local servers would be refused";
}

TEST(GeminiAddressList, OnlyTheListedEndpointsMayBeReached) {
    const GeminiSettings settings = productionSettings();
    // Scheme, host, port and path must fit together: /token is refused on the userinfo host, and
    // an explicit 443 equals the default port. User names, passwords and fragments are refused, a
    // query is not. A model name needs at least one character after gemini-, and a slash does not
    // get through even when written as %2F.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://oauth2.googleapis.com/token", true},
        {"https://oauth2.googleapis.com/revoke", true},
        {"https://oauth2.googleapis.com:443/token", true},
        {"https://openidconnect.googleapis.com/v1/userinfo", true},
        {"https://generativelanguage.googleapis.com/v1beta/models", true},
        {"https://generativelanguage.googleapis.com/v1beta/models?pageSize=1000&pageToken=x", true},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-flash:generateContent", true},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-A_b.c-1:generateContent", true},
        {"http://oauth2.googleapis.com/token", false},
        {"https://oauth2.googleapis.com:8443/token", false},
        {"https://user@oauth2.googleapis.com/token", false},
        {"https://user:pw@oauth2.googleapis.com/token", false},
        {"https://oauth2.googleapis.com/tokens", false},
        {"https://oauth2.googleapis.com/", false},
        {"https://oauth2.googleapis.com/v1/userinfo", false},
        {"https://openidconnect.googleapis.com/token", false},
        {"https://accounts.google.com/token", false},
        {"https://evil.example/token", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemma-3:generateContent", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-:generateContent", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-x:streamGenerateContent", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-x/../y:generateContent", false},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-x%2F..:generateContent", false},
        {"https://generativelanguage.googleapis.com/v1/models", false},
        {"https://generativelanguage.googleapis.com/v1beta/models#x", false},
    };
    GeminiTransport transport(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url = QUrl::fromEncoded(c.url);
        EXPECT_EQ(isAllowedGoogleAddress(url, settings), c.allowed);
        // The allowed addresses are real services, so they are checked against the list and not
        // requested.
        if (c.allowed) continue;
        QFuture<Json> refused = transport.json(url);
        EXPECT_TRUE(refused.isFinished()) << "refused before anything is opened";
        EXPECT_EQ(transport.clients().size(), 0);
        EXPECT_EQ(failureOf(refused), kNotAllowed);
    }
}

TEST_F(GeminiTransportTest, AnAddressOffTheListSendsNothing) {
    EXPECT_EQ(outcomeOf("/tokenx"), kNotAllowed);
    EXPECT_EQ(outcomeOf("/v1beta/models/other:generateContent"), kNotAllowed);
    // Both paths name the local server, whose origin is on the list, so the path alone gets them
    // refused.
    EXPECT_EQ(service.requestCount(), 0);
}

// A line break inside a token would begin a header of its own, as X-Other shows, so such a token
// must not reach the request.
TEST_F(GeminiTransportTest, TheTokenRules) {
    const struct {
        const char* name;
        QString token;
        bool sent;
    } cases[] = {
        {"of16384", QString(16384, 'a'), true},
        {"of16385", QString(16385, 'a'), false},
        {"empty", QString(), false},
        {"withSpace", "g access", false},
        {"withTab", "g\taccess", false},
        {"withLineBreak", "g\r\nX-Other: 1", false},
        {"withIdeographicSpace", QString::fromUtf16(u"g\u3000access"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeminiRequest request;
        // An empty token is set and therefore refused. A token that was never set is different:
        // the request then goes out without an Authorization header.
        request.token = c.token;
        const int before = service.requestCount();
        EXPECT_EQ(outcomeOf("/v1/userinfo", request), c.sent ? "(no error)" : "Neispravno Google dopuštenje.");
        EXPECT_EQ(service.requestCount(), before + (c.sent ? 1 : 0));
    }
    // Still the token of the first row, since none of the later rows sent anything.
    EXPECT_EQ(service.lastHeader("/v1/userinfo", "Authorization"), "Bearer " + QByteArray(16384, 'a'));
}

TEST_F(GeminiTransportTest, HeadersAndBodiesOfEachKind) {
    GeminiRequest form;
    form.form = FormFields{{"client_id", "a b"}, {"code", "x+y/z"}};
    service.server().on("/revoke", LocalHttpServer::answer(200, ""));
    ASSERT_EQ(outcomeOf("/revoke", form), "(no error)");
    // Form encoding turns the space into a plus, so a real plus has to become %2B, or the server
    // would read it as a space.
    EXPECT_EQ(service.lastBody("/revoke"), "client_id=a+b&code=x%2By%2Fz");
    EXPECT_EQ(service.lastHeader("/revoke", "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(service.server().requests().last().startsWith("POST /revoke "));

    GeminiRequest json;
    // The keys are deliberately not in alphabetical order: the body must keep b before a and send
    // č as UTF-8, not as an escape.
    json.json = Json{{"b", 1}, {"a", "č"}};
    json.projectId = "veltrimo-test";
    json.token = "tok";
    service.server().on("/v1beta/models/gemini-x:generateContent", LocalHttpServer::answer(200, R"({"ok":true})"));
    EXPECT_EQ(resultOf(transport.json(service.server().url("/v1beta/models/gemini-x:generateContent"), json).future()),
              Json({{"ok", true}}));
    const QString path = "/v1beta/models/gemini-x:generateContent";
    EXPECT_EQ(service.lastBody(path), QString::fromUtf16(u"{\"b\":1,\"a\":\"č\"}").toUtf8());
    EXPECT_EQ(service.lastHeader(path, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(service.lastHeader(path, "x-goog-user-project"), "veltrimo-test");
    EXPECT_EQ(service.lastHeader(path, "Authorization"), "Bearer tok");

    ASSERT_EQ(outcomeOf("/v1/userinfo"), "(no error)");
    // Without a form or JSON body the request is a GET; with one of them it was a POST.
    EXPECT_TRUE(service.server().requests().last().startsWith("GET /v1/userinfo "));
    EXPECT_EQ(service.lastHeader("/v1/userinfo", "Authorization"), "");
    EXPECT_EQ(transport.clients().size(), 0);
}

TEST_F(GeminiTransportTest, ARefusedStatusGivesItsSentence) {
    // Five statuses have a sentence of their own. The others here, 199 and 302 included, share the
    // general one, so anything outside the 2xx range counts as a failure.
    const struct {
        int status;
        const char* sentence;
    } cases[] = {
        {400, "Gemini nije prihvatio zahtjev. Provjeri model i veličinu gradiva."},
        {401, "Google prijava je istekla. Ponovno poveži račun."},
        {403, "Google račun nema pristup Gemini API-ju ili projektu aplikacije. Provjeri dopuštenja i dostupnost "
              "usluge. Ručni prijenos ostaje dostupan."},
        {404, "Odabrani Gemini model trenutačno nije dostupan za generiranje. Provjeri dostupnost i odaberi drugi "
              "model ili koristi ručni prijenos."},
        {429, "Dosegnuta je Gemini API kvota. Pokušaj poslije ili koristi ručni prijenos."},
        {302, "Gemini trenutačno nije dostupan. Pokušaj ponovno ili koristi ručni prijenos."},
        {500, "Gemini trenutačno nije dostupan. Pokušaj ponovno ili koristi ručni prijenos."},
        {199, "Gemini trenutačno nije dostupan. Pokušaj ponovno ili koristi ručni prijenos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The redirect points to an address that is itself allowed, so the address list cannot be
        // what keeps it from being followed.
        const QByteArray location = service.server().url("/v1/userinfo").toEncoded();
        service.server().on("/v1beta/models", LocalHttpServer::answer(c.status, R"({"error":{"code":1}})",
                                                                      {{"Location", location}}));
        QFuture<Json> answer = transport.json(service.server().url("/v1beta/models"));
        EXPECT_EQ(failureOf(answer), QString::fromUtf8(c.sentence));
        // failureOf gives the text alone. Waiting again rethrows the stored exception, which
        // carries the status.
        try {
            answer.waitForFinished();
        } catch (const GeminiServiceException& e) {
            EXPECT_EQ(e.statusCode(), c.status);
        }
    }
    EXPECT_EQ(service.requestsTo("/v1/userinfo"), 0) << "a redirect is not followed";
}

TEST_F(GeminiTransportTest, TheBodyMustBeAUtf8JsonObjectWithinItsCap) {
    // The frame takes 8 bytes, 6 before the text and 2 after it, so the whole body is exactly
    // 4,194,304 bytes, or 4 MiB.
    const QByteArray exact = "{\"a\":\"" + QByteArray(4'194'304 - 8, 'x') + "\"}";
    ASSERT_EQ(exact.size(), 4'194'304);
    // In notUtf8 the byte C3 announces a second byte of 80 to BF, but 28 follows. The last row
    // goes one byte over the cap.
    const struct {
        const char* name;
        LocalHttpServer::Handler handler;
        QString outcome;
    } cases[] = {
        {"empty", LocalHttpServer::answer(200, ""), "(no error)"},
        {"object", LocalHttpServer::answer(200, R"({"a":1})"), "(no error)"},
        {"atTheCap", LocalHttpServer::answer(200, exact), "(no error)"},
        {"array", LocalHttpServer::answer(200, "[1]"), kBadAnswer},
        {"text", LocalHttpServer::answer(200, "\"x\""), kBadAnswer},
        {"notJson", LocalHttpServer::answer(200, "<html>"), kBadAnswer},
        {"notUtf8", LocalHttpServer::answer(200, "{\"a\":\"\xC3\x28\"}"), kBadAnswer},
        {"overTheCap", LocalHttpServer::stream(4'194'305, "{\"a\":\""), kBadAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.server().on("/v1beta/models", c.handler);
        EXPECT_EQ(outcomeOf("/v1beta/models"), c.outcome);
        EXPECT_EQ(transport.clients().size(), 0);
    }
    service.server().on("/v1beta/models", LocalHttpServer::answer(200, ""));
    // An empty body is read as an empty object, so callers need no special case for it.
    EXPECT_EQ(resultOf(transport.json(service.server().url("/v1beta/models")).future()), Json::object());
}

TEST_F(GeminiTransportTest, EveryTimeLimitGivesTheTimeOutSentence) {
    GeminiLimits limits;
    limits.request.head = 150ms;
    limits.request.bodyGap = 150ms;
    GeminiTransport quick(service.settings(), limits);

    int reached = 0;
    // Takes the request and says nothing, so the limit for the response head runs out. The counter
    // shows that the request did arrive.
    service.server().on("/v1beta/models", [&reached](QTcpSocket*) { ++reached; });
    EXPECT_EQ(failureOf(quick.json(service.server().url("/v1beta/models")).future()), kTimedOut);
    EXPECT_EQ(reached, 1);

    // The head arrives and 10 of the 50 announced bytes follow, then silence, so here it is the
    // gap between body parts that runs out.
    service.server().on("/v1beta/models", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"models\":");
    });
    EXPECT_EQ(failureOf(quick.json(service.server().url("/v1beta/models")).future()), kTimedOut);
    EXPECT_EQ(quick.clients().size(), 0);

    // A server whose queue of connections is full: the system lets no new one in.
    FullServer full;
    ASSERT_TRUE(full.ready());
    GeminiLimits openLimit;
    // The limit on opening gives the time-out sentence. The connection test below meets the same
    // full server with the connect limit instead and gets the other sentence.
    openLimit.request.open = 300ms;
    GeminiTransport stuck(full.settings(service.settings()), openLimit);
    EXPECT_EQ(failureOf(stuck.json(full.url()).future()), kTimedOut);
}

TEST_F(GeminiTransportTest, ABrokenOrClosedConnectionGivesTheConnectionSentence) {
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    GeminiSettings settings = service.settings();
    settings.tokenOrigin = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
    // Listening and closing yields a port on which nothing answers, so the connection is refused
    // at once.
    gone.close();
    GeminiTransport refused(settings);
    EXPECT_EQ(failureOf(refused.json(QUrl(settings.tokenOrigin + "/token")).future()), kConnectionLost);

    // A connection not made within the client's connection time-out counts as a broken one.
    FullServer full;
    ASSERT_TRUE(full.ready());
    GeminiLimits connectLimit;
    connectLimit.request.connect = 300ms;
    GeminiTransport unconnected(full.settings(service.settings()), connectLimit);
    EXPECT_EQ(failureOf(unconnected.json(full.url()).future()), kConnectionLost);

    service.server().on("/v1beta/models", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"models\":");
        // Cuts the connection before the 50 announced bytes are there; a short body must not pass
        // as a complete answer.
        socket->abort();
    });
    EXPECT_EQ(outcomeOf("/v1beta/models"), kConnectionLost);

    int reached = 0;
    service.server().on("/v1beta/models", [&reached](QTcpSocket*) { ++reached; });
    QFuture<Json> pending = transport.json(service.server().url("/v1beta/models"));
    // Waits until the server has the request, so that cancel meets an open exchange and not one
    // about to start.
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    EXPECT_EQ(transport.clients().size(), 1);
    transport.cancel();
    // The client is gone as soon as cancel returns, without the event loop running in between.
    EXPECT_EQ(transport.clients().size(), 0);
    // A cancelled request ends with a failure, so whoever waits for it is not left hanging.
    EXPECT_EQ(failureOf(pending), kConnectionLost);
}
