#include "ui/introduction/introduction_gate.h"

#include "data/store/introduction_store.h"
#include "ui/shell/future_watch.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/launch_splash.h"
#include "ui/shell/message_bar_host.h"

#include <QPromise>
#include <QStackedLayout>
#include <QTimer>

#include <memory>

IntroductionGate::IntroductionGate(IntroductionStore& store, ChildFactory child, QWidget* parent,
                                   PlatformSettings* settings)
    : QWidget(parent), store_(store), makeChild_(std::move(child)), settings_(settings) {
    setObjectName(QStringLiteral("introduction-gate"));
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    showPage(new LaunchSplash(this));

    QFuture<bool> seen;
    try {
        seen = store_.hasSeenIntroduction();
    } catch (...) {
        seen = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    whenFinished(seen, this, [this](const QFuture<bool>& answer) {
        if (finished_) return;
        bool wasSeen = false;
        try {
            wasSeen = resultOf(answer).value_or(false);
        } catch (...) {
        }
        if (wasSeen) {
            showChild();
            return;
        }
        showPage(new IntroductionScreen([this] { return finish(); }, false, this, settings_));
    });
}

IntroductionScreen* IntroductionGate::introduction() const {
    return qobject_cast<IntroductionScreen*>(current());
}

QWidget* IntroductionGate::current() const {
    return layout_->currentWidget();
}

void IntroductionGate::showPage(QWidget* page) {
    QWidget* old = layout_->currentWidget();
    layout_->addWidget(page);
    layout_->setCurrentWidget(page);
    if (old && old != page) {
        layout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (isVisible()) page->setFocus(Qt::OtherFocusReason);
}

void IntroductionGate::showChild() {
    if (child_) return;
    child_ = makeChild_();
    showPage(child_);
}

QFuture<void> IntroductionGate::finish() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QFuture<void> marked;
    try {
        marked = store_.markIntroductionSeen();
    } catch (...) {
        marked = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    whenFinished(marked, this, [this, promise](const QFuture<void>& result) {
        bool failed = result.isCanceled();
        try {
            checkFinished(result);
        } catch (...) {
            failed = true;
        }
        finished_ = true;
        showChild();
        if (failed) {
            // After the home screen's first frame, so the bar shows over it.
            QTimer::singleShot(0, this, [this] { showMessage(this, markFailedText); });
        }
        promise->finish();
    });
    return done;
}
