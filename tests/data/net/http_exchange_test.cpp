/*
 * Runs HTTP exchanges against a server on the local machine and checks how each one ends. An
 * exchange registers a client in a shared set, delivers the status and then the body, and at its
 * end leaves the set and records a reason. Beside a plain answer, the ends covered are a passed
 * limit, a failing handler and a close of the whole set. The reason tells these cases apart where
 * the failure text is the same.
 */
#include "data/net/http_client_set.h"
#include "data/net/http_exchange.h"
#include "data/net/http_fetch.h"
#include "data/network_error.h"
#include "domain/format_error.h"

#include "support/future_outcome.h"
#include "support/local_http_server.h"

#include <QSslSocket>

#include <gtest/gtest.h>

#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Limits that never end an exchange while a test waits: only the limit a test is about is short, so
// the end it sees never depends on how fast the machine is. A step that hangs ends at the test's wait.
constexpr auto kNever = 1h;

// In order: connecting, opening, waiting for the head, silence within the body, the body's cap in
// bytes and the sentence for passing it. Only the cap is low here.
HttpLimits shortLimits() { return HttpLimits{kNever, kNever, kNever, kNever, 1000, "Prevelik."}; }

HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

// Answers with a head and the first bytes, then stays silent with the connection open.
LocalHttpServer::Handler headThenSilence() {
    // Three of the promised 100 bytes arrive, so the client has to go on waiting for the other 97.
    return [](QTcpSocket* socket) { socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"); };
}

}  // namespace

TEST(HttpExchange, ReadsStatusAndBodyAndLeavesNoClientOpen) {
    LocalHttpServer server;
    server.on("/a", LocalHttpServer::answer(404, "missing"));
    HttpClientSet clients;
    // A 404 is an answer like others, so the future yields a response and does not fail.
    const HttpResponse response = resultOf(fetchHttp(clients, get(server.url("/a")), shortLimits()).future());
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "missing");
    EXPECT_EQ(clients.size(), 0);
}

TEST(HttpExchange, DoesNotFollowRedirects) {
    LocalHttpServer server;
    server.on("/from", LocalHttpServer::answer(302, "", {{"Location", server.url("/to").toEncoded()}}));
    server.on("/to", LocalHttpServer::answer(200, "followed"));
    HttpClientSet clients;
    const HttpResponse response = resultOf(fetchHttp(clients, get(server.url("/from")), shortLimits()).future());
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpExchange, SendsMethodHeadersAndBody) {
    LocalHttpServer server;
    server.on("/p", LocalHttpServer::answer(200, "ok"));
    HttpClientSet clients;
    HttpRequest request = get(server.url("/p"));
    request.method = "POST";
    request.headers = {{"Authorization", "Bearer t"}, {"Content-Type", "text/plain"}};
    request.body = "a+b";
    resultOf(fetchHttp(clients, request, shortLimits()).future());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("POST /p "));
    EXPECT_TRUE(server.requests()[0].contains("Authorization: Bearer t"));
    EXPECT_EQ(server.bodies()[0], "a+b");
}

struct LimitCase {
    const char* name;
    HttpLimits limits;
    LocalHttpServer::Handler handler;
    HttpAbort reason;
    QString failure;
};
// GoogleTest finds this by its signature and prints the case's name; without it a failed case
// would be shown as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class HttpExchangeLimit : public testing::TestWithParam<LimitCase> {};

// Each limit ends the exchange with its own recorded reason; no test waits for a real limit.
TEST_P(HttpExchangeLimit, EndsTheExchangeWithItsReason) {
    LocalHttpServer server;
    server.on("/x", GetParam().handler);
    HttpClientSet clients;
    HttpExchange exchange(clients, get(server.url("/x")), GetParam().limits);
    exchange.setChunkHandler([](const QByteArray&) {});
    EXPECT_EQ(failureOf(exchange.finished()), GetParam().failure);
    EXPECT_EQ(exchange.abortReason(), GetParam().reason) << httpAbortName(exchange.abortReason());
    EXPECT_EQ(clients.size(), 0);
}

// The head case accepts the request and answers nothing. Streaming 5000 bytes passes the cap of
// 1000, while a body of exactly 1000 is still allowed, so the cap itself is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Limits, HttpExchangeLimit,
    testing::Values(
        LimitCase{"head", HttpLimits{kNever, kNever, 100ms, kNever, 1000, "Prevelik."}, [](QTcpSocket*) {},
                  HttpAbort::HeadTimeout, NetworkError::generalSentence(true)},
        LimitCase{"bodySilence", HttpLimits{kNever, kNever, kNever, 100ms, 1000, "Prevelik."}, headThenSilence(),
                  HttpAbort::BodySilence, NetworkError::generalSentence(true)},
        LimitCase{"size", shortLimits(), LocalHttpServer::stream(5000), HttpAbort::TooLarge, "Prevelik."},
        LimitCase{"exactlyAtTheCap", shortLimits(), LocalHttpServer::answer(200, QByteArray(1000, 'x')), HttpAbort::None,
                  "(no error)"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A listener whose queue is full drops further connection attempts, so they never complete.
class UnansweredListener {
public:
    // The address leaves the port at 0, so the system picks a free one and getsockname() reads it
    // back after the bind. A constructor cannot use fatal assertions, so the outcome goes into
    // ok().
    UnansweredListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 0) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        // These connections take up the queue, which nobody accepts from; the request under test
        // then finds no room.
        for (int i = 0; i < 3; ++i) {
            fillers_ << new QTcpSocket();
            fillers_.last()->connectToHost(QHostAddress::LocalHost, port_);
        }
        pumpEvents();
    }
    ~UnansweredListener() {
        qDeleteAll(fillers_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_; }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/x").arg(port_)); }

private:
    int fd_ = -1;
    bool ok_ = false;
    quint16 port_ = 0;
    QList<QTcpSocket*> fillers_;
};

TEST(HttpExchange, ConnectAndOpenLimitsEndARequestThatIsNeverSent) {
    struct Case {
        HttpLimits limits;
        HttpAbort reason;
    };
    // Both limits run against the same silence: whichever of the first two fields is 100 ms has to
    // end the request and give its own reason.
    for (const Case& c : {Case{HttpLimits{100ms, kNever, kNever, kNever, 1000, "Prevelik."}, HttpAbort::ConnectTimeout},
                          Case{HttpLimits{kNever, 100ms, kNever, kNever, 1000, "Prevelik."}, HttpAbort::OpenTimeout}}) {
        UnansweredListener listener;
        ASSERT_TRUE(listener.ok());
        HttpClientSet clients;
        HttpExchange exchange(clients, get(listener.url()), c.limits);
        EXPECT_EQ(failureOf(exchange.finished()), NetworkError::generalSentence(true));
        EXPECT_EQ(exchange.abortReason(), c.reason) << httpAbortName(exchange.abortReason());
    }
}

TEST(HttpExchange, CloseFromOutsideEndsEveryOpenExchangeAtOnce) {
    LocalHttpServer server;
    server.on("/x", headThenSilence());
    HttpClientSet clients;
    HttpExchange first(clients, get(server.url("/x")), shortLimits());
    HttpExchange second(clients, get(server.url("/x")), shortLimits());
    // Both heads must be in before the close, so that two exchanges are open in the middle of
    // their bodies.
    ASSERT_TRUE(pumpUntil([&] { return first.status().isFinished() && second.status().isFinished(); }));
    EXPECT_EQ(clients.size(), 2);
    clients.closeAll();
    EXPECT_EQ(clients.size(), 0);
    // No events are pumped after closeAll(), so it must have ended the exchange itself.
    EXPECT_TRUE(first.finished().isFinished());
    EXPECT_EQ(failureOf(first.finished(), 0), NetworkError::generalSentence(false));
    EXPECT_EQ(second.abortReason(), HttpAbort::ClosedFromOutside);
}

TEST(HttpExchange, AHandlerThatRaisesEndsTheExchangeWithItsFailure) {
    LocalHttpServer server;
    server.on("/x", LocalHttpServer::answer(200, "abc"));
    HttpClientSet clients;
    HttpExchange exchange(clients, get(server.url("/x")), shortLimits());
    exchange.setChunkHandler([](const QByteArray&) { throw FormatError("Loš dio."); });
    // The handler's own sentence reaches the caller, in place of a general network one.
    EXPECT_EQ(failureOf(exchange.finished()), "Loš dio.");
    EXPECT_EQ(exchange.abortReason(), HttpAbort::ConsumerFailed);
}

// Qt loads its TLS backend as a plugin at run time, so a missing one shows up only when the
// program runs.
TEST(HttpExchange, TlsIsAvailable) { EXPECT_TRUE(QSslSocket::supportsSsl()); }
