#include "ui/shell/eliding_button.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

ElidingButton::ElidingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // For the small-window checks: a label cut here ends in an ellipsis on purpose.
    setProperty("elides", true);
}

QSize ElidingButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    const int few =
        full.width() - fontMetrics().horizontalAdvance(text()) + fontMetrics().horizontalAdvance(QStringLiteral("Mm…"));
    return {std::min(full.width(), few), full.height()};
}

QString ElidingButton::shownText() const {
    if (width() >= sizeHint().width()) return text();
    // The padding, border and icon keep the room they take at full width; the text gets the rest.
    const int chrome = sizeHint().width() - fontMetrics().horizontalAdvance(text());
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - chrome));
}

void ElidingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool ElidingButton::event(QEvent* event) {
    // The whole text is the tooltip only while the label is cut, as it is when the tooltip is asked for.
    if (event->type() == QEvent::ToolTip) setToolTip(shownText() == text() ? QString() : text());
    return QPushButton::event(event);
}
