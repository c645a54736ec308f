/*
 * Checks that cancelling or running out of time ends a Gemini operation wherever it waits, and
 * that nothing late is taken over. A test starts an operation, pumps the event loop until the
 * callback port is open or a silent handler has counted the request, then cancels and reads the
 * message from the future. Afterwards it looks at what must be gone, such as the port, the open
 * transport clients, the email or the models. The limits at the end use the same silent handlers
 * but let a short time-out do the work of the cancel.
 */
#include "gemini_connection_fixture.h"

#include "domain/utc_time.h"

#include <QTcpSocket>

#include <ostream>

using namespace std::chrono_literals;

namespace {

// Which of the two messages appears depends on the request that was waiting and not on the
// operation. The model list gives the second one even within a sign-in, and a token refresh gives
// the first one even within an availability check.
const QString kSignInCancelled = QStringLiteral("Povezivanje je prekinuto.");
const QString kConnectionLost = QStringLiteral("Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani.");

enum class Operation { SignIn, Availability, AvailabilityWithRefresh, Generation };

struct WaitCase {
    const char* name;
    const char* target;  // the request that never gets an answer
    Operation operation;
    const char* outcome;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of WaitCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in testing::Test a second time.
class GeminiCancelAtEveryWait : public GeminiConnectionTest, public testing::WithParamInterface<WaitCase> {};

}  // namespace

TEST_F(GeminiConnectionTest, CancelWhileWaitingForTheBrowserEndsTheSignInAndClosesThePort) {
    browser.openOnly = true;
    QFuture<void> signIn = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->auth().callbackPort() != 0; }));
    // Kept now because callbackPort() gives 0 after the cancel, and the probe below needs the real
    // number.
    const quint16 port = connection->auth().callbackPort();
    const int before = notifications;
    connection->cancel();
    EXPECT_EQ(failureOf(signIn), kSignInCancelled);
    EXPECT_EQ(connection->auth().callbackPort(), 0);
    EXPECT_EQ(notifications, before) << "a cancel notifies nobody";
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(1000)) << "the loopback port is closed at once";
    EXPECT_FALSE(connection->email());
}

TEST_F(GeminiConnectionTest, CancelWhileTheLauncherHasNotAnsweredEndsTheSignIn) {
    // Started but not finished, so its future stays pending like a launcher that has not answered.
    // It is declared before the connection and therefore outlives it.
    QPromise<bool> never;
    never.start();
    GeminiConnection waiting(FakeGeminiService::config(), service.settings(),
                             [&never](const QUrl&) { return never.future(); });
    QFuture<void> signIn = waiting.signIn();
    ASSERT_TRUE(pumpUntil([&] { return waiting.auth().callbackPort() != 0; }));
    waiting.cancel();
    EXPECT_EQ(failureOf(signIn), kSignInCancelled);
    // The launcher answers after all, when the sign-in is already over. Pumping the events gives a
    // late continuation the chance to run, and it must do no harm.
    never.addResult(true);
    never.finish();
    pumpEvents();
}

TEST_F(GeminiConnectionTest, ANewSignInReplacesOneThatWaits) {
    browser.openOnly = true;
    QFuture<void> first = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return connection->auth().callbackPort() != 0; }));
    // Only after the first sign-in is waiting. With an earlier reset the browser would have
    // completed the first one.
    browser.openOnly.reset();
    QFuture<void> second = connection->signIn();
    // Starting the second sign-in ends the first with the same message as cancel().
    EXPECT_EQ(failureOf(first), kSignInCancelled);
    EXPECT_EQ(failureOf(second), "(no error)");
    EXPECT_EQ(connection->email(), "ana@example.com");
    EXPECT_EQ(connection->auth().callbackPort(), 0);
}

// Every network wait ends at once on cancel, and nothing late is stored.
TEST_P(GeminiCancelAtEveryWait, EndsTheOperation) {
    const WaitCase& c = GetParam();
    const UtcTime start = UtcTime::now();
    // Must come before the silent handler is set: the sign-in itself uses /token and the model
    // list and would hang there.
    if (c.operation != Operation::SignIn) signIn();
    int reached = 0;
    service.server().on(c.target, hangGoogle(&reached));
    // Holds the clock override to the end of the test, and only in the refresh case. It comes
    // after the sign-in, which therefore still runs on the real time.
    std::optional<ClockOverride> later;
    if (c.operation == Operation::AvailabilityWithRefresh)
        later.emplace([start] { return UtcTime::fromMicros(start.micros() + 3600'000'000LL); });
    // Two futures, because generate() gives a text and the other operations give nothing. The case
    // decides which of them is read.
    QFuture<void> operation;
    QFuture<QString> generation;
    switch (c.operation) {
    case Operation::SignIn: operation = connection->signIn(); break;
    case Operation::Availability:
    case Operation::AvailabilityWithRefresh: operation = connection->checkAvailability(); break;
    case Operation::Generation: generation = connection->generate("x", "y", "models/gemini-2.5-flash"); break;
    }
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }, 60000));
    EXPECT_EQ(connection->transport().clients().size(), 1);
    connection->cancel();
    // Checked without pumping in between, so cancel() itself has to drop the client and may not
    // leave that to a later event.
    EXPECT_EQ(connection->transport().clients().size(), 0);
    const QString outcome = c.operation == Operation::Generation ? failureOf(generation) : failureOf(operation);
    EXPECT_EQ(outcome, QString::fromUtf8(c.outcome));
    if (c.operation == Operation::Availability || c.operation == Operation::AvailabilityWithRefresh) {
        // The sign-in had filled the list, so a cancelled check leaves it empty and does not bring
        // the old models back.
        EXPECT_TRUE(connection->models().isEmpty());
    }
    EXPECT_EQ(connection->auth().callbackPort(), 0);
}

// /token stands for two different waits, the code exchange of a sign-in and the refresh before a
// listing. The last argument turns the row names into test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Waits, GeminiCancelAtEveryWait,
    testing::Values(WaitCase{"codeExchange", "/token", Operation::SignIn, "Povezivanje je prekinuto."},
                    WaitCase{"identity", "/v1/userinfo", Operation::SignIn, "Povezivanje je prekinuto."},
                    WaitCase{"modelsAfterSignIn", "/v1beta/models?pageSize=1000", Operation::SignIn,
                             "Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani."},
                    WaitCase{"refresh", "/token", Operation::AvailabilityWithRefresh, "Povezivanje je prekinuto."},
                    WaitCase{"modelList", "/v1beta/models?pageSize=1000", Operation::Availability,
                             "Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani."},
                    WaitCase{"generation", "/v1beta/models/gemini-2.5-flash:generateContent", Operation::Generation,
                             "Veza s Googleom je prekinuta. Postojeći nacrti su sačuvani."}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(GeminiConnectionTest, ACancelledSignInStoresNoLateTokens) {
    int reached = 0;
    service.server().on("/token", hangGoogle(&reached));
    QFuture<void> signIn = connection->signIn();
    ASSERT_TRUE(pumpUntil([&] { return reached == 1; }));
    connection->cancel();
    EXPECT_EQ(failureOf(signIn), kSignInCancelled);
    EXPECT_FALSE(connection->email());
    // Asks through the public interface whether tokens were kept: with any in store, the check
    // would not demand a sign-in first.
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Najprije se prijavi Google računom.");
}

TEST_F(GeminiConnectionTest, AListingCancelledWhileItsPageIsAnsweredOffersNothing) {
    // Comes before the handler is replaced, since the sign-in reads the same list and would run
    // into the cancel.
    signIn();
    // The cancel comes while the page is on its way: whether it drops the connection or the page's
    // epoch check sees it, no model of the late page is offered.
    service.server().on("/v1beta/models?pageSize=1000", [this](QTcpSocket* socket) {
        connection->cancel();
        LocalHttpServer::answer(200, compactJson(Json{{"models", Json::array({FakeGeminiService::model(
                                                                    "models/gemini-late", "Late")})}}))(socket);
    });
    const QString outcome = failureOf(connection->checkAvailability());
    EXPECT_TRUE(outcome == "Obrada je prekinuta." || outcome == kConnectionLost) << outcome.toStdString();
    EXPECT_TRUE(connection->models().isEmpty());
}

// ---- time limits, shortened so that no test waits for a real one ----

TEST_F(GeminiConnectionTest, TheBrowserWaitHasItsLimit) {
    GeminiLimits limits;
    limits.callbackWait = 150ms;
    // Replaces the connection from SetUp(), because the limits are handed over when a connection
    // is made.
    make(limits);
    browser.openOnly = true;
    EXPECT_EQ(failureOf(connection->signIn()), "Prijava nije dovršena na vrijeme. Pokušaj ponovno.");
    EXPECT_EQ(connection->auth().callbackPort(), 0);
    EXPECT_FALSE(connection->email());
}

TEST_F(GeminiConnectionTest, EachRequestOfTheConnectionHasTheTransportsLimits) {
    // The sign-in's own requests run under these limits too and must get through them: the
    // limits are short, but far longer than the local service takes to answer even under load.
    GeminiLimits limits;
    limits.request.head = 2s;
    limits.request.bodyGap = 2s;
    make(limits);
    signIn();
    const QString timedOut = "Google nije odgovorio na vrijeme. Pokušaj ponovno.";
    int reached = 0;
    // No byte of an answer arrives, so this one runs into the limit for the head.
    service.server().on("/v1beta/models/gemini-2.5-flash:generateContent", hangGoogle(&reached));
    EXPECT_EQ(failureOf(connection->generate("x", "y", "models/gemini-2.5-flash")), timedOut);
    service.server().on("/v1beta/models/gemini-2.5-flash:generateContent", [](QTcpSocket* socket) {
        // The head is complete and announces 90 bytes, but only 14 follow. The head limit is met,
        // and it is the gap in the body that ends the request.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"candidates\":");
    });
    EXPECT_EQ(failureOf(connection->generate("x", "y", "models/gemini-2.5-flash")), timedOut);
    EXPECT_TRUE(connection->canGenerate()) << "a time-out changes nothing";
    service.server().on("/v1/userinfo", hangGoogle(&reached));
    EXPECT_EQ(failureOf(connection->signIn()), timedOut);
    // Unlike the timed-out generations, a new sign-in that fails does not leave the earlier one in
    // place.
    EXPECT_FALSE(connection->email());
}
