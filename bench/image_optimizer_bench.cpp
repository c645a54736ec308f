// The optimizer on a 24-megapixel photo, against two floors in the same run. The one to judge by,
// scaledDecodePngTrialEncode, is the least work that decides the format as the optimizer must: a
// decode asked for the output size (setScaledSize), the PNG tried until it passes 512 KiB (a PNG
// that fits is kept whatever the JPEG gives) and one JPEG encode. The stricter one,
// scaledDecodeEncode, leaves out the PNG trial, which no optimizer keeping today's choice of format
// can skip.
#include "data/images/image_optimizer.h"
#include "data/images/image_reading.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>

namespace {

// A photo-like picture: smooth colour fields with grain, about 7 MB as JPEG.
const QByteArray& photo() {
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator random(42);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random.bounded(32u)) - 16;
                line[x] = qRgb(qBound(0, x * 255 / 6000 + grain, 255), qBound(0, y * 255 / 4000 + grain, 255),
                               qBound(0, ((x / 300 + y / 300) % 2) * 120 + 60 + grain, 255));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 92);
        return out;
    }();
    return bytes;
}

void optimizer(benchmark::State& state) {
    const SharedBytes input(photo());
    for (auto _ : state) {
        const OptimizedImage out = optimizeImageNow(input);
        benchmark::DoNotOptimize(out.bytes.size());
        state.counters["out_bytes"] = double(out.bytes.size());
    }
    state.counters["in_bytes"] = double(input.size());
    // The smooth scaling may spread over threads: both are timed by the wall clock.
    state.SetLabel("floor=scaledDecodePngTrialEncode;floor_no_png_trial=scaledDecodeEncode;clock=real");
}
BENCHMARK(optimizer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The pixel size of the optimizer's output, asked of the floor.
QSize outputSize() {
    static const QSize size = []() -> QSize {
        try {
            return QImage::fromData(optimizeImageNow(SharedBytes(photo())).bytes.bytes()).size();
        } catch (const std::exception&) {
            return {};
        }
    }();
    return size;
}

void scaledDecodeEncode(benchmark::State& state) {
    configureImageReading();
    for (auto _ : state) {
        QByteArray data = photo();
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        reader.setScaledSize(outputSize());
        const QImage image = reader.read();
        if (image.size() != outputSize()) {
            state.SkipWithError("the scaled read gave another size");
            return;
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 88);
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["out_width"] = outputSize().width();
    state.counters["out_height"] = outputSize().height();
    state.SetLabel("clock=real");
}
BENCHMARK(scaledDecodeEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Takes bytes until `cap`, then refuses them, so the PNG writer stops where the optimizer's does.
class CappedSink : public QIODevice {
public:
    explicit CappedSink(qint64 cap) : cap_(cap) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (bytes_.size() + size > cap_) return -1;
        bytes_.append(data, size);
        return size;
    }

private:
    qint64 cap_;
    QByteArray bytes_;
};

void scaledDecodePngTrialEncode(benchmark::State& state) {
    configureImageReading();
    for (auto _ : state) {
        QByteArray data = photo();
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        reader.setScaledSize(outputSize());
        const QImage image = reader.read();
        if (image.size() != outputSize()) {
            state.SkipWithError("the scaled read gave another size");
            return;
        }
        CappedSink png(512 * 1024);
        if (image.save(&png, "PNG")) {
            state.SkipWithError("the PNG fits: the optimizer would keep it");
            return;
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 88);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetLabel("clock=real");
}
BENCHMARK(scaledDecodePngTrialEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                perIteration[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    std::map<std::string, std::pair<double, double>> perIteration;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    photo();
    if (outputSize().isEmpty()) {
        std::fprintf(stderr, "the optimizer gave no picture\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.perIteration.find("optimizer");
    const auto b = reporter.perIteration.find("scaledDecodeEncode");
    if (a != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second.first > 0)
        std::printf("optimizer / scaled decode+encode: %.2f real time, %.2f CPU time\n",
                    a->second.first / b->second.first, a->second.second / b->second.second);
    benchmark::Shutdown();
    return 0;
}
