/*
 * Places a single child with setGeometry instead of a layout, so place() has to run on resizes and
 * also on layout requests, which arrive when the child's size hints change.
 */
#include "ui/shell/page_body.h"

#include <QEvent>

MaxWidthBox::MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
    child_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize MaxWidthBox::sizeHint() const {
    QSize s = child_->sizeHint();
    s.setWidth(std::min(s.width(), maxWidth_));
    return s;
}

QSize MaxWidthBox::minimumSizeHint() const {
    QSize s = child_->minimumSizeHint();
    s.setWidth(std::min(s.width(), maxWidth_));
    return s;
}

void MaxWidthBox::resizeEvent(QResizeEvent*) { place(); }

bool MaxWidthBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
}

void MaxWidthBox::place() {
    const int w = std::min(width(), maxWidth_);
    int h = height();
    if (!(child_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)) {
        const int own = child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
        h = std::min(h, own);
    }
    // With a maximum of 820, a width of 1000 puts the child at x = 90; a width of 600 puts it at
    // 0.
    child_->setGeometry((width() - w) / 2, 0, w, h);
}
