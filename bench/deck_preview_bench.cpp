// The deck preview of a 2000-card deck on the UI thread: opening it to its first settled frame, and
// scrolling it with the wheel, one notch at a time, from the first card to the last. Besides the
// wall time, every event the UI thread dispatches is timed on its own, and the longest of them is
// reported: that is how long the window could not answer a key or repaint (the aim is under 16 ms).
// previewMemory pages through a deck with photographs to its end and closes the page as the page
// stack does: the process's resident memory before, at the end and after the close (its growth in
// rss_end_growth_MiB and rss_closed_growth_MiB), and the longest step of the close.
#include "domain/skrib_document.h"
#include "support/generated_library.h"
#include "support/picture_builder.h"
#include "support/step_timed_application.h"
#include "ui/library/deck_overview_page.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using bench::app;

QByteArray picture(int i) {
    return pictures::encoded(pictures::filled(160, 120, QColor::fromHsv((i * 37) % 360, 160, 200)), "PNG");
}

// Mixed cards as decks have them: short and long questions (some in bold), answers of one line
// or a paragraph, a picture on every fifth answer and a larger font on every seventh question.
SkribDocument deck(int cards) {
    SkribDocument d;
    d.id = QStringLiteral("deck-large");
    d.title = QStringLiteral("Velik skup");
    d.description = QStringLiteral("Skup za mjerenje pregleda.");
    for (int i = 0; i < cards; ++i) {
        SkribCard card;
        card.id = QStringLiteral("c%1").arg(i);
        card.question.text = i % 3 == 0 ? QStringLiteral("Pitanje %1: koji je glavni grad države koja se u ovom "
                                                         "popisu nalazi pod ovim brojem i koliko stanovnika ima?")
                                              .arg(i + 1)
                                        : QStringLiteral("Pitanje %1?").arg(i + 1);
        if (i % 2 == 0) card.question.boldRanges = {{0, 7}};
        if (i % 7 == 0) card.question.fontSize = 40;
        card.answer.text = i % 4 == 0 ? QStringLiteral("Odgovor %1, dulji tekst odgovora koji se prelama u više redaka, "
                                                       "kako to biva s objašnjenjima uz pitanja u pravim skupovima.")
                                            .arg(i + 1)
                                      : QStringLiteral("Odgovor %1").arg(i + 1);
        if (i % 5 == 0) {
            card.answer.image = SharedBytes(picture(i));
            card.answer.mime = QStringLiteral("image/png");
        }
        d.cards.append(card);
    }
    return d;
}

const SkribDocument& largeDeck() {
    static const SkribDocument d = deck(2000);
    return d;
}

// The same cards with a photograph (1600 × 1200 JPEG, each in a buffer of its own as decks keep
// them) in place of every small picture.
const SkribDocument& photoDeck() {
    static const SkribDocument d = [] {
        QList<QByteArray> photos;
        for (int i = 0; i < 8; ++i) photos.append(pictures::encoded(pictures::gradient(1600 + i, 1200), "JPEG", 85));
        SkribDocument photo = deck(2000);
        for (int i = 0; i < photo.cards.size(); ++i)
            if (photo.cards[i].answer.image) {
                const QByteArray& p = photos[i % photos.size()];
                photo.cards[i].answer.image = SharedBytes(QByteArray(p.constData(), p.size()));
                photo.cards[i].answer.mime = QStringLiteral("image/jpeg");
            }
        return photo;
    }();
    return d;
}

void drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until the page has stopped building cards for a while.
void settle(const DeckOverviewPage* page) {
    int quiet = 0;
    int built = page->builtCards();
    while (quiet < 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (page->builtCards() == built) ++quiet;
        else quiet = 0, built = page->builtCards();
    }
}

struct Shown {
    QWidget window;
    DeckOverviewPage* page = nullptr;

    Shown() {
        largeDeck();  // made before any timing
        window.resize(1100, 900);
        window.show();
        drain();
        // Once before timing: the first card sides ever built load fonts and styles.
        auto* warm = new DeckOverviewPage(deck(3), false, &window);
        warm->setGeometry(window.rect());
        warm->show();
        settle(warm);
        delete warm;
    }
    void open(const SkribDocument& deck = largeDeck()) {
        app().step([&] {
            page = new DeckOverviewPage(deck, false, &window);
            page->setGeometry(window.rect());
            page->show();
        });
    }
};

void previewOpen(benchmark::State& state) {
    Shown shown;
    double longest = 0;
    int over = 0;
    for (auto _ : state) {
        app().reset();
        shown.open();
        settle(shown.page);
        benchmark::DoNotOptimize(shown.window.grab());
        if (app().longestMs() > longest) state.SetLabel("longest: " + app().longestWhat());
        longest = std::max(longest, app().longestMs());
        over += app().stepsOver16ms();
        state.PauseTiming();
        delete shown.page;
        drain();
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["steps_over_16ms"] = over;
}
BENCHMARK(previewOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One wheel notch over the middle of the list, as a mouse sends it, then whatever the event loop
// has to do for it (building, layout, painting).
void notch(QWidget* viewport) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void previewScrollToEnd(benchmark::State& state) {
    constexpr qint64 limitMs = 120'000;
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown;
        shown.open();
        settle(shown.page);
        QScrollBar* bar = shown.page->list()->verticalScrollBar();
        QWidget* viewport = shown.page->list()->viewport();
        app().reset();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        int notches = 0;
        int still = 0;
        // To the end: the bar at its bottom with every card built, or the time limit.
        while (clock.elapsed() < limitMs) {
            const int before = bar->value();
            notch(viewport);
            ++notches;
            const bool atEnd = bar->value() == bar->maximum() && shown.page->builtCards() == largeDeck().cards.size();
            still = bar->value() == before ? still + 1 : 0;
            if (atEnd || still > 50) break;
        }
        state.PauseTiming();
        const qint64 spent = clock.elapsed();
        state.counters["notches"] = notches;
        state.counters["cards_built"] = shown.page->builtCards();
        state.counters["longest_step_ms"] = app().longestMs();
        state.counters["steps_over_16ms"] = app().stepsOver16ms();
        state.counters["ms_per_notch"] = double(spent) / std::max(1, notches);
        state.SetLabel("longest: " + app().longestWhat());
        if (spent >= limitMs)
            std::printf("previewScrollToEnd stopped at the limit of %lld s after %d cards\n", limitMs / 1000,
                        shown.page->builtCards());
        delete shown.page;
        state.ResumeTiming();
    }
}
BENCHMARK(previewScrollToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr double kMiB = 1 << 20;

// Every picture decode started has ended and its result reached the page.
void settleWithPictures(const DeckOverviewPage* page) {
    settle(page);
    QThreadPool::globalInstance()->waitForDone();
    settle(page);
}

void previewMemory(benchmark::State& state) {
    const SkribDocument& deck = photoDeck();
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown;
        QThreadPool::globalInstance()->waitForDone();
        malloc_trim(0);  // what earlier runs freed is not counted as held before
        const bench::ProcessMemory before = bench::ownMemory();
        shown.open(deck);
        settleWithPictures(shown.page);
        QScrollBar* bar = shown.page->list()->verticalScrollBar();
        QWidget* viewport = shown.page->list()->viewport();
        // A screen at a time to the end, each settled with its pictures.
        int still = 0;
        while (still < 3) {
            const int before = bar->value();
            bar->setValue(bar->value() + viewport->height());
            settleWithPictures(shown.page);
            still = bar->value() == before && shown.page->builtCards() == deck.cards.size() ? still + 1 : 0;
        }
        const bench::ProcessMemory atEnd = bench::ownMemory();
        const int widgets = int(shown.page->findChildren<QWidget*>().size());
        // Closed as the page stack closes a page: deleted on a later turn of the event loop.
        app().reset();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        shown.page->hide();
        shown.page->deleteLater();
        // A deferred delete made outside any event is not run by processEvents: sent as the event
        // loop would send it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drain();
        const qint64 closeNs = clock.nsecsElapsed();
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        drain();
        const bench::ProcessMemory closed = bench::ownMemory();
        // What of it the allocator holds freed, not the program.
        malloc_trim(0);
        const bench::ProcessMemory trimmed = bench::ownMemory();
        state.counters["rss_trimmed_growth_MiB"] = (trimmed.rss - before.rss) / kMiB;
        state.counters["widgets_at_end"] = widgets;
        state.counters["rss_before_MiB"] = before.rss / kMiB;
        state.counters["rss_end_growth_MiB"] = (atEnd.rss - before.rss) / kMiB;
        state.counters["rss_closed_growth_MiB"] = (closed.rss - before.rss) / kMiB;
        state.counters["close_ms"] = double(closeNs) / 1e6;
        state.counters["close_longest_step_ms"] = app().longestMs();
        state.ResumeTiming();
    }
}
BENCHMARK(previewMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StepTimedApplication application(argc, argv);
    Theme::apply(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
