// The library's listing over generated libraries (bench/support/generated_library.h): a new
// store's `list`, as after a restart, with the memory the process holds once the list is in
// hand, resident and anonymous resident (counters rss_MiB and rss_anon_MiB, and their growth over
// what the process held before the listing, rss_growth_MiB and rss_anon_growth_MiB), and what the
// listed decks hold on the heap for each card (card_heap_bytes) beside the bytes of its texts
// (card_text_bytes: its id, question and answer in UTF-16).
// Floors, both on every core as the listing is (QtConcurrent over the deck files):
//   floor_read_parse: every deck file read once, its manifest (the archive's first entry) inflated
//     by zlib, its CRC-32 checked and the manifest parsed by the reader's JSON parser, and each
//     medium hashed (SHA-256, which its name is checked against). The least work of a listing
//     that checks what it reads; it builds no deck, so it is a little stricter than that.
//   floor_read_hash: every deck file read once and hashed (SHA-256) as a whole, the floor of
//     earlier rounds: for decks with media near the other; for text decks far below the least
//     work, as it parses nothing.
#include "data/store/file_library_repository.h"
#include "domain/json_text.h"
#include "domain/sha256.h"
#include "support/baseline.h"
#include "support/crc32_floor.h"
#include "support/generated_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>

namespace {

const bench::GeneratedLibrary& library(const bench::LibraryShape& shape) {
    static std::map<std::string, std::unique_ptr<bench::GeneratedLibrary>> made;
    auto& slot = made[shape.name];
    if (!slot) slot = std::make_unique<bench::GeneratedLibrary>(shape);
    return *slot;
}

constexpr double kMiB = 1 << 20;

double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

qint64 textBytes(const QList<SkribDocument>& decks) {
    qint64 units = 0;
    for (const SkribDocument& d : decks)
        for (const SkribCard& c : d.cards) units += c.id.size() + c.question.text.size() + c.answer.text.size();
    return units * 2;
}

void listing(benchmark::State& state, const bench::LibraryShape& shape) {
    const bench::GeneratedLibrary& lib = library(shape);
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);  // what earlier runs freed is not counted as held before
    const bench::ProcessMemory before = bench::ownMemory();
    bench::ProcessMemory held;
    double cardHeap = 0, cardText = 0;
    for (auto _ : state) {
        QList<SkribDocument> decks;
        {
            FileLibraryRepository store(lib.libraryFolder());
            decks = store.list().result();
            state.PauseTiming();
            held = bench::ownMemory();
            if (decks.size() != shape.decks || !store.warnings().isEmpty()) {
                state.SkipWithError("the listing failed");
                break;
            }
        }
        // Work the store left on the pool is not part of the listing.
        QThreadPool::globalInstance()->waitForDone();
        if (lib.cards() > 0) {
            // The store and its cache are gone: what remains is the decks' own.
            const double withDecks = heapInUse();
            cardText = double(textBytes(decks)) / double(lib.cards());
            decks.clear();
            cardHeap = (withDecks - heapInUse()) / double(lib.cards());
        }
        decks.clear();
        state.ResumeTiming();
    }
    state.counters["decks"] = shape.decks;
    state.counters["cards"] = double(lib.cards());
    state.counters["library_MiB"] = double(lib.bytes()) / kMiB;
    state.counters["rss_MiB"] = held.rss / kMiB;
    state.counters["rss_anon_MiB"] = held.rssAnon / kMiB;
    state.counters["rss_growth_MiB"] = (held.rss - before.rss) / kMiB;
    state.counters["rss_anon_growth_MiB"] = (held.rssAnon - before.rssAnon) / kMiB;
    state.counters["card_heap_bytes"] = cardHeap;
    state.counters["card_text_bytes"] = cardText;
    // The store works on threads of its own.
    state.SetLabel("floor=floor_read_parse/" + shape.name + ";floor_hash=floor_read_hash/" + shape.name +
                   ";clock=real");
}

QStringList deckFiles(const bench::GeneratedLibrary& lib) {
    QStringList files;
    for (const QString& name : QDir(lib.libraryFolder()).entryList({QStringLiteral("*.skribbet")}, QDir::Files))
        files.append(lib.libraryFolder() + QLatin1Char('/') + name);
    return files;
}

// The whole file, or empty when it cannot be read.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray buffer(qsizetype(f.size()), Qt::Uninitialized);
    if (f.read(buffer.data(), buffer.size()) != buffer.size()) return {};
    return buffer;
}

quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

// Reads one deck file, inflates and parses its manifest (the archive's first entry) and hashes each
// stored medium after it; false when the file is not laid out as the writer lays it out (sizes in
// the local headers, the manifest deflated, the media stored).
bool readAndParse(const QString& path) {
    const QByteArray file = readWhole(path);
    const char* const base = file.constData();
    qsizetype at = 0;
    for (bool first = true; at + 30 <= file.size() && le32(base + at) == 0x04034b50u; first = false) {
        const char* h = base + at;
        const quint16 flags = le16(h + 6), method = le16(h + 8);
        const quint32 crc = le32(h + 14), packed = le32(h + 18), size = le32(h + 22);
        const qsizetype data = at + 30 + le16(h + 26) + le16(h + 28);
        if ((flags & 0x8) || data + qsizetype(packed) > file.size()) return false;
        const QByteArrayView bytes(base + data, qsizetype(packed));
        if (first) {
            if (method != 8) return false;
            QByteArray manifest(qsizetype(size), Qt::Uninitialized);
            bench::inflateRawInto(bytes, manifest);
            if (bench::floorCrc32(manifest) != crc) return false;
            benchmark::DoNotOptimize(JsonText::parse(manifest).root());
        } else {
            if (method != 0) return false;
            benchmark::DoNotOptimize(sha256(bytes.data(), bytes.size()));
        }
        at = data + qsizetype(packed);
    }
    return at > 0;
}

// Runs `each` over every deck file on the global pool, as the listing does.
template <typename Each>
void overFiles(benchmark::State& state, const bench::LibraryShape& shape, Each each) {
    const QStringList files = deckFiles(library(shape));
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        QtConcurrent::blockingMap(files, [&](const QString& path) {
            if (!each(path)) failed = true;
        });
        if (failed) {
            state.SkipWithError("a deck file could not be read as the writer writes it");
            return;
        }
    }
    state.SetLabel("clock=real");
}

void readParse(benchmark::State& state, const bench::LibraryShape& shape) { overFiles(state, shape, readAndParse); }

// Every byte of every deck file read once and hashed.
void readAndHash(benchmark::State& state, const bench::LibraryShape& shape) {
    overFiles(state, shape, [](const QString& path) {
        const QByteArray file = readWhole(path);
        benchmark::DoNotOptimize(sha256(file));
        return !file.isEmpty();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::announceFloorCrc32();
    for (const bench::LibraryShape& shape : bench::libraryShapes()) {
        benchmark::RegisterBenchmark(("list/" + shape.name).c_str(), listing, shape)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("floor_read_parse/" + shape.name).c_str(), readParse, shape)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("floor_read_hash/" + shape.name).c_str(), readAndHash, shape)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
