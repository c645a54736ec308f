// Text recognition of one A4 page at 2000 pixels on its long side, as the page reader runs it,
// set against the `tesseract` command-line program on the same image in the same run (same
// languages, one thread). vs_cli is our time over the program's (1.0: as fast; below 1 the
// program's start-up and file reading are what we save). A second case makes the engine each
// time, like for like with the program.
#include "platform/text_recognizer.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

QImage a4Page() {
    QImage page(1414, 2000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString line = QStringLiteral("Mitohondrij je organel u kojem stanica dobiva energiju; čuva i vlastitu DNK.");
    for (int y = 160; y < 1860; y += 46) painter.drawText(110, y, line);
    return page;
}

struct Fixture {
    Fixture() {
        page = a4Page();
        imagePath = dir.filePath(QStringLiteral("a4.png"));
        page.save(imagePath);
    }
    QTemporaryDir dir;
    QImage page;
    QString imagePath;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double cliSeconds() {
    static const double seconds = [] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        constexpr int kRounds = 3;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            QProcess tesseract;
            tesseract.setProcessEnvironment(env);
            tesseract.start(QStringLiteral("tesseract"), {fixture().imagePath, QStringLiteral("stdout"), QStringLiteral("-l"),
                                                          QStringLiteral("hrv+eng"), QStringLiteral("--oem"), QStringLiteral("1"),
                                                          QStringLiteral("--dpi"), QStringLiteral("200")});
            if (!tesseract.waitForFinished(120'000) || tesseract.exitCode() != 0) return -1.0;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    }();
    return seconds;
}

void BM_RecognizeA4Page(benchmark::State& state) {
    const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create();
    if (!engine) {
        state.SkipWithError("no recognition data installed");
        return;
    }
    const double cli = cliSeconds();
    double total = 0;
    for (auto _ : state) {
        TextRecognizer::Result result;
        const auto start = std::chrono::steady_clock::now();
        engine->recognize(fixture().page, {}, 45'000, result);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    if (cli > 0) state.counters["vs_cli"] = total / double(state.iterations()) / cli;
    state.counters["cli_s"] = cli;
}
BENCHMARK(BM_RecognizeA4Page)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the engine made each time, as a scan of one page does (the program loads its
// language data on every run too).
void BM_CreateEngineAndRecognizeA4Page(benchmark::State& state) {
    const double cli = cliSeconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create();
        if (!engine) {
            state.SkipWithError("no recognition data installed");
            return;
        }
        TextRecognizer::Result result;
        engine->recognize(fixture().page, {}, 45'000, result);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    if (cli > 0) state.counters["vs_cli"] = total / double(state.iterations()) / cli;
}
BENCHMARK(BM_CreateEngineAndRecognizeA4Page)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
