// One frame of the animated brain picture at 1280 x 720, against a 16 ms frame budget; and one
// second of the picture on screen, as a 60 Hz clock drives it (what it costs the processor).
#include "ui/study/brain_artwork.h"
#include "ui/study/brain_picture.h"
#include "ui/study/brain_svg_painter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <benchmark/benchmark.h>

namespace {

// Reported as frame time over the budget: iterations x budget (s) / elapsed (s), inverted.
constexpr double frameBudgetNs = 16e6;

void BM_BrainFrame(benchmark::State& state) {
    const bool animate = state.range(0) != 0;
    QImage canvas(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QVariantAnimation clock;
    clock.setStartValue(0.0);
    clock.setEndValue(1.0);
    clock.setDuration(60000);
    // First use builds the shapes and the colour targets once; frames only paint.
    BrainSvgPainter::colorTargets();
    int ms = 0;
    for (auto _ : state) {
        clock.setCurrentTime(ms);
        ms = (ms + 16) % 60000;
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        BrainSvgPainter(&clock, animate).paint(p, QSizeF(canvas.size()));
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["budget_ratio"] = benchmark::Counter(
        double(state.iterations()) * frameBudgetNs / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrainFrame)->Arg(1)->Arg(0)->ArgName("animate")->Unit(benchmark::kMillisecond);

// The picture in a window wider than the artwork, its clock set tick by tick for a second: every
// repaint it asks for is painted into the window's backing store.
void BM_BrainSecondOnScreen(benchmark::State& state) {
    QVariantAnimation clock;
    clock.setStartValue(0.0);
    clock.setEndValue(1.0);
    clock.setDuration(60000);
    BrainPicture picture(&clock, true);
    picture.resize(1280, 720);
    picture.show();
    QCoreApplication::processEvents();
    BrainSvgPainter::colorTargets();
    int ms = 0;
    int ticks = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < 60; ++tick) {
            ms = (ms + 16) % 60000;
            clock.setCurrentTime(ms);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ++ticks;
        }
    }
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_BrainSecondOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
