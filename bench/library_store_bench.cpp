// The library store's reload: `list` and then `session` for every deck, as the home screen does,
// on a library of 200 decks of about 100 KiB and one of 20 decks of about 30 MiB, cold (a new
// store) and warm (a store that listed the unchanged library before). Each run reports
// ms_per_deck and x_decode: its time per deck divided by the best time of reading the same deck
// files and decoding them with SkribDocument::decode, measured in the same process.
#include "data/store/file_library_repository.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

QByteArray medium(const QByteArray& head, qsizetype size, QRandomGenerator& rng) {
    QByteArray out(size, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}
QByteArray png(qsizetype size, QRandomGenerator& rng) { return medium(QByteArray("\x89PNG\r\n\x1a\n", 8), size, rng); }
QByteArray wav(qsizetype size, QRandomGenerator& rng) { return medium(QByteArray("RIFF\0\0\0\0WAVE", 12), size, rng); }

SkribDocument makeDeck(int index, int cards, const QList<QByteArray>& pictures, const QByteArray& clip) {
    SkribDocument d;
    d.id = QStringLiteral("deck-%1").arg(index);
    d.title = QStringLiteral("Skup %1").arg(index);
    d.createdAt = UtcTime::fromMillis(1'700'000'000'000);
    d.updatedAt = UtcTime::fromMillis(1'700'000'000'000 + index);
    for (int k = 0; k < cards; ++k) {
        SkribCard card;
        card.id = QStringLiteral("card-%1").arg(k);
        card.question.text = QStringLiteral("Pitanje %1: ").arg(k) + QStringLiteral("riječ ").repeated(40);
        card.answer.text = QStringLiteral("Odgovor %1: ").arg(k) + QStringLiteral("tekst ").repeated(40);
        if (k < pictures.size()) {
            card.question.image = SharedBytes(pictures[k]);
            card.question.mime = QStringLiteral("image/png");
        }
        if (k == 0 && !clip.isEmpty()) {
            card.answer.audio = SharedBytes(clip);
            card.answer.audioType = QStringLiteral("audio/wav");
        }
        d.cards.append(card);
    }
    return d;
}

struct Library {
    std::unique_ptr<QTemporaryDir> root;
    QString folder;
    int decks = 0;
    qint64 bytes = 0;
    double decodeSecondsPerDeck = 0;  // read + SkribDocument::decode of every deck file
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: read each deck file and decode it, keeping the decks as a listing does.
void decodeEveryFile(const Library& lib) {
    QList<SkribDocument> decks;
    for (const QString& name : QDir(lib.folder).entryList({QStringLiteral("*.skribbet")}, QDir::Files)) {
        QFile f(lib.folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read");
        decks.append(SkribDocument::decode(f.readAll()));
    }
    benchmark::DoNotOptimize(decks);
}

// Deck files written directly (the store's own write flushes each to the disk, which only makes
// the setup slow), and a session for every deck through the store.
Library makeLibrary(int decks, int cards, int pictures, qsizetype pictureSize, qsizetype clipSize) {
    Library lib;
    lib.root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/skrib-bench-XXXXXX"));
    lib.folder = lib.root->path() + QStringLiteral("/library");
    lib.decks = decks;
    QDir().mkpath(lib.folder);
    QRandomGenerator rng(7);
    FileLibraryRepository store(lib.folder);
    for (int i = 0; i < decks; ++i) {
        QList<QByteArray> media;
        for (int p = 0; p < pictures; ++p) media.append(png(pictureSize, rng));
        const SkribDocument deck = makeDeck(i, cards, media, clipSize ? wav(clipSize, rng) : QByteArray());
        const QByteArray bytes = encodeSkribArchive(deck);
        lib.bytes += bytes.size();
        QFile f(lib.folder + QStringLiteral("/deck-%1.skribbet").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
        store.saveSession(StudySession::start(deck).reveal());
    }
    store.organization().waitForFinished();

    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        decodeEveryFile(lib);
        best = std::min(best, secondsSince(start));
    }
    lib.decodeSecondsPerDeck = best / decks;
    return lib;
}

const Library& smallDecks() {
    static const Library lib = makeLibrary(200, 40, 1, 92 * 1024, 0);
    return lib;
}
const Library& largeDecks() {
    // Five pictures just under 5 MiB and a clip of 5 MB: about 29.8 MiB per deck.
    static const Library lib = makeLibrary(20, 60, 5, 5'242'000, 5'000'000);
    return lib;
}

using LibraryOf = const Library& (*)();

void report(benchmark::State& state, const Library& lib, double seconds) {
    const double perDeck = seconds / static_cast<double>(state.iterations()) / lib.decks;
    state.counters["ms_per_deck"] = perDeck * 1e3;
    state.counters["x_decode"] = perDeck / lib.decodeSecondsPerDeck;
    state.counters["MiB_per_deck"] = static_cast<double>(lib.bytes) / lib.decks / (1 << 20);
}

void BM_PlainDecode(benchmark::State& state, LibraryOf libraryOf) {
    const Library& lib = libraryOf();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        decodeEveryFile(lib);
        seconds += secondsSince(start);
    }
    report(state, lib, seconds);
}

// The home screen's reload: the list, then, when asked, every deck's session (asked for all at
// once). A cold run starts a new store each time, as after a restart; a warm one repeats the
// reload on a store that has listed the unchanged library before.
void reload(benchmark::State& state, FileLibraryRepository& store, const Library& lib, bool sessions) {
    const QList<SkribDocument> decks = store.list().result();
    if (decks.size() != lib.decks || !store.warnings().isEmpty()) state.SkipWithError("listing failed");
    if (!sessions) return;
    QList<QFuture<std::optional<StudySession>>> futures;
    for (const SkribDocument& deck : decks) futures.append(store.session(deck));
    int found = 0;
    for (auto& f : futures) found += f.result().has_value();
    if (found != lib.decks) state.SkipWithError("a session was not found");
}

void BM_Cold(benchmark::State& state, LibraryOf libraryOf, bool sessions) {
    const Library& lib = libraryOf();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FileLibraryRepository store(lib.folder);
        reload(state, store, lib, sessions);
        seconds += secondsSince(start);
    }
    report(state, lib, seconds);
}

void BM_Warm(benchmark::State& state, LibraryOf libraryOf, bool sessions) {
    const Library& lib = libraryOf();
    FileLibraryRepository store(lib.folder);
    reload(state, store, lib, sessions);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        reload(state, store, lib, sessions);
        seconds += secondsSince(start);
    }
    report(state, lib, seconds);
}

#define LIBRARY_BENCHMARKS(label, library, iterations)                                                             \
    BENCHMARK_CAPTURE(BM_PlainDecode, label, library)->Unit(benchmark::kMillisecond)->Iterations(iterations);      \
    BENCHMARK_CAPTURE(BM_Cold, label##_list, library, false)->Unit(benchmark::kMillisecond)->Iterations(iterations); \
    BENCHMARK_CAPTURE(BM_Cold, label##_list_sessions, library, true)                                                \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Iterations(iterations);                                                                                  \
    BENCHMARK_CAPTURE(BM_Warm, label##_list, library, false)->Unit(benchmark::kMillisecond)->Iterations(iterations); \
    BENCHMARK_CAPTURE(BM_Warm, label##_list_sessions, library, true)                                                \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Iterations(iterations)

LIBRARY_BENCHMARKS(small_200x100KiB, smallDecks, 5);
LIBRARY_BENCHMARKS(large_20x30MiB, largeDecks, 3);

}  // namespace

BENCHMARK_MAIN();
