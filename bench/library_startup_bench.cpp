// Start-up to the home screen's first full frame over generated libraries
// (bench/support/generated_library.h), in a new process each time, with the memory that process
// holds at that frame: resident and anonymous resident (counters rss_MiB and rss_anon_MiB,
// medians over the starts). The time runs from starting the process to the frame; the process's
// exit after it, which grows with the memory it gives back, is the counter exit_ms. Offscreen,
// and on the X display too when DISPLAY names one. Floors: the empty library for text decks, the
// same decks without their media for a library with media. A start reads unchanged deck files
// without their media, as the start before it checked them (the record of an earlier start that
// ran until its checks ended); the rows ending in "/first" are starts with nothing checked before
// (the first start after the decks were written or changed, or a library copied here).
#include "support/generated_library.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <time.h>

namespace {

const QString kProbe = QStringLiteral(SKRIB_STARTUP_PROBE);
const QString kLibrary = QStringLiteral(SKRIB_BUILD_DIR "/data/libapp.so");
constexpr double kMiB = 1 << 20;

const bench::GeneratedLibrary& library(const bench::LibraryShape& shape) {
    static std::map<std::string, std::unique_ptr<bench::GeneratedLibrary>> made;
    auto& slot = made[shape.name];
    if (!slot) slot = std::make_unique<bench::GeneratedLibrary>(shape);
    return *slot;
}

struct Start {
    double seconds = -1;     // to the frame; negative when the probe failed
    double exitSeconds = 0;  // from the frame to the process's end
    bench::ProcessMemory memory;
};

qint64 monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The probe's "FrameDone: NS" line, or -1.
qint64 frameDoneNs(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("FrameDone:")) {
            bool ok = false;
            const qint64 ns = line.mid(10).trimmed().toLongLong(&ok);
            return ok ? ns : -1;
        }
    return -1;
}

Start startOnce(const bench::GeneratedLibrary& lib, const QString& platform, bool first = false) {
    if (first) QFile::remove(lib.checkedDecksFile());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", lib.home());
    env.insert("XDG_DATA_HOME", lib.dataHome());
    env.insert("XDG_CONFIG_HOME", lib.configHome());
    env.insert("XDG_RUNTIME_DIR", lib.runtimeDir());
    env.insert("QT_QPA_PLATFORM", platform);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 startNs = monotonicNs();
    probe.start(kProbe, {kLibrary, QStringLiteral("--memory")});
    Start out;
    if (!probe.waitForFinished(120000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return out;
    const qint64 endNs = monotonicNs();
    const QByteArray output = probe.readAllStandardOutput();
    const qint64 frameNs = frameDoneNs(output);
    if (frameNs < startNs || frameNs > endNs) return out;
    out.seconds = (frameNs - startNs) / 1e9;
    out.exitSeconds = (endNs - frameNs) / 1e9;
    out.memory = bench::parseProcessStatus(output);
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void startUp(benchmark::State& state, const bench::LibraryShape& shape, const QString& platform, bool first) {
    const bench::GeneratedLibrary& lib = library(shape);
    startOnce(lib, platform);  // warms the file cache
    if (!first) lib.recordChecks();
    std::vector<double> rss, anon, exits;
    for (auto _ : state) {
        const Start s = startOnce(lib, platform, first);
        if (s.seconds < 0 || s.memory.rss <= 0 || s.memory.rssAnon <= 0) {
            state.SkipWithError("the probe failed or gave no memory figures");
            return;
        }
        state.SetIterationTime(s.seconds);
        rss.push_back(s.memory.rss);
        anon.push_back(s.memory.rssAnon);
        exits.push_back(s.exitSeconds * 1000);
    }
    state.counters["decks"] = shape.decks;
    state.counters["cards"] = double(lib.cards());
    state.counters["library_MiB"] = double(lib.bytes()) / kMiB;
    state.counters["rss_MiB"] = median(rss) / kMiB;
    state.counters["rss_anon_MiB"] = median(anon) / kMiB;
    state.counters["exit_ms"] = median(exits);
    // A library with media is measured against the same decks without them, text decks against
    // the empty library.
    if (shape.mediaBytes > 0)
        state.SetLabel("floor=startUp/" + bench::withoutMedia(shape) + "/" + platform.toStdString() +
                       (first ? "/first" : ""));
    else if (shape.decks > 0) state.SetLabel("floor=startUp/empty/" + platform.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << QStringLiteral("xcb");
    for (const QString& platform : platforms)
        for (const bench::LibraryShape& shape : bench::libraryShapes())
            for (const bool first : {false, true}) {
                if (first && shape.decks == 0) continue;
                const std::string name =
                    "startUp/" + shape.name + "/" + platform.toStdString() + (first ? "/first" : "");
                benchmark::RegisterBenchmark(name.c_str(), startUp, shape, platform, first)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(11);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
