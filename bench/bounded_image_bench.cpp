// The bounded decode of a 25 MiB picture for a card side (at most 1200 pixels on a side), against
// its floor in the same run: QImageReader asked for the same output size (setScaledSize), which
// lets the JPEG decoder skip the detail it would throw away.
#include "data/images/image_reading.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A grainy photo-like JPEG of close to 25 MiB (but not over it).
const QByteArray& picture() {
    static const QByteArray bytes = [] {
        QImage image(5300, 3700, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = 0xFF000000u | random.generate();
        }
        QByteArray out;
        for (int quality = 97; quality > 10; quality -= 3) {
            out.clear();
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", quality);
            if (out.size() <= 25 * 1024 * 1024) break;
        }
        return out;
    }();
    return bytes;
}

void boundedDecode(benchmark::State& state) {
    for (auto _ : state) {
        const QImage image = decodeImageBounded(picture(), 1200);
        benchmark::DoNotOptimize(image.width());
    }
    state.counters["in_mib"] = double(picture().size()) / (1024 * 1024);
    // The smooth scaling may spread over threads: both are timed by the wall clock.
    state.SetLabel("floor=scaledReader;clock=real");
}
BENCHMARK(boundedDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The size the bounded decode gives, asked of the floor.
QSize boundedSize() {
    static const QSize size = decodeImageBounded(picture(), 1200).size();
    return size;
}

void scaledReader(benchmark::State& state) {
    configureImageReading();
    for (auto _ : state) {
        QByteArray data = picture();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(boundedSize());
        const QImage image = reader.read();
        if (image.size() != boundedSize()) {
            state.SkipWithError("the scaled read gave another size");
            return;
        }
        benchmark::DoNotOptimize(image.width());
    }
    state.counters["out_width"] = boundedSize().width();
    state.counters["out_height"] = boundedSize().height();
    state.SetLabel("clock=real");
}
BENCHMARK(scaledReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    picture();
    boundedSize();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.perIteration.find("boundedDecode");
    const auto b = reporter.perIteration.find("scaledReader");
    if (a != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second > 0)
        std::printf("bounded decode / scaled QImageReader: %.2f\n", a->second / b->second);
    benchmark::Shutdown();
    return 0;
}
