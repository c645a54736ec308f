// The editor on a deck of 2000 cards near 32 MiB against the same on a deck of 10, each read from
// its file as the library reads it: opening the page and scrolling it through, and one keystroke in
// a side's text field. Panels are made as they come into view, so the long deck should cost about
// what the short one does. stepsLarge times every event of the UI thread on its own while the page
// opens and while it is scrolled a screen at a time: the longest step of each
// (open_longest_step_ms, scroll_longest_step_ms) is how long the window could not answer (the aim
// is under 16 ms). memoryLarge wheels the 2000-card page from its first card to its last and closes
// it as the page stack does: the growth of the process's resident memory at the end
// (rss_growth_mib) and after the close (rss_after_close_mib), and the longest step of the close
// (close_longest_step_ms).
#include "data/ports/windows_integration.h"
#include "data/store/deck_file.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "ui/cards/bold_side_field.h"
#include "ui/editor/card_panel.h"
#include "ui/editor/editor_page.h"
#include "ui/editor/lazy_card_list.h"
#include "ui/editor/side_editor.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/theme.h"
#include "domain/document_file.h"

#include "core/binary_messenger.h"
#include "support/empty_library_store.h"
#include "support/generated_library.h"
#include "support/picture_builder.h"
#include "support/step_timed_application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// A noisy PNG of about 15 KiB: 2000 of them make a deck of about 30 MiB.
QByteArray picture(quint32 seed) { return pictures::encoded(pictures::noise(72, 72, seed), "PNG"); }

SkribDocument deck(int cards) {
    SkribDocument d;
    d.title = QStringLiteral("Velik skup");
    for (int i = 0; i < cards; ++i) {
        // Each card a picture of its own, as a real deck has them (equal pictures are stored once).
        const QByteArray png = picture(quint32(i + 1));
        SkribCard card;
        card.question.text = QStringLiteral("Pitanje %1: koji je glavni grad države pod ovim brojem?").arg(i + 1);
        card.question.boldRanges = {{0, 7}};
        card.answer.text = QStringLiteral("Odgovor %1").arg(i + 1);
        card.answer.image = SharedBytes(png);
        card.answer.mime = QStringLiteral("image/png");
        d.cards.append(card);
    }
    return d;
}

// The deck as the library hands it to the editor: read from its file, which stays open, with the
// media left in it (they are read only when shown).
SkribDocument stored(const SkribDocument& d, const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(encodeSkribArchive(d)) < 0) std::abort();
    out.close();
    const std::shared_ptr<DeckFile> file = DeckFile::open(path, path);
    if (!file) std::abort();
    return decodeStoredSkribDocument(file->readAll(kMaxDocumentBytes, [] { std::abort(); }), file, true);
}

struct Decks {
    QTemporaryDir dir;
    SkribDocument small = stored(deck(10), dir.filePath(QStringLiteral("small.skribbet")));
    SkribDocument large = stored(deck(2000), dir.filePath(QStringLiteral("large.skribbet")));
};
Decks& decks() {
    static Decks d;
    return d;
}

// The editor in a shown window of 1280 × 720 on a page stack.
struct Shown {
    EmptyLibraryStore store;  // the editor reads only the category tree when it opens
    MessengerLink link;
    WindowsIntegration integration{link.appSide()};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    EditorPage* page = nullptr;

    explicit Shown(const SkribDocument& d) : Shown() { open(d); }
    // Only the window, for open() to be timed on its own.
    Shown() {
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget());
        window->show();
        settle();
        stack_ = stack;
    }
    // The page pushed, as the library opens it, and settled.
    void open(const SkribDocument& d) {
        bench::app().step([&] {
            page = new EditorPage(store, d, std::nullopt,
                                  DocumentTransfer(
                                      integration, [] { return QDir::tempPath(); }, nullptr));
            stack_->push(page);
        });
        settle();
    }
    PageStack* stack_ = nullptr;
    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // From the first card on, one screen at a time, as a person scrolling would.
    void scrollScreens(int screens) {
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        const int start = page->cardList()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y();
        for (int i = 0; i < screens; ++i) {
            // As a wheel or a page key would, from inside an event.
            bench::app().step(
                [&] { bar->setValue(std::min(bar->maximum(), start + i * page->scrollArea()->viewport()->height())); });
            settle();
        }
    }
};

void openPage(benchmark::State& state, const SkribDocument& d) {
    for (auto _ : state) {
        Shown shown(d);
        benchmark::DoNotOptimize(shown.page->cardList()->count());
        state.PauseTiming();
        shown.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Opening and then ten screens of cards: the short deck's ten cards take about ten screens.
void openAndScroll(benchmark::State& state, const SkribDocument& d) {
    for (auto _ : state) {
        Shown shown(d);
        shown.scrollScreens(10);
        benchmark::DoNotOptimize(shown.page->cardList()->builtCount());
        state.PauseTiming();
        state.counters["panels"] = double(shown.page->cardList()->builtCount());
        shown.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
void openOnlySmall(benchmark::State& state) { openPage(state, decks().small); }
void openOnlyLarge(benchmark::State& state) { openPage(state, decks().large); }
BENCHMARK(openOnlySmall)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(openOnlyLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void openSmall(benchmark::State& state) { openAndScroll(state, decks().small); }
void openLarge(benchmark::State& state) { openAndScroll(state, decks().large); }
BENCHMARK(openSmall)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(openLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The longest single step of the UI thread while the 2000-card page opens and settles, and while it
// is then scrolled through 40 screens, a screen at a time.
void stepsLarge(benchmark::State& state) {
    double open = 0, scroll = 0;
    std::string openWhat, scrollWhat;
    for (auto _ : state) {
        Shown shown;
        bench::app().reset();
        shown.open(decks().large);
        if (bench::app().longestMs() > open) open = bench::app().longestMs(), openWhat = bench::app().longestWhat();
        bench::app().reset();
        shown.scrollScreens(40);
        if (bench::app().longestMs() > scroll)
            scroll = bench::app().longestMs(), scrollWhat = bench::app().longestWhat();
        state.PauseTiming();
        shown.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["open_longest_step_ms"] = open;
    state.counters["scroll_longest_step_ms"] = scroll;
    state.SetLabel("open: " + openWhat + "; scroll: " + scrollWhat);
}
BENCHMARK(stepsLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A quick turn of the wheel down by `notches` over the middle of the page, in one event.
void wheel(QScrollArea* scroll, int notches) {
    QWidget* viewport = scroll->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void memoryLarge(benchmark::State& state) {
    double growth = 0, afterClose = 0, closeStep = 0;
    const SkribDocument& large = decks().large;  // made and read before anything is measured
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown;
        malloc_trim(0);  // what earlier runs freed is not counted as held before
        const bench::ProcessMemory before = bench::ownMemory();
        shown.open(large);
        QScrollBar* bar = shown.page->scrollArea()->verticalScrollBar();
        // Ten notches at a time to the end, each turn settled, until the end stays where it is (the
        // panels made on the way are measured and may lengthen the page).
        for (int still = 0; still < 3;) {
            const int was = bar->value();
            wheel(shown.page->scrollArea(), 10);
            Shown::settle();
            still = bar->value() == was && bar->value() == bar->maximum() ? still + 1 : 0;
        }
        const bench::ProcessMemory atEnd = bench::ownMemory();
        // Closed as the page stack closes a page: deleted on a later turn of the event loop.
        bench::app().reset();
        state.ResumeTiming();
        bench::app().step([&] { shown.stack_->close(shown.page); });
        // A deferred delete made outside any event is not run by processEvents: sent as the event
        // loop would send it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < 20; ++i) Shown::settle();
        state.PauseTiming();
        const bench::ProcessMemory closed = bench::ownMemory();
        growth = std::max(growth, (atEnd.rss - before.rss) / kMiB);
        afterClose = std::max(afterClose, (closed.rss - before.rss) / kMiB);
        closeStep = std::max(closeStep, bench::app().longestMs());
        shown.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_growth_mib"] = growth;
    state.counters["rss_after_close_mib"] = afterClose;
    state.counters["close_longest_step_ms"] = closeStep;
}
BENCHMARK(memoryLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A letter typed into the first question and taken back, each handled and drawn.
void keystroke(benchmark::State& state, const SkribDocument& d) {
    Shown shown(d);
    QPlainTextEdit* field = shown.page->cardList()->panel(0)->side(false)->field()->editor();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    bool typed = false;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("x"));
        QApplication::sendEvent(field, &press);
        typed = !typed;
        QCoreApplication::processEvents();
        shown.window->repaint();
    }
}
void keystrokeSmall(benchmark::State& state) { keystroke(state, decks().small); }
void keystrokeLarge(benchmark::State& state) { keystroke(state, decks().large); }
BENCHMARK(keystrokeSmall)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(keystrokeLarge)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StepTimedApplication app(argc, argv);
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* a, const char* b) {
        const auto x = reporter.perIteration.find(a), y = reporter.perIteration.find(b);
        if (x != reporter.perIteration.end() && y != reporter.perIteration.end() && y->second > 0)
            std::printf("%s / %s: %.2f\n", a, b, x->second / y->second);
    };
    ratio("openOnlyLarge", "openOnlySmall");
    ratio("openLarge", "openSmall");
    ratio("keystrokeLarge", "keystrokeSmall");
    std::printf("deck of 2000 cards: %.1f MiB\n", double(encodeSkribArchive(decks().large).size()) / kMiB);
    benchmark::Shutdown();
    return 0;
}
