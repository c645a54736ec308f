// Area pack encode and decode of 100 decks of about 1 MiB of media each (near 100 MiB in all),
// against the floor set by zlib itself. Each pack run reports time_vs_zlib: its time divided by
// that of a bare raw deflate (level 1) or inflate of the same deck files, measured in the same run.
// Decoding also reports vs_floor: its time divided by that of SHA-256 and CRC-32 of the pack file.
#include "support/baseline.h"
#include "domain/library_pack.h"
#include "domain/library_pack_codec.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <functional>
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
    qint64 expanded = 0;
};


QByteArray inflateRaw(const QByteArray& in, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    bench::inflateRawInto(in, out);
    return out;
}

const DeckFiles& deckFiles() {
    static const DeckFiles files = [] {
        DeckFiles f;
        for (const SkribDocument& d : freshPack().documents) {
            f.files.append(encodeSkribArchive(d));
            f.deflated.append(bench::deflateRaw(f.files.last()));
            f.expanded += expandedSkribFileSize(f.files.last());
        }
        return f;
    }();
    return files;
}

void zlibDeflatePass() {
    for (const QByteArray& file : deckFiles().files) benchmark::DoNotOptimize(bench::deflateRaw(file));
}

void zlibInflatePass() {
    const DeckFiles& f = deckFiles();
    for (qsizetype i = 0; i < f.files.size(); ++i) benchmark::DoNotOptimize(inflateRaw(f.deflated[i], f.files[i].size()));
}

// The floor of reading a pack: every byte of it hashed once and checksummed once.
void packFloorPass() {
    const QByteArray& file = packFile();
    benchmark::DoNotOptimize(sha256(file));
    benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(file.constData()), size_t(file.size())));
}

void encodePass() { benchmark::DoNotOptimize(LibraryPackCodec::encode(freshPack())); }
void decodePass() { benchmark::DoNotOptimize(LibraryPackCodec::decode(packFile())); }


// Builds the shared inputs before anything is timed.
void prepare() {
    media();
    packFile();
    deckFiles();
}

void setCounters(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * deckFiles().expanded);
    state.counters["expanded_MiB"] = double(deckFiles().expanded) / (1 << 20);
    state.counters["pack_MiB"] = double(packFile().size()) / (1 << 20);
}

void BM_PackEncode(benchmark::State& state) {
    prepare();
    for (auto _ : state) encodePass();
    setCounters(state);
    state.counters["time_vs_zlib"] = bench::secondsPerCall(encodePass, 1.0) / bench::secondsPerCall(zlibDeflatePass, 1.0);
}

void BM_PackDecode(benchmark::State& state) {
    prepare();
    for (auto _ : state) decodePass();
    setCounters(state);
    const double decodeSeconds = bench::secondsPerCall(decodePass, 1.0);
    state.counters["time_vs_zlib"] = decodeSeconds / bench::secondsPerCall(zlibInflatePass, 1.0);
    state.counters["vs_floor"] = decodeSeconds / bench::secondsPerCall(packFloorPass, 1.0);
}

void BM_PackFloor(benchmark::State& state) {
    prepare();
    for (auto _ : state) packFloorPass();
    setCounters(state);
}

void BM_ZlibDeflate(benchmark::State& state) {
    prepare();
    for (auto _ : state) zlibDeflatePass();
    setCounters(state);
}

void BM_ZlibInflate(benchmark::State& state) {
    prepare();
    for (auto _ : state) zlibInflatePass();
    setCounters(state);
}

BENCHMARK(BM_PackEncode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PackDecode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PackFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
