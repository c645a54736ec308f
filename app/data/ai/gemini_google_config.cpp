/*
 * Builds the Google client from the build's constants and a secret file, and judges whether it can
 * be used. Loading raises no error: a secret that cannot be used becomes an empty string, and
 * desktopReady then answers false, which makes the sign-in stop before it opens anything.
 */
#include "data/ai/gemini_google_config.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr char16_t kClientSuffix[] = u".apps.googleusercontent.com";
// A secret file is a line of text; anything larger is not one.
constexpr qint64 kMaxSecretFileBytes = 4096;

bool isLowerOrDigit(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isClientChar(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

GeminiGoogleConfig GeminiGoogleConfig::fromBuild(const QString& secretFile) {
    return {QStringLiteral(SKRIB_GOOGLE_PROJECT_ID), QStringLiteral(SKRIB_GOOGLE_CLIENT_ID), readSecret(secretFile)};
}

QString GeminiGoogleConfig::defaultSecretFile() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty path passes through readSecret as an empty secret.
    if (base.isEmpty()) return {};
    return base + QLatin1Char('/') + QStringLiteral(SKRIB_COMPANY_NAME) + QStringLiteral("/google-client-secret");
}

QString GeminiGoogleConfig::readSecret(const QString& path) {
    // Only a regular file: a FIFO of that name would hold up the start for ever.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSecretFileBytes) return {};
    // The read has its own bound, in case the file grows after its size was checked. Trimming
    // comes before the 256-byte limit, so a final line break does not count.
    const QByteArray text = file.read(kMaxSecretFileBytes + 1).trimmed();
    if (text.isEmpty() || text.size() > 256) return {};
    // Printable ASCII without spaces: it goes into every token form as it is.
    for (const char c : text)
        if (c < 0x21 || c > 0x7E) return {};
    // Only ASCII is left here, so the conversion loses nothing.
    return QString::fromLatin1(text);
}

// ^[a-z][a-z0-9-]{4,61}[a-z0-9]$
bool GeminiGoogleConfig::validProject() const {
    const qsizetype n = projectId.size();
    // One first character, 4 to 61 in the middle and one last make 6 to 63. This must come first,
    // as it keeps the indexes 0 and n - 1 below in range.
    if (n < 6 || n > 63) return false;
    if (!(projectId[0] >= u'a' && projectId[0] <= u'z') || !isLowerOrDigit(projectId[n - 1].unicode())) return false;
    for (qsizetype i = 1; i < n - 1; ++i) {
        const char16_t c = projectId[i].unicode();
        if (!isLowerOrDigit(c) && c != '-') return false;
    }
    return true;
}

// ^[A-Za-z0-9._-]+\.apps\.googleusercontent\.com$
bool GeminiGoogleConfig::validClient() const {
    const QString suffix = QString::fromUtf16(kClientSuffix);
    // The suffix alone is refused: at least one character must stand before it.
    if (!clientId.endsWith(suffix) || clientId.size() == suffix.size()) return false;
    for (qsizetype i = 0; i < clientId.size() - suffix.size(); ++i)
        if (!isClientChar(clientId[i].unicode())) return false;
    return true;
}

bool GeminiGoogleConfig::desktopReady() const { return validProject() && validClient() && !clientSecret.isEmpty(); }
