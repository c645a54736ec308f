/*
 * Downloads pictures from a local HTTP server and checks what the caller gets: a card side holding
 * the picture, or one Croatian sentence saying what went wrong. Each test registers a handler for
 * a path, calls download() with an address and reads the outcome of the returned future. The
 * fixture's timeouts are read at the moment of that call, so a test that wants short ones sets
 * them first. What the server recorded then shows which requests were made.
 */
#include "data/transfer/document_transfer.h"
#include "data/ports/windows_integration.h"
#include "support/fake_file_picker.h"
#include "support/local_http_server.h"
#include "support/future_outcome.h"
#include "support/picture_builder.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A download against a server of the test's own. Only the time-out a test is about is short; the
// others never end a download while the test waits, so what it sees never depends on how fast the
// machine is, and a step that hangs shows up when the test's wait ends.
class ImageDownloadTest : public ::testing::Test {
protected:
    LocalHttpServer server;
    MessengerLink link;
    // Built from link's app side, so link has to stay declared above it: members are constructed
    // in the order of their declaration.
    WindowsIntegration integration{link.appSide()};
    // One hour each, far longer than a test runs, so a time-out can't pass for another failure. A
    // test shortens only the steps it is about.
    DownloadTimeouts timeouts{.connect = 1h, .open = 1h, .head = 1h, .bodyGap = 1h};
    QByteArray png = pictures::encoded(pictures::gradient(40, 30), "PNG");

    // The transfer is a local that is gone when this returns, while the download may still be
    // running. The future therefore has to finish without the object that started it.
    QFuture<CardSide> download(const QString& address) {
        DocumentTransfer transfer(integration, [] { return QString(); }, std::make_shared<FakeFilePicker>(), timeouts);
        return transfer.downloadImage(address);
    }
};

TEST_F(ImageDownloadTest, GivesASideWithOnlyThePictureAndAsksForImages) {
    // The content type is not consulted: the bytes decide.
    server.on("/slika", LocalHttpServer::answer(200, png, {{"Content-Type", "text/html"}}));
    const CardSide side = resultOf(download(server.url("/slika").toString()));
    EXPECT_EQ(side.image.bytes(), png);
    EXPECT_EQ(side.mime, QString("image/png"));
    EXPECT_TRUE(side.text.isEmpty());
    EXPECT_TRUE(side.audio.isNull());
    // Asserted rather than expected, because the next lines index the first request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /slika HTTP/1.1"));
    // Header names are case-insensitive in HTTP, so the request is lowercased before the search.
    // The leading line break ties the match to the start of a header line.
    EXPECT_TRUE(server.requests()[0].toLower().contains("\r\naccept: image/*"));
}

TEST_F(ImageDownloadTest, FollowsARedirect) {
    server.on("/stara", LocalHttpServer::answer(302, "", {{"Location", server.url("/nova.png").toEncoded()}}));
    server.on("/nova.png", LocalHttpServer::answer(200, png));
    EXPECT_EQ(resultOf(download(server.url("/stara").toString())).image.bytes(), png);
    // One request for the old address and one for the new: the redirect is followed once and the
    // picture isn't fetched twice.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(ImageDownloadTest, AnswersThatAreNoPictureGiveTheirSentences) {
    const QString noPicture = QStringLiteral("Adresa mora voditi na PNG, JPEG ili WebP sliku.");
    const QString badStatus = QStringLiteral("Sliku nije moguće preuzeti s te adrese.");
    const QString tooLarge = QStringLiteral("Slika je veća od 25 MB.");
    struct Case {
        const char* name;
        LocalHttpServer::Handler handler;
        QString expected;
    };
    // The 404 carries a real picture and still fails, so a bad status outweighs good bytes. An
    // empty 204 is a success without a picture and gets the other sentence. The page labelled
    // image/png is refused for its bytes. 26214401 is 25 * 1024 * 1024 + 1, one byte over the
    // limit.
    const Case cases[] = {
        {"missing", LocalHttpServer::answer(404, png), badStatus},
        {"server error", LocalHttpServer::answer(500, "oops"), badStatus},
        {"no content", LocalHttpServer::answer(204, ""), noPicture},
        {"web page", LocalHttpServer::answer(200, "<html><body>slika</body></html>", {{"Content-Type", "image/png"}}),
         noPicture},
        {"GIF", LocalHttpServer::answer(200, "GIF89a0123456789"), noPicture},
        // Refused on the declared length alone: the body never comes, so waiting for it would time out.
        {"declared too large",
         [](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 26214401\r\n\r\n\x89PNG"); }, tooLarge},
        {"streams past 25 MiB", LocalHttpServer::stream(30 * 1024 * 1024, png.left(16)), tooLarge},
    };
    for (const Case& c : cases) {
        server.on("/x", c.handler);
        EXPECT_EQ(failureOf(download(server.url("/x").toString())), c.expected) << c.name;
    }
}

TEST_F(ImageDownloadTest, AcceptsExactly25MiB) {
    QByteArray body = png;
    // Zeros after the encoded picture bring the length to 26214400 bytes, the last size let
    // through. The type is still recognised, so the padding behind the picture does no harm.
    body.append(QByteArray(25 * 1024 * 1024 - png.size(), '\0'));
    server.on("/puna", LocalHttpServer::stream(body.size(), png));
    EXPECT_EQ(resultOf(download(server.url("/puna").toString())).image.size(), 25 * 1024 * 1024);
}

TEST_F(ImageDownloadTest, UnusableAddressesAreRefusedBeforeAnyRequest) {
    const QString sentence = QStringLiteral("Unesi ispravnu http ili https adresu slike.");
    for (const QString& address : {QStringLiteral("ftp://127.0.0.1/a.png"), QStringLiteral("slika"),
                                  QStringLiteral("https://"), QStringLiteral("   "), QStringLiteral("file:///etc/passwd"),
                                  QStringLiteral("http://[::1")})
        EXPECT_EQ(failureOf(download(address)), sentence) << address.toStdString();
    // Checked after the whole loop: none of the six addresses led to a request here.
    EXPECT_TRUE(server.requests().isEmpty());

    // Blanks around it and a scheme in capitals are fine.
    server.on("/a.png", LocalHttpServer::answer(200, png));
    const QString shouted = QStringLiteral("  HTTP://127.0.0.1:%1/a.png\n").arg(server.port());
    EXPECT_EQ(resultOf(download(shouted)).mime, QString("image/png"));
}

TEST_F(ImageDownloadTest, StepsThatStallTimeOut) {
    // Connecting to the local server succeeds at once, so those two limits stay at an hour and
    // only the two waits under test can run out.
    timeouts = {.connect = 1h, .open = 1h, .head = 300ms, .bodyGap = 300ms};
    struct Case {
        const char* name;
        LocalHttpServer::Handler handler;
    };
    // The first handler accepts the request and never writes, which runs into the head limit. The
    // second promises 5000 bytes, sends 16 and goes quiet, which runs into the body gap.
    const Case cases[] = {
        {"no response head", [](QTcpSocket*) {}},
        {"body stops", [this](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + png.left(16));
         }},
    };
    for (const Case& c : cases) {
        server.on("/spora", c.handler);
        EXPECT_EQ(failureOf(download(server.url("/spora").toString())), "Preuzimanje slike traje predugo.") << c.name;
    }
}

TEST_F(ImageDownloadTest, AConnectionFailureReachesTheCallerAsItIs) {
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Once the listener is closed nothing answers
    // there, so the connection is refused without a fixed port number in the test.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(failureOf(download(QStringLiteral("http://127.0.0.1:%1/a.png").arg(port))),
              "Sliku nije moguće preuzeti. Provjeri adresu i vezu s internetom.");
}

}  // namespace
