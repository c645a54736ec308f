/*
 * Drives a connection into places where it waits, for the browser, a network answer or a running
 * stream, and checks that cancel() or a time or size limit ends the wait with the right sentence.
 * The fake service gets a handler that hangs, trickles or sends too much, the operation is
 * started, and its future is read for the failure. Handlers and limits have to be in place before
 * that operation starts. Several tests also check what is left behind: the callback port, the HTTP
 * clients and the stored entry.
 */
#include "chat_gpt_connection_fixture.h"
#include "data/network_error.h"

#include <ostream>

using namespace std::chrono_literals;

namespace {

// Which request hangs, and the operation that meets it.
struct WaitCase {
    const char* name;
    const char* path;     // the request that never gets an answer
    bool signedInFirst;   // the operation runs after a sign-in
    int operation;        // 0 sign-in, 1 availability (with a refresh due), 2 generation, 3 availability
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// Built from WithParamInterface because the fixture is a testing::Test already; TestWithParam
// would bring in a second one.
class ChatGptCancelAtEveryWait : public ChatGptConnectionTest, public testing::WithParamInterface<WaitCase> {};

}  // namespace

TEST_F(ChatGptConnectionTest, CancelWhileWaitingForTheBrowserEndsTheSignInAndClosesThePort) {
    browser.openOnly = true;
    QFuture<void> signIn = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->callbackPort() != 0; }));
    const quint16 port = connection->callbackPort();
    connection->cancel();
    EXPECT_EQ(failureOf(signIn), "Povezivanje je prekinuto.");
    EXPECT_EQ(connection->callbackPort(), 0);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(1000)) << "the loopback port is closed at once";
    EXPECT_TRUE(connection->accounts().isEmpty());
}

TEST_F(ChatGptConnectionTest, ANewSignInReplacesOneThatWaits) {
    browser.openOnly = true;
    QFuture<void> first = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->callbackPort() != 0; }));
    const quint16 firstPort = connection->callbackPort();
    // The first sign-in is left waiting; from here on the fake browser completes what it opens, so
    // the second one can finish.
    browser.openOnly.reset();
    QFuture<void> second = connection->signIn();
    EXPECT_EQ(failureOf(first), "Povezivanje je prekinuto.") << "the earlier sign-in gives way at once";
    EXPECT_EQ(failureOf(second), "(no error)");
    EXPECT_EQ(connection->accounts().size(), 1);
    EXPECT_EQ(connection->callbackPort(), 0);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, firstPort);
    EXPECT_FALSE(probe.waitForConnected(1000)) << "the earlier port is closed";
}

// Every network wait of every operation ends at once on cancel, with the epoch's sentence, and
// stores nothing late.
TEST_P(ChatGptCancelAtEveryWait, FailsWithTheEpochsSentence) {
    const WaitCase& c = GetParam();
    // 120 seconds get through the sign-in without a refresh. With the clock moved 61 seconds on,
    // 59 are left, less than the minute at which a token is refreshed.
    if (c.operation == 1) service.codeAnswer["expires_in"] = 120;
    if (c.signedInFirst) signIn();
    ASSERT_EQ(failureOf(connection->initialize()), "(no error)");
    // Taken after initialize(), which may itself rewrite the entry, for example to add a missing
    // host id.
    const QString before = entryText();
    int reached = 0;
    // Set after signIn(), whose own token and model requests must still be answered.
    service.server().on(c.path, hang(&reached));
    QFuture<void> operation;
    QFuture<QString> generation;
    if (c.operation == 0) operation = connection->signIn();
    if (c.operation == 1) {
        // The override ends with this block, so the refresh has to be decided before
        // checkAvailability() returns.
        ClockOverride minuteLater([start = UtcTime::now()] { return UtcTime::fromMicros(start.micros() + 61'000'000); });
        operation = connection->checkAvailability();
    }
    if (c.operation == 2) generation = connection->generate("x", "y", "gpt-a");
    if (c.operation == 3) operation = connection->checkAvailability();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }, 60000));
    EXPECT_EQ(connection->transport().clients().size(), 1);
    connection->cancel();
    // No events are pumped here after cancel(), so the client must be gone by the time that call
    // returns.
    EXPECT_EQ(connection->transport().clients().size(), 0);
    EXPECT_EQ(c.operation == 2 ? failureOf(generation) : failureOf(operation), "Radnja je prekinuta.");
    // The model list after a sign-in is fetched when the account is already stored, so the entry
    // differs from before; that case and the refresh are left out of the comparison. The path goes
    // through std::string because == on two char pointers compares addresses.
    const bool storedBeforeTheWait = c.operation == 1 || (std::string(c.path) == "/v1/models" && c.operation == 0);
    if (!storedBeforeTheWait) {
        EXPECT_EQ(entryText(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ChatGptCancelAtEveryWait,
    testing::Values(WaitCase{"codeExchange", "/api/accounts/oauth/token", false, 0},
                    WaitCase{"keySet", "/.well-known/jwks.json", false, 0},
                    WaitCase{"modelsAfterSignIn", "/v1/models", false, 0},
                    WaitCase{"refresh", "/api/accounts/oauth/token", true, 1},
                    WaitCase{"modelList", "/v1/models", true, 3},
                    WaitCase{"streamHead", "/v1/responses", true, 2}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(ChatGptConnectionTest, CancelInTheMiddleOfTheStream) {
    signIn();
    service.server().on("/v1/responses", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n"
                      "data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\"}\n\n");
    });
    QFuture<QString> generation = connection->generate("x", "y", "gpt-a");
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo("/v1/responses") == 1; }));
    // The count above only shows that the request arrived; pumping gives the first delta a chance
    // to reach the connection.
    pumpEvents();
    connection->cancel();
    EXPECT_EQ(failureOf(generation), "Radnja je prekinuta.");
}

TEST_F(ChatGptConnectionTest, SignOutDuringTheRevocationStillWipesTheTokens) {
    signIn();
    int reached = 0;
    service.server().on("/oauth/revoke", hang(&reached));
    QFuture<bool> signOut = connection->signOut();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    connection->cancel();
    EXPECT_EQ(failureOf(signOut), "Radnja je prekinuta.");
    // The sign-out fails, yet both the account in memory and the stored text have lost the token.
    EXPECT_FALSE(connection->accounts()[0].refreshToken);
    EXPECT_FALSE(entryText().contains("refresh-1"));
}

// ---- time limits, shortened so that no test waits for a real one ----

TEST_F(ChatGptConnectionTest, TheBrowserWaitHasItsLimit) {
    ChatGptLimits limits;
    limits.callbackWait = 100ms;
    make(limits);
    browser.openOnly = true;
    EXPECT_EQ(failureOf(connection->signIn()), "Prijava nije dovršena na vrijeme. Pokušaj ponovno.");
    EXPECT_EQ(connection->callbackPort(), 0);
}

TEST_F(ChatGptConnectionTest, JsonRequestsHaveTheirHeadAndSilenceLimits) {
    // Signed in under the normal limits; the new connection made below reads the account back from
    // the same store.
    signIn();
    ChatGptLimits limits;
    limits.json.head = 100ms;
    limits.json.bodyGap = 100ms;
    make(limits);
    ASSERT_EQ(failureOf(connection->initialize()), "(no error)");
    int reached = 0;
    service.server().on("/v1/models", hang(&reached));
    EXPECT_EQ(failureOf(connection->checkAvailability()), NetworkError::generalSentence(true));
    // The head now arrives and promises 50 bytes, but only 10 follow, so the silence limit ends
    // the request instead of the head limit.
    service.server().on("/v1/models", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"models\":");
    });
    EXPECT_EQ(failureOf(connection->checkAvailability()), NetworkError::generalSentence(true));
}

TEST_F(ChatGptConnectionTest, JsonAnswersOverTheirCapFail) {
    signIn();
    // 2'097'153 is 2 * 1024 * 1024 + 1, just one over 2 MiB.
    service.server().on("/v1/models", LocalHttpServer::stream(2'097'153, "{\"models\":\""));
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Odgovor servisa je prevelik.");
}

TEST_F(ChatGptConnectionTest, AStreamOverItsCapFails) {
    signIn();
    // One over 4 MiB: 4 * 1024 * 1024 + 1.
    service.server().on("/v1/responses", LocalHttpServer::stream(4'194'305, "data: "));
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-a")), "Odgovor modela je prevelik.");
}

TEST_F(ChatGptConnectionTest, ASilentStreamFailsAndAChattyOneMeetsTheOverallLimit) {
    // Each limit is short only where it is the one under test, so which one ends the stream never
    // depends on how soon this machine delivers the head.
    ChatGptLimits silence;
    silence.stream.bodyGap = 150ms;
    make(silence);
    signIn();
    service.server().on("/v1/responses", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n: hello\n");
    });
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-a")), NetworkError::generalSentence(true));

    // A stream that keeps talking still meets the overall limit.
    ChatGptLimits overall;
    overall.generation = 600ms;
    make(overall);
    signIn();
    service.server().on("/v1/responses", [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
        // The socket owns the timer, so the ticks stop when it is destroyed. Lines that begin with
        // a colon are comments in an event stream: they carry no text, yet one every 50ms keeps
        // the stream from falling silent before the 600ms are over.
        auto* ticker = new QTimer(socket);
        QObject::connect(ticker, &QTimer::timeout, socket, [socket] { socket->write(": tick\n"); });
        ticker->start(50);
    });
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gpt-a")), "Generiranje traje predugo. Pokušaj s kraćim poglavljem.");
    EXPECT_EQ(connection->transport().clients().size(), 0);
}
