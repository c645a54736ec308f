// The library's listing over generated libraries (bench/support/generated_library.h): a new
// store's `list`, as after a restart, with the memory the process holds once the list is in
// hand, resident and anonymous resident (counters rss_MiB and rss_anon_MiB, and their growth over
// what the process held before the listing, rss_growth_MiB and rss_anon_growth_MiB).
#include "data/store/file_library_repository.h"
#include "support/generated_library.h"

#include <QCoreApplication>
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

void listing(benchmark::State& state, const bench::LibraryShape& shape) {
    const bench::GeneratedLibrary& lib = library(shape);
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);  // what earlier runs freed is not counted as held before
    const bench::ProcessMemory before = bench::ownMemory();
    bench::ProcessMemory held;
    for (auto _ : state) {
        {
            FileLibraryRepository store(lib.libraryFolder());
            const QList<SkribDocument> decks = store.list().result();
            state.PauseTiming();
            held = bench::ownMemory();
            if (decks.size() != shape.decks || !store.warnings().isEmpty()) {
                state.SkipWithError("the listing failed");
                break;
            }
        }
        // Work the store left on the pool is not part of the listing.
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["decks"] = shape.decks;
    state.counters["cards"] = double(lib.cards());
    state.counters["library_MiB"] = double(lib.bytes()) / kMiB;
    state.counters["rss_MiB"] = held.rss / kMiB;
    state.counters["rss_anon_MiB"] = held.rssAnon / kMiB;
    state.counters["rss_growth_MiB"] = (held.rss - before.rss) / kMiB;
    state.counters["rss_anon_growth_MiB"] = (held.rssAnon - before.rssAnon) / kMiB;
    // The store works on threads of its own.
    state.SetLabel("clock=real");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const bench::LibraryShape& shape : bench::libraryShapes())
        benchmark::RegisterBenchmark(("list/" + shape.name).c_str(), listing, shape)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
