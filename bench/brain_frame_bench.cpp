// One frame of the animated brain picture at 1280 x 720, against a 16 ms frame budget.
#include "ui/study/brain_artwork.h"
#include "ui/study/brain_svg_painter.h"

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

}  // namespace

BENCHMARK_MAIN();
