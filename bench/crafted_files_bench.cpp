// Crafted files that cost a careless reader far more than their size: a deck and a pack whose
// manifest nests arrays millions deep, and a .pptx whose slide list names one large slide
// thousands of times. Each is read once in a child process; the counters give the time until
// it is refused (seconds, and the child's CPU time, which includes its start after the fork) and
// the peak memory the reading added (MiB). Aims: under 0.05 s and
// 64 MiB each.
#include "data/office/office_import.h"
#include "domain/format_error.h"
#include "domain/library_pack_codec.h"
#include "domain/skrib_document.h"
#include "support/crafted_files.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0;  // the child's own, which a loaded machine does not stretch
    double peakMiB = 0;
    bool refused = false;
};

// Runs `run` once in a child, so its peak resident size is the child's own.
Measured measureInChild(const std::function<void()>& run) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Measured m;
        const long before = residentKiB();
        const auto start = std::chrono::steady_clock::now();
        try {
            run();
        } catch (const FormatError&) {
            m.refused = true;
        }
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        m.peakMiB = double(usage.ru_maxrss - before) / 1024.0;
        m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if (write(pipeEnds[1], &m, sizeof m) != sizeof m) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    Measured m;
    if (read(pipeEnds[0], &m, sizeof m) != sizeof m) m = {};
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return m;
}

void BM_Refused(benchmark::State& state, const QByteArray& file, const std::function<void(const QByteArray&)>& reader) {
    Measured worst;
    for (auto _ : state) {
        const Measured m = measureInChild([&] { reader(file); });
        worst.seconds = std::max(worst.seconds, m.seconds);
        worst.cpuSeconds = std::max(worst.cpuSeconds, m.cpuSeconds);
        worst.peakMiB = std::max(worst.peakMiB, m.peakMiB);
        if (!m.refused) state.SkipWithError("not refused");
    }
    state.counters["file_KiB"] = double(file.size()) / 1024.0;
    state.counters["seconds"] = worst.seconds;
    state.counters["cpu_seconds"] = worst.cpuSeconds;
    state.counters["peak_MiB"] = worst.peakMiB;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QByteArray deck = crafted::nestedJsonDeck();
    const QByteArray pack = crafted::nestedJsonPack();
    const QByteArray slides = crafted::repeatedSlidePresentation();
    benchmark::RegisterBenchmark("nested_json_deck", BM_Refused, deck,
                                 [](const QByteArray& b) { SkribDocument::decode(b); })
        ->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("nested_json_pack", BM_Refused, pack,
                                 [](const QByteArray& b) { LibraryPackCodec::decode(b); })
        ->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("repeated_slide_pptx", BM_Refused, slides,
                                 [](const QByteArray& b) { importOfficeFile({QStringLiteral("predavanje.pptx"), b}); })
        ->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
