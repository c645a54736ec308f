// One frame of the study page's card motion at 1280 x 720, against a 16 ms frame budget: the moving
// card is shifted and the window repaints what changed, as on screen.
#include "data/store/library_repository.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/theme.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_page.h"
#include "support/empty_library_store.h"

#include <QApplication>
#include <QPromise>
#include <benchmark/benchmark.h>

namespace {

constexpr double frameBudgetNs = 16e6;

void BM_StudyCardMotionFrame(benchmark::State& state) {
    SkribDocument deck;
    deck.id = QStringLiteral("bench");
    deck.title = QStringLiteral("Glavni gradovi Europe");
    for (int i = 0; i < 3; ++i) {
        SkribCard card;
        card.id = QStringLiteral("c%1").arg(i);
        card.question.text = QStringLiteral("Koji je glavni grad Hrvatske? Napiši i u kojoj se regiji nalazi.");
        card.answer.text = QStringLiteral("Zagreb, u sjeverozapadnoj Hrvatskoj, na rijeci Savi.");
        deck.cards.append(card);
    }
    EmptyLibraryStore store;  // the frame is what is measured
    FixedPlatformSettings settings;
    PlatformSettings::setCurrent(&settings);
    {
        StudyPage page(store, deck, StudySession::start(deck).reveal(), false);
        page.resize(1280, 720);
        page.show();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        page.movement()->stop();
        AnimationClock* movement = page.movement();
        int ms = 0;
        for (auto _ : state) {
            // The card rising into place, one frame further each time.
            movement->setCurrentTime(ms);
            ms = (ms + 16) % 300;
            QCoreApplication::processEvents();  // the window repaints what moved
        }
    }
    PlatformSettings::setCurrent(nullptr);
    state.counters["budget_ratio"] = benchmark::Counter(
        double(state.iterations()) * frameBudgetNs / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StudyCardMotionFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
