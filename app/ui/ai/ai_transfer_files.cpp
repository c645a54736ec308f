#include "ui/ai/ai_transfer_files.h"

#include "domain/format_error.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace ai_transfer_files {

namespace {

FormatError tooLarge() { return FormatError(QStringLiteral("Datoteka odgovora je prevelika.")); }

[[noreturn]] void fail(const char* what, const QFileDevice& file) {
    throw std::runtime_error(std::string(what) + ": " + file.errorString().toStdString());
}

}  // namespace

QByteArray readBounded(QIODevice& device, qint64 limit) {
    QByteArray bytes;
    const qint64 wanted = limit + 1;
    while (bytes.size() < wanted) {
        const QByteArray chunk = device.read(std::min<qint64>(wanted - bytes.size(), 1 << 20));
        if (chunk.isEmpty()) {
            if (device.atEnd() || !device.waitForReadyRead(0)) break;
            continue;
        }
        bytes += chunk;
    }
    return bytes;
}

QByteArray readReply(const QString& path) {
    const QFileInfo info(path);
    // A pipe or device under a reply's name could block the read or never end.
    if (!info.isFile()) throw std::runtime_error("not a regular file");
    if (info.size() > kMaxReplyFile) throw tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("cannot open the reply", file);
    // The size may have grown since it was looked at: the read itself stops after the limit.
    const QByteArray bytes = readBounded(file, kMaxReplyFile);
    if (file.error() != QFileDevice::NoError) fail("cannot read the reply", file);
    if (bytes.size() > kMaxReplyFile) throw tooLarge();
    return bytes;
}

}  // namespace ai_transfer_files
