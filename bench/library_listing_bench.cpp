// The library's listing over generated libraries (bench/support/generated_library.h): a new
// store's `list`, as after a restart, with the memory the process holds once the list is in
// hand, resident and anonymous resident (counters rss_MiB and rss_anon_MiB, and their growth over
// what the process held before the listing, rss_growth_MiB and rss_anon_growth_MiB), and what the
// listed decks hold on the heap for each card (card_heap_bytes) beside the bytes of its texts
// (card_text_bytes: its id, question and answer in UTF-16).
// Floor: reading every deck file once and hashing it (SHA-256), on one thread.
#include "data/store/file_library_repository.h"
#include "domain/sha256.h"
#include "support/generated_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <malloc.h>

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
    state.SetLabel("floor=floor_read_hash/" + shape.name + ";clock=real");
}

// The least work a listing must do: every byte of every deck file read once and hashed.
void readAndHash(benchmark::State& state, const bench::LibraryShape& shape) {
    const bench::GeneratedLibrary& lib = library(shape);
    QStringList files;
    for (const QString& name : QDir(lib.libraryFolder()).entryList({QStringLiteral("*.skribbet")}, QDir::Files))
        files.append(lib.libraryFolder() + QLatin1Char('/') + name);
    QByteArray buffer;
    for (auto _ : state) {
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                state.SkipWithError("cannot read a deck file");
                return;
            }
            buffer.resize(qsizetype(f.size()));
            if (f.read(buffer.data(), buffer.size()) != buffer.size()) {
                state.SkipWithError("cannot read a deck file");
                return;
            }
            benchmark::DoNotOptimize(sha256(buffer));
        }
    }
    state.SetLabel("clock=real");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const bench::LibraryShape& shape : bench::libraryShapes()) {
        benchmark::RegisterBenchmark(("list/" + shape.name).c_str(), listing, shape)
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
