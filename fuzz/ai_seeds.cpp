// Writes the seed inputs of fuzz_ai_reply into the folder given: a valid reply and a valid draft
// file, each behind the byte that selects its reader.
#include "ai_samples.h"
#include "domain/format_error.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool writeSeed(const QString& path, char selector, const QByteArray& body) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(selector + body) == body.size() + 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_ai_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray reply = ai_samples::reply();
    const QByteArray draft = ai_samples::draftFile();
    // Seeds that the readers refuse would start the fuzzer at their first check only.
    try {
        ai_samples::request().parse(QString::fromUtf8(reply));
        AiCardsProject::decode(draft);
    } catch (const FormatError& error) {
        std::fprintf(stderr, "a seed is refused: %s\n", error.what());
        return 1;
    }
    const bool written = writeSeed(folder + QStringLiteral("/reply.json"), '\0', reply) &&
                         writeSeed(folder + QStringLiteral("/draft.json"), '\1', draft);
    return written ? 0 : 1;
}
