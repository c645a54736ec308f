#pragma once

// Libraries made at run time in a temporary folder, laid out as the program keeps its support
// folder (the introduction seen, the decks and the library index), and the memory a process
// holds, for the benchmarks that measure what a library costs.

#include "data/store/atomic_file.h"
#include "data/store/file_library_repository.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct LibraryShape {
    std::string name;
    int decks = 0;
    int cardsPerDeck = 0;
    qint64 mediaBytes = 0;  // in all, spread evenly over the decks: pictures and clips in each
};

// Empty; 200 text decks; 1000 text decks of 125,000 cards in all; 40 decks with pictures and
// clips of SKRIB_BENCH_MEDIA_MIB MiB in all (300 when unset), and the same 40 decks without them.
inline std::vector<LibraryShape> libraryShapes() {
    qint64 mediaMib = 300;
    if (const char* v = std::getenv("SKRIB_BENCH_MEDIA_MIB"); v && std::atoll(v) > 0) mediaMib = std::atoll(v);
    return {
        {"empty", 0, 0, 0},
        {"text_200_decks", 200, 60, 0},
        {"text_1000_decks_125000_cards", 1000, 125, 0},
        {"text_40_decks", 40, 30, 0},
        {"media_40_decks_" + std::to_string(mediaMib) + "MiB", 40, 30, mediaMib << 20},
    };
}

// The shape that a shape with media is measured against: the same decks without them.
inline std::string withoutMedia(const LibraryShape& shape) { return "text_" + std::to_string(shape.decks) + "_decks"; }

// Compressed-looking bytes behind a format's leading bytes: pictures and clips are stored as they are.
inline QByteArray mediumBytes(const QByteArray& head, qsizetype size, QRandomGenerator& random) {
    QByteArray out(size, '\0');
    random.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}

// A real PNG of about `size` bytes: noise, which does not compress, so its size follows its pixels.
// The home screen decodes some card pictures, so they must be pictures.
inline QByteArray noisePng(qsizetype size, QRandomGenerator& random) {
    const int width = 1024;
    const int height = int(std::max<qsizetype>(1, size / (3 * width)));
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), width * 3 / 4);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", 0)) throw std::runtime_error("cannot encode a picture");
    return out;
}

class GeneratedLibrary {
public:
    explicit GeneratedLibrary(const LibraryShape& shape)
        : root_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/skrib-bench-XXXXXX"))) {
        if (!root_->isValid()) throw std::runtime_error("no temporary folder");
        support_ = root_->filePath("data/" SKRIB_COMPANY_NAME "/skribbets");
        QDir().mkpath(libraryFolder());
        QDir().mkpath(root_->filePath("run"));
        QFile::setPermissions(root_->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AtomicFile::write(support_ + "/introduction.json", R"({"introductionVersion":1})");
        QRandomGenerator random(11);
        const qint64 perDeck = shape.decks > 0 ? shape.mediaBytes / shape.decks : 0;
        // A deck's share is three fifths pictures and two fifths clips, in as few of each as keep
        // every medium within its limit (at least three pictures and a clip); the pictures are the
        // same in every deck (each deck file holds its own copy).
        constexpr qint64 kPictureMost = kMaxImageBytes * 3 / 4;
        constexpr qint64 kClipMost = kMaxAudioBytes * 3 / 4;
        const int pictureCount = int(std::max<qint64>(3, (perDeck * 3 / 5 + kPictureMost - 1) / kPictureMost));
        const int clipCount = int(std::max<qint64>(1, (perDeck * 2 / 5 + kClipMost - 1) / kClipMost));
        QList<QByteArray> pictures;
        if (perDeck > 0)
            for (int p = 0; p < pictureCount; ++p) pictures.append(noisePng(perDeck * 3 / 5 / pictureCount, random));
        QList<SkribDocument> all;
        for (int i = 0; i < shape.decks; ++i) {
            SkribDocument d;
            d.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            d.title = QStringLiteral("Skup %1").arg(i + 1);
            d.category = QStringLiteral("Područje %1").arg(i % 7);
            for (int c = 0; c < shape.cardsPerDeck; ++c) {
                SkribCard card;
                card.id = QStringLiteral("c%1").arg(c);
                card.question.text = QStringLiteral("Pitanje %1 o temi skupa %2?").arg(c).arg(i);
                card.answer.text = QStringLiteral("Odgovor %1, nešto dulji tekst odgovora za skup %2.").arg(c).arg(i);
                d.cards.append(card);
            }
            if (perDeck > 0) {
                if (d.cards.size() < std::max(pictureCount, clipCount))
                    throw std::runtime_error("too few cards for the media");
                for (int p = 0; p < pictureCount; ++p) {
                    d.cards[p].question.image = SharedBytes(pictures[p]);
                    d.cards[p].question.mime = QStringLiteral("image/png");
                }
                for (int a = 0; a < clipCount; ++a) {
                    d.cards[a].answer.audio =
                        SharedBytes(mediumBytes(QByteArray("ID3\x04", 4), perDeck * 2 / 5 / clipCount, random));
                    d.cards[a].answer.audioType = QStringLiteral("audio/mpeg");
                }
            }
            const QByteArray bytes = encodeSkribArchive(d);
            // A deck the program would refuse (a medium over its limit) would measure nothing.
            if (SkribDocument::decode(bytes).cards.size() != d.cards.size())
                throw std::runtime_error("a deck does not read back");
            bytes_ += bytes.size();
            ++decks_;
            cards_ += d.cards.size();
            AtomicFile::write(libraryFolder() + "/" + d.id + ".skribbet", bytes);
            for (SkribCard& card : d.cards) card.question.image = card.answer.audio = SharedBytes();
            all.append(d);
        }
        AtomicFile::write(libraryFolder() + "/library_index.json", LibraryOrganization::rebuild(all).encode());
    }

    QString home() const { return root_->path(); }
    QString dataHome() const { return root_->filePath("data"); }
    QString configHome() const { return root_->filePath("config"); }
    QString runtimeDir() const { return root_->filePath("run"); }
    QString libraryFolder() const { return support_ + "/library"; }
    // What a start keeps of the deck files it checked, for the next start.
    QString checkedDecksFile() const { return support_ + "/checked_decks.json"; }
    // Lists the library as a start does that runs until every deck is checked, so the record
    // is there for the next start: a probe leaves at its first frame, which may come before the
    // check does.
    void recordChecks() const {
        FileLibraryRepository store(
            libraryFolder(), [] { return UtcTime::now(); }, checkedDecksFile());
        if (store.list().result().size() != qsizetype(decks_)) throw std::runtime_error("the library does not list");
    }
    qint64 bytes() const { return bytes_; }
    qint64 cards() const { return cards_; }

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString support_;
    qint64 bytes_ = 0;
    qint64 cards_ = 0;
    int decks_ = 0;
};

// The resident and the anonymous resident memory of a process, in bytes, from its status file
// (/proc/self/status or /proc/PID/status); zero for what it does not say.
struct ProcessMemory {
    double rss = 0;
    double rssAnon = 0;
};

inline ProcessMemory parseProcessStatus(const QByteArray& status) {
    ProcessMemory m;
    for (const QByteArray& line : status.split('\n')) {
        const auto kib = [&](const char* key) {
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() * 1024;
        };
        if (line.startsWith("VmRSS:")) m.rss = kib("VmRSS:");
        if (line.startsWith("RssAnon:")) m.rssAnon = kib("RssAnon:");
    }
    return m;
}

inline ProcessMemory ownMemory() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parseProcessStatus(f.readAll());
}

}  // namespace bench
