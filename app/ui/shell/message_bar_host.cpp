/*
 * Queues short texts for a window and shows them one after another in a child widget laid along
 * the window's foot. showError and showMessage find or create the host with of() and hand the text
 * to showBar. showNext takes the head of the queue, places the bar and starts a single-shot timer,
 * whose timeout runs closeCurrent, which calls showNext again. showing_ tells whether current_
 * holds a live bar, and the deferred calls test it because the bar may have closed in the
 * meantime.
 */
#include "ui/shell/message_bar_host.h"

#include "data/failure_sentence.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <cmath>
#include <exception>

namespace {

// Shared by the hosts of all windows and read when a bar starts, so a change leaves a timer
// already running as it is.
double timeScale = 1.0;

}  // namespace

MessageBarHost::MessageBarHost(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("message-bar"));
    setAttribute(Qt::WA_StyledBackground, true);
    const Theme::Scheme& s = Theme::scheme();
    setStyleSheet(QStringLiteral("#message-bar { background: %1; } #message-bar QLabel { color: %2; }")
                      .arg(s.inverseSurface.name(), s.onInverseSurface.name()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("message-bar-text"));
    // Messages may carry file or deck names from outside.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(Theme::font(Theme::TextStyle::BodyMedium));
    layout->addWidget(label_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBarHost::closeCurrent);
    // The bar sets its own geometry, so it has to hear of the window's resizes and new children
    // itself.
    window->installEventFilter(this);
    hide();
}

MessageBarHost* MessageBarHost::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    // Direct children only: a dialog parented to this window can have a host of its own, which a
    // deep search might return.
    if (auto* host = window->findChild<MessageBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new MessageBarHost(window);
}

void MessageBarHost::setTimeScale(double factor) { timeScale = factor; }

void MessageBarHost::showBar(const QString& text, int durationMs) {
    queue_.enqueue({text, durationMs});
    if (!showing_) showNext();
}

QString MessageBarHost::currentText() const { return showing_ ? current_.text : QString(); }

int MessageBarHost::currentDurationMs() const { return showing_ ? current_.durationMs : 0; }

void MessageBarHost::showNext() {
    if (queue_.isEmpty()) return;
    current_ = queue_.dequeue();
    showing_ = true;
    label_->setText(breakableText(current_.text));
    place();
    show();
    raise();
    // The bars of a layout that is not settled yet (a window just made) move once it is.
    QTimer::singleShot(0, this, [this] {
        if (showing_) place();
    });
    // The wait is at least 1 ms: 4000 ms at a factor of 0.0001 rounds to 0 and is raised to 1.
    timer_->start(std::max(1, int(std::lround(current_.durationMs * timeScale))));
    QAccessibleEvent alert(label_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // Emitted last, with showing_ already set, so a slot that calls showBar only adds to the
    // queue.
    emit barShown(current_.text);
}

void MessageBarHost::closeCurrent() {
    if (!showing_) return;
    showing_ = false;
    hide();
    current_ = {};
    showNext();
}

int MessageBarHost::bottomEdge() const {
    // Above a navigation bar along the window's foot (the narrow layout's), so that it stays usable.
    QWidget* window = parentWidget();
    int bottom = window->height();
    for (QWidget* bar : window->findChildren<QWidget*>()) {
        if (bar == this || bar->property("role").toString() != QLatin1String("navigationBar") ||
            !bar->isVisibleTo(window))
            continue;
        const QRect box(bar->mapTo(window, QPoint(0, 0)), bar->size());
        // QRect::bottom() is top + height - 1: in a window 600 high, a bar at 520 with height 80
        // ends at 599, passes, and moves the edge to 520. One that starts at the window's top, as
        // a bar along the side does, is left out.
        if (box.bottom() >= window->height() - 1 && box.top() > 0) bottom = std::min(bottom, box.top());
    }
    return bottom;
}

void MessageBarHost::place() {
    QWidget* window = parentWidget();
    const int w = window->width();
    const int bottom = bottomEdge();
    // The text wraps, so the height follows from the width; capping it at the bottom edge keeps
    // the bar's top from going above the window.
    const int h =
        std::min(bottom, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height());
    setGeometry(0, bottom - h, w, h);
}

bool MessageBarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && showing_) {
            place();
            // Again once the window's layout has placed its bars for the new size.
            QTimer::singleShot(0, this, [this] {
                if (showing_) place();
            });
        }
        // A page or dialog added later must not cover the bar.
        if (event->type() == QEvent::ChildAdded && showing_)
            QTimer::singleShot(0, this, [this] {
                if (showing_) raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

void showError(QWidget* context, const std::exception_ptr& error) {
    if (auto* host = MessageBarHost::of(context)) host->showBar(failureSentence(error), MessageBarHost::errorMs);
}

void showError(QWidget* context, const std::exception& error) {
    if (auto* host = MessageBarHost::of(context)) host->showBar(failureSentence(error), MessageBarHost::errorMs);
}

void showMessage(QWidget* context, const QString& text) {
    if (auto* host = MessageBarHost::of(context)) host->showBar(text, MessageBarHost::noticeMs);
}
