// The deck browser's first frame and a resize with 1000 decks, against the same with 10 (the aim
// is a flat ratio: only the visible cards are built), and the deck preview of a 2000-card deck
// opening to its first frame. All of it is work on the UI thread. The resize also reports its longest
// single step of the UI thread (longest_step_ms; the aim is under 16 ms) and how many of its steps
// took longer than that (steps_over_16ms; the aim is none).
#include "domain/skrib_document.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_browser_state.h"
#include "ui/library/deck_overview_page.h"
#include "ui/library/deck_size_cache.h"
#include "ui/shell/theme.h"

#include "support/step_timed_application.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

QList<SkribDocument> decks(int count, int cards) {
    QList<SkribDocument> list;
    for (int i = 0; i < count; ++i) {
        SkribDocument d;
        d.id = QStringLiteral("deck-%1").arg(i);
        d.title = QStringLiteral("Skup kartica broj %1").arg(i + 1);
        d.createdAt = UtcTime::fromMillis(1'700'000'000'000 + qint64(i) * 60'000);
        for (int c = 0; c < cards; ++c) {
            SkribCard card;
            card.id = QStringLiteral("c%1").arg(c);
            card.question.text = QStringLiteral("Pitanje %1?").arg(c);
            card.answer.text = QStringLiteral("Odgovor %1, nešto dulji tekst odgovora.").arg(c);
            d.cards.append(card);
        }
        list.append(d);
    }
    return list;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void firstFrame(benchmark::State& state) {
    const QList<SkribDocument> library = decks(int(state.range(0)), 3);
    DeckBrowserState browserState;
    DeckSizeCache sizes;
    QWidget window;
    window.resize(1100, 900);
    window.show();
    settle();
    for (auto _ : state) {
        auto* browser = new DeckBrowser("home", DeckLibrary{library, {}, {}}, browserState, browserState.homeScroll(),
                                        sizes, {}, 1.0, &window);
        browser->setGeometry(0, 0, 1000, 700);
        browser->show();
        settle();
        benchmark::DoNotOptimize(window.grab());
        delete browser;
    }
}
BENCHMARK(firstFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void resize(benchmark::State& state) {
    const QList<SkribDocument> library = decks(int(state.range(0)), 3);
    DeckBrowserState browserState;
    DeckSizeCache sizes;
    QWidget window;
    window.resize(1100, 900);
    window.show();
    auto* browser = new DeckBrowser("home", DeckLibrary{library, {}, {}}, browserState, browserState.homeScroll(),
                                    sizes, {}, 1.0, &window);
    browser->setGeometry(0, 0, 1000, 700);
    browser->show();
    settle();
    int width = 1000;
    double longest = 0;
    int over = 0;
    std::string what;
    for (auto _ : state) {
        // Across the three-column limit and back, so the columns change every time.
        width = width == 1000 ? 700 : 1000;
        bench::app().reset();
        bench::app().step([&] { browser->setFixedWidth(width); });
        settle();
        benchmark::DoNotOptimize(window.grab());
        if (bench::app().longestMs() > longest) longest = bench::app().longestMs(), what = bench::app().longestWhat();
        over += bench::app().stepsOver16ms();
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["steps_over_16ms"] = over;
    state.SetLabel("longest: " + what);
}
BENCHMARK(resize)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void previewOpening(benchmark::State& state) {
    const SkribDocument deck = decks(1, 2000).first();
    QWidget window;
    window.resize(1100, 900);
    window.show();
    settle();
    // Once before timing: the first card sides ever built load fonts and styles.
    auto* warm = new DeckOverviewPage(decks(1, 3).first(), false, &window);
    warm->setGeometry(window.rect());
    warm->show();
    settle();
    delete warm;
    for (auto _ : state) {
        auto* page = new DeckOverviewPage(deck, false, &window);
        page->setGeometry(window.rect());
        page->show();
        settle();
        benchmark::DoNotOptimize(window.grab());
        delete page;
    }
}
BENCHMARK(previewOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> perIteration;
};

void ratio(const RatioReporter& r, const char* name) {
    const auto small = r.perIteration.find(std::string(name) + "/10/real_time");
    const auto large = r.perIteration.find(std::string(name) + "/1000/real_time");
    if (small != r.perIteration.end() && large != r.perIteration.end() && small->second > 0)
        std::printf("%s, 1000 decks / 10 decks: %.2f\n", name, large->second / small->second);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StepTimedApplication app(argc, argv);
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "firstFrame");
    ratio(reporter, "resize");
    benchmark::Shutdown();
    return 0;
}
