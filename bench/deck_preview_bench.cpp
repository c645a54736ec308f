// The deck preview of a 2000-card deck on the UI thread: opening it to its first settled frame, and
// scrolling it with the wheel, one notch at a time, from the first card to the last. Besides the
// wall time, every event the UI thread dispatches is timed on its own, and the longest of them is
// reported: that is how long the window could not answer a key or repaint (the aim is under 16 ms).
#include "domain/skrib_document.h"
#include "support/picture_builder.h"
#include "ui/library/deck_overview_page.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Times each outermost event dispatch; nested dispatches belong to the one around them.
class StepTimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        note(clock.nsecsElapsed(), QStringLiteral("event %1 to %2").arg(type).arg(QLatin1String(name)));
        --depth_;
        return result;
    }
    // A piece of work done outside any event (the opener's own call), counted as one step.
    template <typename Work>
    void step(Work work) {
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        work();
        note(clock.nsecsElapsed(), QStringLiteral("the opener's call"));
        --depth_;
    }
    void reset() {
        over16_ = 0;
        longestNs_ = 0;
        longestWhat_.clear();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }
    // Steps longer than a frame at 60 Hz.
    int stepsOver16ms() const { return over16_; }
    // What the longest step was: the event's type and receiver.
    std::string longestWhat() const { return longestWhat_.toStdString(); }

private:
    void note(qint64 ns, const QString& what) {
        if (ns > 16'000'000) ++over16_;
        if (ns <= longestNs_) return;
        longestNs_ = ns;
        longestWhat_ = what;
    }
    int depth_ = 0;
    int over16_ = 0;
    qint64 longestNs_ = 0;
    QString longestWhat_;
};

StepTimedApplication& app() {
    return *static_cast<StepTimedApplication*>(QCoreApplication::instance());
}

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
    void open() {
        app().step([&] {
            page = new DeckOverviewPage(largeDeck(), false, &window);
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    StepTimedApplication application(argc, argv);
    Theme::apply(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
