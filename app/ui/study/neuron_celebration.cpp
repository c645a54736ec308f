/*
 * Runs the celebration as a small state machine over the study page. sync() decides from the
 * active flag, reduced motion and the ticker switch whether to start or stop the clock; rebuild()
 * turns the clock or the fade into overlay opacity, the current tree and the overlay's visibility.
 * Clock and fade ticks go straight to rebuild(), while changes of settings or switch go to sync().
 * The overlay reads the results back through its owner when it paints. Accessibility classes
 * present the page without the overlay.
 */
#include "ui/study/neuron_celebration.h"

#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/animation/cubic_curve.h"
#include "ui/shell/animation/reduced_motion.h"
#include "ui/shell/animation/ticker_switch.h"
#include "ui/shell/platform_settings.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// The white box above the page: blocks every pointer event, hidden from assistive technology
// (CelebrationAccessible leaves it out).
class CelebrationOverlay : public QWidget {
public:
    // Without a system background the page shows through while the overlay is translucent. It
    // takes no focus, so raising it leaves the keyboard focus where it was.
    explicit CelebrationOverlay(const NeuronCelebration* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("neuron-celebration"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(owner_->overlayOpacity());
        p.fillRect(rect(), Qt::white);
        if (owner_->treePainter()) owner_->treePainter()->paint(p, QSizeF(size()));
    }
    // Every pointer event ends here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // An ignored mouse or wheel event would travel on to the parent widget; accepting it stops
    // that.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    const NeuronCelebration* owner_;
};

// What assistive technology is told of the overlay when it asks for it directly: nothing to show.
class HiddenOverlayAccessible : public QAccessibleWidget {
public:
    explicit HiddenOverlayAccessible(QWidget* overlay) : QAccessibleWidget(overlay, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// The celebration as assistive technology sees it: the page alone, never the white overlay above it.
class CelebrationAccessible : public QAccessibleWidget {
public:
    explicit CelebrationAccessible(QWidget* celebration) : QAccessibleWidget(celebration, QAccessible::Client) {}
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override {
        // The count, the index and the lookup all use shown(), so an index from one is valid in
        // the others while the children stay the same.
        const QList<QWidget*> list = shown();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(shown().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QWidget* w : shown()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            if (iface && iface->isValid() && iface->rect().contains(x, y)) return iface;
        }
        return nullptr;
    }

private:
    QList<QWidget*> shown() const {
        QList<QWidget*> list;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // CelebrationOverlay has no Q_OBJECT, so qobject_cast cannot tell it from a plain
            // QWidget; dynamic_cast can.
            if (w && !w->isWindow() && !dynamic_cast<CelebrationOverlay*>(w)) list << w;
        }
        return list;
    }
};

// Qt tries the factory with class names up the inheritance chain. The overlay is reported under
// its base's name, so it is recognised by type and not by className. Returning null lets Qt go on
// looking.
QAccessibleInterface* celebrationAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("NeuronCelebration"))
        if (auto* w = qobject_cast<NeuronCelebration*>(object)) return new CelebrationAccessible(w);
    if (auto* overlay = dynamic_cast<CelebrationOverlay*>(object)) return new HiddenOverlayAccessible(overlay);
    return nullptr;
}

}  // namespace

NeuronCelebration::NeuronCelebration(QWidget* child, QVariantAnimation* fade, QWidget* parent)
    : QWidget(parent), child_(child), fade_(fade) {
    // Before any interface of this element is asked for and kept.
    static const bool factoryInstalled = (QAccessible::installFactory(&celebrationAccessibleFactory), true);
    // The static initialiser runs once, so further instances do not install the factory again.
    Q_UNUSED(factoryInstalled);
    child_->setParent(this);
    overlay_ = new CelebrationOverlay(this, this);
    overlay_->hide();
    controller_ = new AnimationClock(durationMs, this);
    controller_->setTickerOwner(this);
    connect(controller_, &QVariantAnimation::valueChanged, this, &NeuronCelebration::rebuild);
    // An end that is not a completion is ignored, since sync() clears playing_ itself when it
    // stops the clock. After completion rebuild() goes back to following the fade.
    connect(controller_, &AnimationClock::ended, this, [this](bool completed) {
        if (!completed) return;
        playing_ = false;
        rebuild();
    });
    if (fade_) connect(fade_, &QVariantAnimation::valueChanged, this, &NeuronCelebration::rebuild);
    settings_ = PlatformSettings::current();
    if (settings_) connect(settings_, &PlatformSettings::changed, this, &NeuronCelebration::sync);
    connect(TickerSwitch::notifier(), &TickerSwitch::changed, this, &NeuronCelebration::sync);
    sync();
    rebuild();
}

NeuronCelebration::~NeuronCelebration() {
    // The clock goes first, so nothing ticks into a half-destroyed element.
    disconnect(controller_, nullptr, this, nullptr);
    // The null pointer also makes sync(), rebuild() and elapsedMs() harmless if the fade, the
    // settings or the ticker switch still signal during destruction.
    delete controller_;
    controller_ = nullptr;
}

void NeuronCelebration::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    sync();
    rebuild();
}

bool NeuronCelebration::motionReduced() const { return ReducedMotion::studyMotionReduced(settings_); }

double NeuronCelebration::elapsedMs() const { return controller_ ? controller_->progress() * durationMs : 0.0; }

// handled_ allows one celebration per activation: later calls while active return early. If motion
// is reduced at activation, handled_ is set without playing, so allowing motion later does not
// start a late celebration. Deactivating clears it for the next time.
void NeuronCelebration::sync() {
    if (!controller_) return;
    if (active_ && !motionReduced() && TickerSwitch::isEnabled(this)) {
        if (handled_) return;
        // Flags and nodes are set before the clock starts, because a tick from the start leads to
        // rebuild(), which reads them.
        playing_ = true;
        handled_ = true;
        const auto seed = std::int64_t(QRandomGenerator::global()->bounded(0x7fffffff));
        nodes_ = std::make_shared<const std::vector<NeuronNode>>(generateNeurons(seed));
        controller_->startFromZero();
        return;
    }
    const bool wasPlaying = playing_;
    playing_ = false;
    handled_ = active_;
    controller_->stop();  // keeps its value: the clock stops where it is
    // Needed for changes that arrive by signal; the constructor and setActive() call rebuild()
    // themselves.
    if (wasPlaying) rebuild();
}

// While playing, the overlay is solid white with the tree until 1300 ms, plain white until 1380
// ms, then fades out over 350 ms and ends at durationMs, 1730. At 1555 ms the curve gets 175 / 350
// = 0.5. When nothing plays the opacity follows the fade, or 0 without one.
void NeuronCelebration::rebuild() {
    if (!controller_) return;
    const double t = elapsedMs();
    const double fade = fade_ ? fade_->currentValue().toDouble() : 0.0;
    if (!playing_) opacity_ = CubicCurve::easeInOut().transform(fade);
    else if (t < 1380) opacity_ = 1;
    else opacity_ = 1 - CubicCurve::easeInOut().transform(std::clamp((t - 1380) / 350, 0.0, 1.0));

    // The page's tickers rest while it is fully covered and resume as the fade-out begins to show
    // it. sync() asks about this element and not child_, so this switch does not count as a reason
    // to stop.
    TickerSwitch::setEnabled(child_, !playing_ || t >= 1380);

    // Growth peaks at 650 ms, half of 1300, which is where retracting begins. Both 325 ms and 975
    // ms give growth 0.5, and the flag tells them apart.
    if (playing_ && t < 1300) treePainter_.emplace(nodes_, neuronGrowthAt(t / 1300), t >= 650);
    else treePainter_.reset();

    // Hiding at opacity 0 lets input reach the page again; until then the overlay blocks it, even
    // during the fade-out.
    overlay_->setVisible(opacity_ > 0);
    if (opacity_ > 0) {
        overlay_->raise();
        overlay_->update();
    }
}

void NeuronCelebration::resizeEvent(QResizeEvent*) {
    child_->setGeometry(rect());
    overlay_->setGeometry(rect());
}
