// Re-encoding a 60 s clip for speech and for music, against FFmpeg's own command-line encoder
// on the same input in the same run (counter "vs_ffmpeg_cli": our time over its time).
#include "platform/media_transcoder.h"
#include "support/baseline.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace mt = media_transcoder;

struct Clip {
    QTemporaryDir folder;
    QString path;
    QByteArray bytes;
};

// 60 s of a chord with a slow sweep, 44,100 Hz stereo 16 bit, made by sox.
const Clip& clip() {
    static Clip c = [] {
        Clip made;
        made.path = made.folder.filePath("clip.wav");
        QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", made.path, "synth", "60", "sine",
                                  "220-880", "sine", "330", "vol", "0.5"});
        QFile file(made.path);
        if (file.open(QIODevice::ReadOnly)) made.bytes = file.readAll();
        return made;
    }();
    return c;
}

double cliSeconds(const mt::EncodeProfile& profile) {
    const QString out = clip().folder.filePath("cli.m4a");
    return bench::secondsPerCall(
        [&] {
            QProcess::execute("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-threads", "1", "-i", clip().path,
                                         "-c:a", "aac", "-ar", "44100", "-ac", QString::number(profile.channels),
                                         "-b:a", QString::number(profile.bitrate), "-f", "ipod", out});
        },
        3.0);
}

void reencode(benchmark::State& state, mt::EncodeProfile profile) {
    if (clip().bytes.isEmpty()) {
        state.SkipWithError("sox could not make the clip");
        return;
    }
    const mt::StepWait wait(nullptr, std::chrono::minutes(10));
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray m4a = mt::transcode(clip().bytes, mt::Container::Wav, 0, 60'000, profile, 64 << 20, wait);
        size = m4a.size();
        benchmark::DoNotOptimize(m4a.constData());
    }
    state.counters["output_bytes"] = double(size);
    state.counters["cli_seconds"] = cliSeconds(profile);
}

void speech(benchmark::State& state) { reencode(state, {1, 96'000}); }
void music(benchmark::State& state) { reencode(state, {2, 192'000}); }

BENCHMARK(speech)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(music)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Prints each benchmark's time over the command line's time measured beside it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto cli = run.counters.find("cli_seconds");
            if (run.run_type != Run::RT_Iteration || cli == run.counters.end() || cli->second.value <= 0) continue;
            const double ours = run.GetAdjustedRealTime() / 1000.0;  // milliseconds to seconds
            std::printf("%s: %.3f s per clip, ffmpeg command line %.3f s, ratio %.2f\n",
                        run.run_name.function_name.c_str(), ours, cli->second.value, ours / cli->second.value);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
