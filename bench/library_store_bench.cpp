// The library store's reload: `list` and then `session` for every deck, as the home screen does,
// on libraries of 20, 200 and 1000 decks of about 100 KiB (so a cost that grows faster than the
// library shows) and one of 20 decks of about 30 MiB; cold (a new store) and warm (a store that
// listed the unchanged library before). Floors, measured in the same run (scripts/bench.sh prints
// the ratios):
//   cold list:           read and SkribDocument::decode of every deck file;
//   cold list+sessions:  that, skribDocumentRevision of every deck and the read and parse of
//                        every session file;
//   both on one core and on all cores (the store may spread its work over a thread pool);
//   warm list:           the folder's listing and a stat of every deck file and its backup;
//   warm list+sessions:  that and the read and parse of every session file.
#include "data/store/file_library_repository.h"
#include "domain/json_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <stdexcept>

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
    QStringList deckFiles;
    QStringList sessionFiles;
};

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
        lib.deckFiles.append(lib.folder + QStringLiteral("/deck-%1.skribbet").arg(i));
        lib.sessionFiles.append(store.sessionFile(deck.id));
        QFile f(lib.deckFiles.last());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
        store.saveSession(StudySession::start(deck).reveal());
    }
    store.organization().waitForFinished();
    return lib;
}

struct Shape {
    const char* name;
    int decks, cards, pictures;
    qsizetype pictureSize, clipSize;
};
const Shape kShapes[] = {
    {"small_20x100KiB", 20, 40, 1, 92 * 1024, 0},
    {"small_200x100KiB", 200, 40, 1, 92 * 1024, 0},
    {"small_1000x100KiB", 1000, 40, 1, 92 * 1024, 0},
    // Five pictures just under 5 MiB and a clip of 5 MB: about 29.8 MiB per deck.
    {"large_20x30MiB", 20, 60, 5, 5'242'000, 5'000'000},
};

const Library& library(int which) {
    static std::map<int, Library> libraries;
    auto it = libraries.find(which);
    if (it != libraries.end()) return it->second;
    const Shape& s = kShapes[which];
    return libraries.emplace(which, makeLibrary(s.decks, s.cards, s.pictures, s.pictureSize, s.clipSize)).first->second;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read");
    return f.readAll();
}

// ---- floors: the work of one deck, then all decks on one thread or spread over the pool

void coldDeck(const Library& lib, int i, bool sessions) {
    const SkribDocument deck = SkribDocument::decode(readAll(lib.deckFiles[i]));
    if (!sessions) return;
    benchmark::DoNotOptimize(skribDocumentRevision(deck));
    benchmark::DoNotOptimize(JsonText::parse(readAll(lib.sessionFiles[i])).root());
}

void warmDeck(const Library& lib, int i, bool sessions) {
    struct stat info {};
    benchmark::DoNotOptimize(::stat(QFile::encodeName(lib.deckFiles[i]).constData(), &info));
    benchmark::DoNotOptimize(::stat(QFile::encodeName(lib.deckFiles[i] + QStringLiteral(".bak")).constData(), &info));
    if (sessions) benchmark::DoNotOptimize(JsonText::parse(readAll(lib.sessionFiles[i])).root());
}

QList<int> indexes(int n) {
    QList<int> out;
    for (int i = 0; i < n; ++i) out.append(i);
    return out;
}

void BM_FloorCold(benchmark::State& state, int which, bool sessions, bool allCores) {
    const Library& lib = library(which);
    const QList<int> all = indexes(lib.decks);
    for (auto _ : state) {
        if (allCores) {
            QtConcurrent::blockingMap(all, [&](int i) { coldDeck(lib, i, sessions); });
        } else {
            for (int i : all) coldDeck(lib, i, sessions);
        }
    }
    state.SetLabel("clock=real");
}

void BM_FloorWarm(benchmark::State& state, int which, bool sessions) {
    const Library& lib = library(which);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QDir(lib.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name));
        for (int i = 0; i < lib.decks; ++i) warmDeck(lib, i, sessions);
    }
    state.SetLabel("clock=real");
}

// ---- the store

// The home screen's reload: the list, then, when asked, every deck's session (asked for all at
// once).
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

// The store works on threads of its own, so everything here is timed by the wall clock.
void report(benchmark::State& state, const Library& lib, const std::string& floors) {
    state.counters["decks"] = lib.decks;
    state.counters["MiB_per_deck"] = static_cast<double>(lib.bytes) / lib.decks / (1 << 20);
    state.SetLabel(floors + ";clock=real");
}

std::string floorsOf(int which, bool cold, bool sessions) {
    const std::string shape = kShapes[which].name;
    if (!cold) return "floor=floor_warm" + std::string(sessions ? "_sessions/" : "_list/") + shape;
    const std::string kind = sessions ? "floor_cold_sessions" : "floor_cold_list";
    return "floor=" + kind + "_one_core/" + shape + ";floor_all=" + kind + "_all_cores/" + shape;
}

// A new store each time, as after a restart; work it left on the thread pool is waited for
// outside the timed part.
void BM_Cold(benchmark::State& state, int which, bool sessions) {
    const Library& lib = library(which);
    for (auto _ : state) {
        {
            FileLibraryRepository store(lib.folder);
            reload(state, store, lib, sessions);
            state.PauseTiming();
        }
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    report(state, lib, floorsOf(which, true, sessions));
}

// The reload repeated on a store that listed the unchanged library before.
void BM_Warm(benchmark::State& state, int which, bool sessions) {
    const Library& lib = library(which);
    FileLibraryRepository store(lib.folder);
    reload(state, store, lib, sessions);
    QThreadPool::globalInstance()->waitForDone();
    for (auto _ : state) reload(state, store, lib, sessions);
    report(state, lib, floorsOf(which, false, sessions));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int which = 0; which < int(std::size(kShapes)); ++which) {
        const std::string shape = kShapes[which].name;
        const bool large = shape.rfind("large", 0) == 0;
        auto add = [&](const std::string& name, auto function) {
            auto* b = benchmark::RegisterBenchmark((name + "/" + shape).c_str(), function)
                          ->Unit(benchmark::kMillisecond)
                          ->UseRealTime();
            if (large) b->Iterations(3);
        };
        for (const bool sessions : {false, true}) {
            const std::string kind = sessions ? "sessions" : "list";
            add("floor_cold_" + kind + "_one_core", [=](benchmark::State& s) { BM_FloorCold(s, which, sessions, false); });
            add("floor_cold_" + kind + "_all_cores", [=](benchmark::State& s) { BM_FloorCold(s, which, sessions, true); });
            add("floor_warm_" + kind, [=](benchmark::State& s) { BM_FloorWarm(s, which, sessions); });
            add("cold_" + kind, [=](benchmark::State& s) { BM_Cold(s, which, sessions); });
            add("warm_" + kind, [=](benchmark::State& s) { BM_Warm(s, which, sessions); });
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
