// Encoding, decoding, revision and validation of card decks, set against raw SHA-256, raw
// inflate and raw deflate of the same bytes: the deck's expanded content (manifest and media, as
// the reader produces them), hashed, deflated at level 1, and inflated from that deflate.
// Counters: vs_floor is the operation's time over its own floor (encoding: deflate level 1 +
// SHA-256; every other operation: inflate + SHA-256), vs_base over (inflate + SHA-256), vs_sha
// over SHA-256 alone (1.0: as fast as the floor, 2.0: twice its time).
#include "support/baseline.h"
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

QByteArray randomBytes(const char* head, qsizetype headSize, qsizetype size, quint32 seed) {
    QByteArray out(size, Qt::Uninitialized);
    std::memcpy(out.data(), head, static_cast<size_t>(headSize));
    quint64 x = 0x9E3779B97F4A7C15ull ^ (quint64(seed) * 0xBF58476D1CE4E5B9ull);
    char* p = out.data() + headSize;
    qsizetype left = size - headSize;
    while (left > 0) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const qsizetype n = std::min<qsizetype>(left, 8);
        std::memcpy(p, &x, static_cast<size_t>(n));
        p += n;
        left -= n;
    }
    return out;
}

QByteArray png(qsizetype size, quint32 seed) { return randomBytes("\x89PNG\r\n\x1a\n", 8, size, seed); }
QByteArray mp3(qsizetype size, quint32 seed) { return randomBytes("ID3\x04", 4, size, seed); }

SkribDocument baseDeck(int cards) {
    SkribDocument d;
    d.id = QStringLiteral("bench-deck");
    d.title = QStringLiteral("Povijest Hrvatske");
    d.description = QStringLiteral("Skup za mjerenje brzine.");
    d.createdAt = UtcTime::fromMillis(1740816900000);
    d.updatedAt = UtcTime::fromMillis(1740906000000);
    for (int i = 0; i < cards; ++i) {
        SkribCard c;
        c.id = QStringLiteral("card-%1").arg(i);
        d.cards.append(c);
    }
    return d;
}

// (a) 2000 text cards of ordinary length, some bold and sized.
SkribDocument textDeck() {
    SkribDocument d = baseDeck(2000);
    for (int i = 0; i < 2000; ++i) {
        CardSide& q = d.cards[i].question;
        CardSide& a = d.cards[i].answer;
        q.text = QStringLiteral("Koje je godine održan sabor u Saboru broj %1 i tko je bio ban? \"Pitanje\"").arg(i);
        a.text = QStringLiteral("Odgovor %1: sabor je zasjedao u Zagrebu; ban je potpisao zaključke.\nDrugi red s "
                                "objašnjenjem, čćžšđ, i još malo teksta da odgovor bude dulji od pitanja.")
                     .arg(i);
        if (i % 3 == 0) q.boldRanges = {{0, 4}, {10, 16}};
        if (i % 5 == 0) a.fontSize = 18;
    }
    return d;
}

// (b) near 32 MiB: 2000 cards with a picture and a clip on each side, 8000 media of about 4 KB.
SkribDocument smallMediaDeck() {
    SkribDocument d = baseDeck(2000);
    for (int i = 0; i < 2000; ++i) {
        for (int s = 0; s < 2; ++s) {
            CardSide& side = s == 0 ? d.cards[i].question : d.cards[i].answer;
            side.text = QStringLiteral("Strana %1").arg(i);
            side.image = SharedBytes(png(3900, quint32(4 * i + 2 * s)));
            side.mime = QStringLiteral("image/png");
            side.audio = SharedBytes(mp3(3900, quint32(4 * i + 2 * s + 1)));
            side.audioType = QStringLiteral("audio/mpeg");
        }
    }
    return d;
}

// (c) six pictures of 5 MiB.
SkribDocument largePictureDeck() {
    SkribDocument d = baseDeck(6);
    for (int i = 0; i < 6; ++i) {
        d.cards[i].question.text = QStringLiteral("Slika %1").arg(i);
        d.cards[i].answer.image = SharedBytes(png(5 * kMiB, quint32(i)));
        d.cards[i].answer.mime = QStringLiteral("image/png");
    }
    return d;
}

// The same deck with every medium in a fresh buffer, so no hash is cached.
SkribDocument withFreshBuffers(const SkribDocument& d) {
    SkribDocument out = d;
    auto fresh = [](SharedBytes& b) {
        if (b) b = SharedBytes(QByteArray(b.constData(), b.size()));
    };
    fresh(out.thumbnail);
    for (SkribCard& c : out.cards) {
        fresh(c.question.image);
        fresh(c.question.audio);
        fresh(c.answer.image);
        fresh(c.answer.audio);
    }
    return out;
}


void inflateRaw(const QByteArray& in, QByteArray& out) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate");
    inflateEnd(&z);
}

struct Fixture {
    SkribDocument deck;
    QByteArray file;      // the encoded document
    QByteArray expanded;  // every entry expanded, one after the other
    QByteArray deflated;  // `expanded` deflated, for the inflate baseline
    double shaSeconds = 0;
    double inflateSeconds = 0;
    double deflateSeconds = 0;
};

double secondsOf(const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

Fixture& fixture(int which) {
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(which);
    if (it != fixtures.end()) return it->second;
    Fixture f;
    f.deck = which == 0 ? textDeck() : which == 1 ? smallMediaDeck() : largePictureDeck();
    f.file = encodeSkribArchive(f.deck);
    const ZipEntries entries = SafeZip::entries(f.file, {8002, 32 * kMiB, 32 * kMiB});
    for (const ZipEntry& e : entries.list()) f.expanded += SafeZip::unpack(e);
    f.deflated = bench::deflateRaw(f.expanded);
    f.shaSeconds = secondsOf([&] { benchmark::DoNotOptimize(sha256(f.expanded)); });
    QByteArray out(f.expanded.size(), Qt::Uninitialized);
    f.inflateSeconds = secondsOf([&] { inflateRaw(f.deflated, out); });
    f.deflateSeconds = secondsOf([&] { benchmark::DoNotOptimize(bench::deflateRaw(f.expanded)); });
    return fixtures.emplace(which, std::move(f)).first->second;
}

const char* const kNames[] = {"text_2000_cards", "media_8000_small", "pictures_6x5MiB"};

// What an operation is measured against.
enum class Floor { InflateSha, DeflateSha };

// Times each iteration itself, so the ratios are plain numbers. vs_floor and the others divide the
// mean time by the floor's best; best_vs_floor divides the best time, which a loaded machine
// disturbs least.
class Timed {
public:
    explicit Timed(benchmark::State& state, const Fixture& f, Floor floor = Floor::InflateSha)
        : state_(state), f_(f), floor_(floor) {}

    template <class Op>
    void run(Op op) {
        run([] {}, op);
    }
    // `prepare` runs before each timed `op`, outside the measured time.
    template <class Prepare, class Op>
    void run(Prepare prepare, Op op) {
        using Clock = std::chrono::steady_clock;
        for (auto _ : state_) {
            state_.PauseTiming();
            prepare();
            state_.ResumeTiming();
            const auto t0 = Clock::now();
            op();
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            total_ += seconds;
            best_ = std::min(best_, seconds);
        }
    }

    ~Timed() {
        const double perIteration = total_ / double(std::max<benchmark::IterationCount>(1, state_.iterations()));
        state_.SetBytesProcessed(int64_t(state_.iterations()) * f_.expanded.size());
        const double floor = f_.shaSeconds + (floor_ == Floor::DeflateSha ? f_.deflateSeconds : f_.inflateSeconds);
        state_.counters["vs_floor"] = perIteration / floor;
        state_.counters["best_vs_floor"] = best_ / floor;
        state_.counters["vs_base"] = perIteration / (f_.shaSeconds + f_.inflateSeconds);
        state_.counters["vs_sha"] = perIteration / f_.shaSeconds;
        state_.counters["MiB"] = double(f_.expanded.size()) / kMiB;
    }

private:
    benchmark::State& state_;
    const Fixture& f_;
    Floor floor_;
    double total_ = 0;
    double best_ = 1e9;
};

void BM_Sha256(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f).run([&] { benchmark::DoNotOptimize(sha256(f.expanded)); });
}

void BM_Inflate(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    QByteArray out(f.expanded.size(), Qt::Uninitialized);
    Timed(state, f).run([&] { inflateRaw(f.deflated, out); });
}

void BM_Deflate(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f, Floor::DeflateSha).run([&] { benchmark::DoNotOptimize(bench::deflateRaw(f.expanded)); });
}

void BM_Encode(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f, Floor::DeflateSha).run([&] { benchmark::DoNotOptimize(encodeSkribArchive(f.deck)); });
}

// Encoding a deck whose media were never hashed (a deck just built from picked files).
void BM_EncodeColdHashes(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    SkribDocument fresh;
    Timed(state, f, Floor::DeflateSha)
        .run([&] { fresh = withFreshBuffers(f.deck); }, [&] { benchmark::DoNotOptimize(encodeSkribArchive(fresh)); });
}

void BM_Decode(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f).run([&] { benchmark::DoNotOptimize(SkribDocument::decode(f.file)); });
}

void BM_Revision(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f).run([&] { benchmark::DoNotOptimize(skribDocumentRevision(f.deck)); });
}

void BM_RevisionColdHashes(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    SkribDocument fresh;
    Timed(state, f).run([&] { fresh = withFreshBuffers(f.deck); },
                        [&] { benchmark::DoNotOptimize(skribDocumentRevision(fresh)); });
}

void BM_Validate(benchmark::State& state, int which) {
    Fixture& f = fixture(which);
    Timed(state, f).run([&] { f.deck.validate(); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::pair<const char*, void (*)(benchmark::State&, int)> operations[] = {
        {"sha256", BM_Sha256},   {"inflate", BM_Inflate}, {"deflate", BM_Deflate}, {"encode", BM_Encode},     {"encode_cold_hashes", BM_EncodeColdHashes},
        {"decode", BM_Decode},   {"revision", BM_Revision}, {"revision_cold_hashes", BM_RevisionColdHashes},
        {"validate", BM_Validate},
    };
    for (int which = 0; which < 3; ++which)
        for (const auto& [name, function] : operations)
            benchmark::RegisterBenchmark((std::string(name) + "/" + kNames[which]).c_str(), function, which)
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
