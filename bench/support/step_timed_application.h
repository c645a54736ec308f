#pragma once

// A QApplication that times every event the UI thread dispatches: the longest of them is how long
// the window could not answer a key or repaint (the aim is under 16 ms, a frame at 60 Hz).

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <string>

namespace bench {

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

// The running application, which the benchmark's main made a StepTimedApplication.
inline StepTimedApplication& app() { return *static_cast<StepTimedApplication*>(QCoreApplication::instance()); }

}  // namespace bench
