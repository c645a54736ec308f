/*
 * Keeps a root page and an ordered list of pages over it in a stacked layout. setRoot, push and
 * close change the pages first and then call showTop, which makes the topmost one current, may
 * move the focus into it and emits topChanged. Pages are held by QPointer, so one deleted
 * elsewhere reads as null and is passed over.
 */
#include "ui/shell/page_stack.h"

#include "ui/shell/modal_overlay.h"

#include <QApplication>
#include <QStackedLayout>

PageStack::PageStack(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page-stack"));
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

PageStack* PageStack::of(const QWidget* widget) {
    for (QObject* o = widget ? widget->parent() : nullptr; o; o = o->parent())
        if (auto* stack = qobject_cast<PageStack*>(o)) return stack;
    return nullptr;
}

void PageStack::setRoot(QWidget* page) {
    QWidget* old = root_;
    root_ = page;
    layout_->insertWidget(0, page);
    if (old) {
        layout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    showTop();
}

void PageStack::push(QWidget* page, std::function<void()> onClosed) {
    // The focus widget is read before showTop moves the focus, so that close can give it back.
    pushed_.append({page, std::move(onClosed), QApplication::focusWidget()});
    layout_->addWidget(page);
    showTop();
}

void PageStack::close(QWidget* page) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < pushed_.size(); ++i)
        if (pushed_[i].page == page) index = i;
    if (index < 0) return;
    // The pages over it go with it, the topmost first.
    QList<Pushed> closed = pushed_.mid(index);
    // With A, B and C pushed, closing B takes B and C, leaves A, and runs the callback of C before
    // that of B.
    pushed_.remove(index, pushed_.size() - index);
    for (qsizetype i = closed.size() - 1; i >= 0; --i) {
        if (QWidget* p = closed[i].page) {
            layout_->removeWidget(p);
            p->hide();
            p->deleteLater();
        }
    }
    showTop();
    if (closed.first().focusBefore && closed.first().focusBefore->isVisible())
        closed.first().focusBefore->setFocus(Qt::OtherFocusReason);
    // Callbacks run once the list, the top page and the focus are settled. They may push or close
    // pages, as the loop walks a local copy, and may even delete the stack, which ends the loop.
    QPointer<PageStack> self(this);
    for (qsizetype i = closed.size() - 1; i >= 0 && self; --i)
        if (closed[i].onClosed) closed[i].onClosed();
}

QWidget* PageStack::top() const {
    for (qsizetype i = pushed_.size() - 1; i >= 0; --i)
        if (pushed_[i].page) return pushed_[i].page;
    return root_;
}

bool PageStack::isOnTop(const QWidget* widget) const {
    QWidget* current = top();
    if (!current || !widget || !(current == widget || current->isAncestorOf(widget))) return false;
    ModalOverlay* dialog = ModalOverlay::topmost();
    return !(dialog && dialog->window() == window());
}

void PageStack::showTop() {
    if (QWidget* current = top()) {
        layout_->setCurrentWidget(current);
        if (!pushed_.isEmpty() && current == pushed_.last().page && isVisible()) {
            if (QWidget* focus = current->focusProxy() ? current->focusProxy() : current) {
                // A page that already holds the focus keeps it on the control it is on.
                if (!current->isAncestorOf(QApplication::focusWidget())) focus->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    emit topChanged();
}
