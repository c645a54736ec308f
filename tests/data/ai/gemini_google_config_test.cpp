/*
 * Checks the rules for the Google settings: the form of the project id and the client id, and how
 * the client secret is read from its file. The id tests change one field of a complete
 * configuration, so desktopReady() must follow that field alone. The secret tests write real files
 * to a temporary folder and expect an empty text for whatever cannot be used. An empty secret in
 * turn leaves the connection not configured.
 */
#include "data/ai/gemini_connection.h"
#include "data/ai/gemini_google_config.h"

#include "support/fake_gemini_service.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The rest comes from the fake service's configuration, which is complete, so only the project id
// can make the result invalid.
GeminiGoogleConfig withProject(const QString& projectId) {
    GeminiGoogleConfig config = FakeGeminiService::config();
    config.projectId = projectId;
    return config;
}

GeminiGoogleConfig withClient(const QString& clientId) {
    GeminiGoogleConfig config = FakeGeminiService::config();
    config.clientId = clientId;
    return config;
}

}  // namespace

// The valid lengths run from 6 to 63. "abcdef" passes and "abcde" does not; 1 + 61 + 1 makes 63
// and passes, and one more b makes 64 and fails. An id starts with a lower-case letter, goes on
// with lower-case letters, digits or hyphens and does not end in a hyphen.
TEST(GeminiGoogleConfig, TheProjectIdRule) {
    const struct {
        QString id;
        bool valid;
    } cases[] = {
        {"abcdef", true},
        {"a2345-", false},
        {"abcde", false},
        {"a" + QString(61, 'b') + "c", true},
        {"a" + QString(62, 'b') + "c", false},
        {"veltrimo-desktop-2", true},
        {"Veltrimo-desktop", false},
        {"veltrimo-Desktop", false},
        {"1eltrimo", false},
        {"-eltrimo", false},
        {"veltrimo_desktop", false},
        {"veltrimo.desktop", false},
        {QString::fromUtf16(u"veltrimočc"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(withProject(c.id).validProject(), c.valid);
        EXPECT_EQ(withProject(c.id).desktopReady(), c.valid);
    }
}

// Something must stand before the fixed ending, and nothing may follow it. The part in front may
// hold letters of either case, digits, dots, hyphens and underscores, but the ending itself must
// be in lower case.
TEST(GeminiGoogleConfig, TheClientIdRule) {
    const struct {
        const char* id;
        bool valid;
    } cases[] = {
        {"1234-abc.apps.googleusercontent.com", true},
        {"a.apps.googleusercontent.com", true},
        {"A_b-c.d.apps.googleusercontent.com", true},
        {".apps.googleusercontent.com", false},
        {"1234.apps.googleusercontent.com.evil.example", false},
        {"1234.apps.googleusercontent.comx", false},
        {"1234 abc.apps.googleusercontent.com", false},
        {"1234/abc.apps.googleusercontent.com", false},
        {"1234-abc.apps.googleusercontent.COM", false},
        {"1234-abc", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(withClient(c.id).validClient(), c.valid);
        EXPECT_EQ(withClient(c.id).desktopReady(), c.valid);
    }
}

TEST(GeminiGoogleConfig, TheSecretComesFromItsFileOrNotAtAll) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each row writes to the same path, and Truncate removes what a longer row left there. The
    // file is closed when the lambda returns, so the text is on disk before it is read.
    const auto written = [&](const QByteArray& text) {
        const QString path = folder.filePath("google-client-secret");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    };
    // White space around the secret is cut off, but inside it nothing is repaired: a blank, a line
    // break, a control character or a byte outside ASCII makes the whole secret empty. So does a
    // length of 257.
    const struct {
        const char* name;
        QByteArray text;
        QString secret;
    } cases[] = {
        {"line", "GOCSPX-abcdefghijklmnopqrstuvwxyz01\n", "GOCSPX-abcdefghijklmnopqrstuvwxyz01"},
        {"spacesAround", "  \r\nGOCSPX-a\t\n\n", "GOCSPX-a"},
        {"empty", "", ""},
        {"blank", " \n", ""},
        {"twoWords", "GOCSPX-a b", ""},
        {"twoLines", "GOCSPX-a\nGOCSPX-b", ""},
        {"notAscii", "GOCSPX-\xC4\x8D", ""},
        {"control", QByteArray("GOCSPX-\x01", 8), ""},
        {"long", QByteArray(257, 'a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written(c.text);
        EXPECT_EQ(GeminiGoogleConfig::readSecret(path), c.secret);
        // The configuration has to take over the secret exactly as readSecret gives it.
        EXPECT_EQ(GeminiGoogleConfig::fromBuild(path).clientSecret, c.secret);
    }
    EXPECT_EQ(GeminiGoogleConfig::readSecret(folder.filePath("missing")), "");
    EXPECT_EQ(GeminiGoogleConfig::readSecret(folder.path()), "") << "a folder";
    const QString fifo = folder.filePath("fifo");
    // Opening a FIFO for reading waits for a writer, and there is none here, so the kind of file
    // has to be checked before it is opened. A mistake there would show as a hanging test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(GeminiGoogleConfig::readSecret(fifo), "") << "never read, it would block";
    EXPECT_EQ(GeminiGoogleConfig::readSecret(""), "");
}

TEST(GeminiGoogleConfig, WithoutTheSecretTheConnectionIsNotSetUp) {
    QTemporaryDir folder;
    // A missing file is not an error at this point. It only leaves the secret empty, and
    // desktopReady() reports that.
    const GeminiGoogleConfig config = GeminiGoogleConfig::fromBuild(folder.filePath("missing"));
    EXPECT_TRUE(config.clientSecret.isEmpty());
    EXPECT_FALSE(config.desktopReady());
    FakeGeminiService service;
    // A connection can be made from an incomplete configuration, so callers have to ask
    // configured() first.
    GeminiConnection connection(config, service.settings(), [](const QUrl&) { return QtFuture::makeReadyFuture(true); });
    EXPECT_FALSE(connection.configured());
}

TEST(GeminiGoogleConfig, TheSecretFileIsInTheAppsConfigurationFolder) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With an empty base the comparison below would describe a path at the root of the file
    // system.
    ASSERT_FALSE(base.isEmpty());
    // The folder name comes from the build's SKRIB_COMPANY_NAME, so a changed name moves both the
    // file and this expectation.
    EXPECT_EQ(GeminiGoogleConfig::defaultSecretFile(),
              base + "/" + QStringLiteral(SKRIB_COMPANY_NAME) + "/google-client-secret");
    // The tests run with a home of their own, never the user's.
    EXPECT_FALSE(QDir::homePath().isEmpty());
}
