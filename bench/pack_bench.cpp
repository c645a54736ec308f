// Area pack encode and decode of 100 decks of about 1 MiB of media each (near 100 MiB in all),
// each beside its floor, measured in the same run (scripts/bench.sh prints the ratios):
//   encode: for every deck, SHA-256, CRC-32 and one copy of each medium (a new pack's media were
//           never hashed), then level-1 deflate and CRC-32 of the deck's file; the encoder
//           deflates on a thread pool, so the floor is run on all cores (its ratio is the one
//           to read) and, to show what the pool gains, on one core;
// Encoding spreads its work over threads and is timed by the wall clock; decoding runs on the
// caller's thread and is timed by that thread's CPU time, which other load disturbs less.
//   decode: for every deck entry, its inflate and one CRC-32 of the expanded bytes, and SHA-256
//           of each medium in it (which the deck reader checks against its name).
#include "data/transfer/library_pack_tasks.h"
#include "domain/library_pack.h"
#include "domain/library_pack_codec.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "support/baseline.h"
#include "support/crc32_floor.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>
#include <stdexcept>

namespace {

constexpr int kDecks = 100;

QByteArray mediaBytes(const QByteArray& head, qsizetype n, QRandomGenerator& rng) {
    // Pictures and clips are compressed already: random bytes behind the leading bytes.
    QByteArray out(n, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(out.data()), n / 4);
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}

struct Media {
    QByteArray cover, picture1, picture2, clip;
    QList<const QByteArray*> all() const { return {&cover, &picture1, &picture2, &clip}; }
};

// The raw bytes of each deck's media; packs wrap them in new buffers, so no hash is cached.
const QList<Media>& media() {
    static const QList<Media> list = [] {
        QRandomGenerator rng(7);
        QList<Media> out;
        for (int i = 0; i < kDecks; ++i)
            out.append({mediaBytes(QByteArray("\xFF\xD8\xFF\xE0", 4), 120'000, rng),
                        mediaBytes(QByteArray("\x89PNG\r\n\x1a\n", 8), 380'000, rng),
                        mediaBytes(QByteArray("\x89PNG\r\n\x1a\n", 8), 380'000, rng),
                        mediaBytes(QByteArray("ID3\x04", 4), 160'000, rng)});
        return out;
    }();
    return list;
}

LibraryPack freshPack() {
    LibraryPack pack;
    LibraryCategory area(QStringLiteral("Jezici"), 0, {.id = QStringLiteral("area")});
    pack.rootId = area.id();
    pack.organization.categories.append(area);
    for (int i = 0; i < kDecks; ++i) {
        const Media& m = media()[i];
        SkribDocument d;
        d.id = QStringLiteral("deck-%1").arg(i);
        d.title = QStringLiteral("Skup %1").arg(i);
        d.thumbnail = SharedBytes(m.cover);
        d.thumbnailMime = QStringLiteral("image/jpeg");
        for (int c = 0; c < 20; ++c) {
            SkribCard card;
            card.id = QStringLiteral("c%1").arg(c);
            card.question.text = QStringLiteral("Pitanje broj %1 u skupu %2").arg(c).arg(i);
            card.answer.text = QStringLiteral("Odgovor broj %1").arg(c);
            if (c == 0) {
                card.question.image = SharedBytes(m.picture1);
                card.question.mime = QStringLiteral("image/png");
                card.answer.audio = SharedBytes(m.clip);
                card.answer.audioType = QStringLiteral("audio/mpeg");
            } else if (c == 1) {
                card.answer.image = SharedBytes(m.picture2);
                card.answer.mime = QStringLiteral("image/png");
            }
            d.cards.append(card);
        }
        pack.organization.documentCategories.set(d.id, area.id());
        pack.documents.append(d);
    }
    return pack;
}

const QByteArray& packFile() {
    static const QByteArray file = LibraryPackCodec::encode(freshPack());
    return file;
}

// The deck files as the pack holds them, and their deflated streams.
struct DeckFiles {
    QList<QByteArray> files;
    QList<QByteArray> deflated;
    QList<quint32> crcs;  // of the files, as the pack's entries hold them
    qint64 expanded = 0;
};

const DeckFiles& deckFiles() {
    static const DeckFiles files = [] {
        DeckFiles f;
        for (const SkribDocument& d : freshPack().documents) {
            f.files.append(encodeSkribArchive(d));
            f.deflated.append(bench::deflateRaw(f.files.last()));
            f.crcs.append(bench::zlibCrc32(f.files.last().constData(), f.files.last().size()));
            f.expanded += expandedSkribFileSize(f.files.last());
        }
        return f;
    }();
    return files;
}

quint32 crc(const char* p, qsizetype n) { return bench::floorCrc32(p, n); }

// The floor of encoding deck `i`: hash, checksum and copy its media, then deflate and checksum
// its file.
void encodeFloorOf(int i) {
    const Media& m = media()[i];
    qint64 total = 0;
    for (const QByteArray* b : m.all()) total += b->size();
    QByteArray copy(total, Qt::Uninitialized);
    char* p = copy.data();
    for (const QByteArray* b : m.all()) {
        benchmark::DoNotOptimize(sha256(*b));
        benchmark::DoNotOptimize(crc(b->constData(), b->size()));
        std::memcpy(p, b->constData(), size_t(b->size()));
        p += b->size();
    }
    const QByteArray& file = deckFiles().files[i];
    benchmark::DoNotOptimize(crc(file.constData(), file.size()));
    benchmark::DoNotOptimize(bench::deflateRaw(file));
}

// The floor of decoding deck `i`: inflate its entry once, checksum it once, hash its media.
void decodeFloorOf(int i) {
    const DeckFiles& f = deckFiles();
    QByteArray out(f.files[i].size(), Qt::Uninitialized);
    bench::inflateRawInto(f.deflated[i], out);
    if (crc(out.constData(), out.size()) != f.crcs[i]) throw std::logic_error("crc");
    for (const QByteArray* b : media()[i].all()) benchmark::DoNotOptimize(sha256(*b));
}

const QList<int>& deckIndexes() {
    static const QList<int> list = [] {
        QList<int> out(kDecks);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }();
    return list;
}

// Builds the shared inputs before anything is timed.
void prepare() {
    media();
    packFile();
    deckFiles();
}

void setCounters(benchmark::State& state, const char* floors = nullptr) {
    state.SetBytesProcessed(state.iterations() * deckFiles().expanded);
    state.counters["expanded_MiB"] = double(deckFiles().expanded) / (1 << 20);
    state.counters["pack_MiB"] = double(packFile().size()) / (1 << 20);
    if (floors) state.SetLabel(floors);
}

void BM_PackEncode(benchmark::State& state) {
    prepare();
    // The application encodes through the data layer, which deflates on the thread pool.
    for (auto _ : state) benchmark::DoNotOptimize(encodeLibraryPack(freshPack()).result());
    // The encoder uses every core, so the floor on all cores is the one to judge it by; the one on a
    // single core shows only what the pool gains.
    setCounters(state, "floor=floor_encode_all_cores;floor_one_core=floor_encode_one_core;clock=real");
}

void BM_PackDecode(benchmark::State& state) {
    prepare();
    for (auto _ : state) benchmark::DoNotOptimize(LibraryPackCodec::decode(packFile()));
    setCounters(state, "floor=floor_decode");
}

void BM_FloorEncodeOneCore(benchmark::State& state) {
    prepare();
    for (auto _ : state)
        for (int i = 0; i < kDecks; ++i) encodeFloorOf(i);
    setCounters(state, "clock=real");
}

void BM_FloorEncodeAllCores(benchmark::State& state) {
    prepare();
    for (auto _ : state) QtConcurrent::blockingMap(deckIndexes(), [](int i) { encodeFloorOf(i); });
    setCounters(state, "clock=real");
}

void BM_FloorDecode(benchmark::State& state) {
    prepare();
    for (auto _ : state)
        for (int i = 0; i < kDecks; ++i) decodeFloorOf(i);
    setCounters(state);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::announceFloorCrc32();
    benchmark::RegisterBenchmark("encode", BM_PackEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
    benchmark::RegisterBenchmark("floor_encode_one_core", BM_FloorEncodeOneCore)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1);
    benchmark::RegisterBenchmark("floor_encode_all_cores", BM_FloorEncodeAllCores)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1);
    benchmark::RegisterBenchmark("decode", BM_PackDecode)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RegisterBenchmark("floor_decode", BM_FloorDecode)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
