#include "ui/shell/fitted_scroll_area.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

FittedScrollArea::FittedScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content lies on whatever holds the box, as if it did not scroll.
    viewport()->setAutoFillBackground(false);
}

void FittedScrollArea::setContent(QWidget* content) {
    setWidget(content);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

int FittedScrollArea::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const int inner = std::max(0, width - 2 * frameWidth());
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return std::max(needed, content->minimumSizeHint().height()) + 2 * frameWidth();
}

QSize FittedScrollArea::sizeHint() const {
    const QWidget* content = widget();
    const int w = (content ? content->sizeHint().width() : 0) + 2 * frameWidth();
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize FittedScrollArea::minimumSizeHint() const {
    // About two lines of text stay in view, whatever the window.
    return {0, 2 * fontMetrics().lineSpacing() + 2 * frameWidth()};
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The content's height changed (a section opened, a line appeared): so does the height asked for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
