// A switch of destination on the home screen, once the library destination has been shown, with
// 200 decks in the library against an empty one (the aim is a ratio near 1: a hidden library page
// is not drawn again). All of it is work on the UI thread.
#include "channels/windows_integration.h"
#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "data/ports/windows_integration.h"
#include "data/library/library_state.h"
#include "data/store/file_library_repository.h"
#include "domain/mascot_selection.h"
#include "domain/skrib_document.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

SkribDocument benchDeck(int i) {
    SkribDocument d;
    d.id = QStringLiteral("deck-%1").arg(i);
    d.title = QStringLiteral("Skup kartica broj %1").arg(i + 1);
    d.createdAt = UtcTime::fromMillis(1'700'000'000'000 + qint64(i) * 60'000);
    d.updatedAt = d.createdAt;
    for (int c = 0; c < 3; ++c) {
        SkribCard card;
        card.question.text = QStringLiteral("Pitanje %1?").arg(c);
        card.answer.text = QStringLiteral("Odgovor %1.").arg(c);
        d.cards.append(card);
    }
    return d;
}

// The host's end of the shell integration: no files are ever handed over.
struct QuietHost {
    MessengerLink link;
    MethodChannel channel{link.hostSide(), channels::windows_integration::kName};
    WindowsIntegration integration{link.appSide()};
    QuietHost() {
        channel.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
            if (call.method == QLatin1String("takeOpenFiles")) result.success(EncodableValue(EncodableList{}));
            else result.notImplemented();
        });
    }
};

void settle(Home& home) {
    QDeadlineTimer deadline(30000);
    do {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    } while (home.library().isBusy() && !deadline.hasExpired());
}

void destinationSwitch(benchmark::State& state) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/skrib-bench-XXXXXX"));
    const QString folder = root.path() + QStringLiteral("/library");
    FileLibraryRepository store(folder);
    for (int i = 0; i < state.range(0); ++i) store.save(benchDeck(i)).waitForFinished();
    QuietHost host;
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/skrib-bench-XXXXXX"));
    HomeServices services;
    services.integration = &host.integration;
    services.temporaryDirectory = [&temporary] { return temporary.path(); };
    QWidget window;
    window.resize(1280, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new PageStack(&window);
    layout->addWidget(stack);
    auto* home = new Home(store,
                          MascotSelection({"assets/images/Axol 1.png", "assets/images/Axol 2.png", "assets/images/Axol 3.png",
                                           "assets/images/Axol 4.png", "assets/images/Axol 5.png", "assets/images/Axol 6.png"}),
                          std::nullopt, services);
    stack->setRoot(home);
    window.show();
    settle(*home);
    // Every destination once, the library among them, so that only switching is timed.
    for (int d = 0; d < destinationCount; ++d) {
        home->controller().selectIndex(d);
        settle(*home);
    }
    Destination next = Destination::Home;
    for (auto _ : state) {
        // Between two destinations other than the library, as the user moves about.
        next = next == Destination::Home ? Destination::Progress : Destination::Home;
        home->controller().select(next);
        settle(*home);
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(destinationSwitch)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto empty = reporter.perIteration.find("destinationSwitch/0/real_time");
    const auto full = reporter.perIteration.find("destinationSwitch/200/real_time");
    if (empty != reporter.perIteration.end() && full != reporter.perIteration.end() && empty->second > 0)
        std::printf("destinationSwitch, 200 decks / empty library: %.2f\n", full->second / empty->second);
    benchmark::Shutdown();
    return 0;
}
