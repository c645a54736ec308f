#include "ui/study/answer_switcher.h"

#include "ui/shell/animation/animation_clock.h"
#include "ui/study/study_motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>

#include <cmath>
#include <utility>

namespace {

int naturalHeight(const QWidget* w, int width) {
    if (w->hasHeightForWidth()) return w->heightForWidth(width);
    return w->sizeHint().height();
}

}  // namespace

// One content with its visible share of height and its opacity; the content keeps its full height
// and is clipped by the box.
class AnswerSwitcher::Box : public QWidget {
public:
    Box(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        content_->show();
    }
    ~Box() override {
        // The clock dies with the box; its last word must not come back here.
        if (clock_) clock_->disconnect(this);
    }
    QWidget* content() const { return content_; }

    // The content grew or shrank (a picture decoded, a font changed): the switcher follows.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            if (auto* owner = qobject_cast<AnswerSwitcher*>(parentWidget())) owner->place();
        return QWidget::event(e);
    }

    // Unfolding (incoming) or folding away (outgoing), driven by its own clock.
    void run(bool incoming, AnswerSwitcher* owner) {
        if (clock_) {
            // An unfolding cut short folds away on a clock of its own.
            clock_->disconnect(this);
            delete clock_;
            clock_ = nullptr;
        }
        settled_ = false;
        incoming_ = incoming;
        clock_ = new AnimationClock(incoming ? StudyMotion::answerInMs : StudyMotion::answerOutMs, this);
        clock_->setTickerOwner(this);
        connect(clock_, &QVariantAnimation::valueChanged, this, [this, owner] {
            apply();
            owner->place();
        });
        connect(clock_, &AnimationClock::ended, this, [this, owner](bool) { settle(owner); });
        factor_ = incoming ? 0.0 : 1.0;
        apply();
        clock_->startFromZero();
    }
    // Jumps to the end: an incoming box stands whole, an outgoing one is dropped.
    void settle(AnswerSwitcher* owner) {
        if (settled_) return;
        settled_ = true;
        if (clock_) clock_->stop();
        if (!incoming_) return owner->drop(this);
        factor_ = 1.0;
        setGraphicsEffect(nullptr);  // at rest the content paints directly
        owner->place();
    }
    double factor() const { return factor_; }
    bool incoming() const { return incoming_; }
    int heightFor(int width) const { return int(std::ceil(naturalHeight(content_, width) * factor_)); }
    void layoutContent() { content_->setGeometry(0, 0, width(), naturalHeight(content_, width())); }

private:
    void apply() {
        const double t = clock_ ? clock_->progress() : 1.0;
        factor_ = incoming_ ? CubicCurve::easeOutCubic().transform(t) : StudyMotion::easeInCubic().transform(1 - t);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(0.35 + 0.65 * factor_);
    }

    QWidget* content_;
    AnimationClock* clock_ = nullptr;
    double factor_ = 1.0;
    bool incoming_ = true;
    bool settled_ = false;
};

AnswerSwitcher::AnswerSwitcher(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AnswerSwitcher::setContent(QWidget* content, bool animate) {
    auto* box = new Box(content, this);
    if (!animate) {
        while (!boxes_.isEmpty()) delete boxes_.takeFirst();
        boxes_.append(box);
        box->show();
        place();
        return;
    }
    if (!boxes_.isEmpty()) boxes_.last()->run(false, this);
    boxes_.append(box);
    box->show();
    box->run(true, this);
    place();
}

AnswerSwitcher::~AnswerSwitcher() { qDeleteAll(std::exchange(boxes_, {})); }

QWidget* AnswerSwitcher::content() const { return boxes_.isEmpty() ? nullptr : boxes_.last()->content(); }

double AnswerSwitcher::currentFactor() const { return boxes_.isEmpty() ? 1.0 : boxes_.last()->factor(); }

void AnswerSwitcher::finish() {
    const QList<Box*> all = boxes_;
    for (Box* box : all) box->settle(this);
}

void AnswerSwitcher::drop(Box* box) {
    boxes_.removeOne(box);
    box->hide();
    box->setParent(nullptr);
    box->deleteLater();
    place();
}

int AnswerSwitcher::heightForWidth(int width) const {
    int h = 0;
    for (const Box* box : boxes_) h += box->heightFor(width);
    return h;
}

QSize AnswerSwitcher::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize AnswerSwitcher::minimumSizeHint() const { return QSize(0, 0); }

void AnswerSwitcher::resizeEvent(QResizeEvent*) { place(); }

void AnswerSwitcher::place() {
    int y = 0;
    for (Box* box : boxes_) {
        const int h = box->heightFor(width());
        box->setGeometry(0, y, width(), h);
        box->layoutContent();
        y += h;
    }
    updateGeometry();
}
