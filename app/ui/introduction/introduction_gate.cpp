/*
 * Decides whether the introduction or the child comes after the launch splash. The constructor
 * shows the splash and starts askSeen, whose answer leads to the child or to the introduction; the
 * introduction's callback runs finish, which records the mark and then shows the child. Each
 * change of page goes through showPage, which discards the page before it.
 */
#include "ui/introduction/introduction_gate.h"

#include "data/async/async_task.h"
#include "data/store/introduction_store.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/launch_splash.h"
#include "ui/shell/message_bar_host.h"

#include <QStackedLayout>
#include <QTimer>

IntroductionGate::IntroductionGate(IntroductionStore& store, ChildFactory child, QWidget* parent,
                                   PlatformSettings* settings)
    : QWidget(parent), store_(store), makeChild_(std::move(child)), settings_(settings) {
    setObjectName(QStringLiteral("introduction-gate"));
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    showPage(new LaunchSplash(this));

    askSeen();
}

AsyncTask<void> IntroductionGate::askSeen() {
    const QFuture<bool> seen = futureOf([this] { return store_.hasSeenIntroduction(); });
    // A question that fails shows the introduction again rather than nothing.
    const bool wasSeen = co_await answerOr(this, seen, false);
    // An answer that arrives after finish must not put the introduction over the child.
    if (finished_) co_return;
    if (wasSeen) {
        showChild();
        co_return;
    }
    showPage(new IntroductionScreen([this] { return finish(); }, false, this, settings_));
}

IntroductionScreen* IntroductionGate::introduction() const { return qobject_cast<IntroductionScreen*>(current()); }

QWidget* IntroductionGate::current() const { return layout_->currentWidget(); }

void IntroductionGate::showPage(QWidget* page) {
    // Read before addWidget, because QStackedLayout makes the first widget added to it current by
    // itself.
    QWidget* old = layout_->currentWidget();
    layout_->addWidget(page);
    layout_->setCurrentWidget(page);
    if (old && old != page) {
        layout_->removeWidget(old);
        old->hide();
        // Deleted later, not at once, since the switch can be started from a callback of the old
        // page.
        old->deleteLater();
    }
    if (isVisible()) page->setFocus(Qt::OtherFocusReason);
}

void IntroductionGate::showChild() {
    // The factory runs once, whichever of askSeen and finish gets here first.
    if (child_) return;
    child_ = makeChild_();
    showPage(child_);
}

AsyncTask<bool> IntroductionGate::writeSeen() {
    const QFuture<void> marked = futureOf([this] { return store_.markIntroductionSeen(); });
    co_return co_await unlessDropped(this, marked);
}

AsyncTask<void> IntroductionGate::finish() {
    const QFuture<bool> writing = writeSeen();
    // Marked or not, the child comes: a mark that failed or was dropped is only told.
    const bool written = co_await answerOr(this, writing, false);
    finished_ = true;
    showChild();
    if (!written) {
        // After the home screen's first frame, so the bar shows over it.
        QTimer::singleShot(0, this, [this] { showMessage(this, markFailedText); });
    }
}
