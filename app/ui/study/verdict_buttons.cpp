/*
 * Turns clicks on two buttons into one answered signal, true or false, and places the buttons by
 * hand without a layout. heightForWidth tells a parent layout how tall a given width makes the
 * widget, and resizeEvent then arranges the buttons by the same threshold. Both must agree on
 * threshold, gap and button heights, or the stacked buttons would not fit.
 */
#include "ui/study/verdict_buttons.h"

#include "ui/cards/side_content.h"
#include "ui/shell/assets.h"
#include "ui/shell/theme.h"

#include <QPushButton>

#include <algorithm>

VerdictButtons::VerdictButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("study-verdicts"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    known_ = Theme::filledButton(QStringLiteral("ZNAM"), this);
    known_->setObjectName(QStringLiteral("study-known"));
    known_->setIcon(Assets::icon(QStringLiteral("check"), Qt::white));
    known_->setIconSize(QSize(20, 20));
    const QColor green = QColor::fromRgba(AnswerPanel::green);
    // A pressed button is usually hovered too, so the pressed rule stands last to win.
    known_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(green.name(), green.darker(108).name(), green.darker(118).name()));
    again_ = Theme::outlinedButton(QStringLiteral("PONOVI"), this);
    again_->setObjectName(QStringLiteral("study-again"));
    again_->setIcon(Assets::icon(QStringLiteral("replay"), Theme::scheme().primary));
    again_->setIconSize(QSize(20, 20));
    connect(known_, &QPushButton::clicked, this, [this] { emit answered(true); });
    connect(again_, &QPushButton::clicked, this, [this] { emit answered(false); });
}

int VerdictButtons::heightForWidth(int width) const {
    const int a = known_->sizeHint().height();
    const int b = again_->sizeHint().height();
    return width >= sideBySideWidth ? std::max(a, b) : a + gap + b;
}

QSize VerdictButtons::sizeHint() const {
    const int w = std::max(known_->sizeHint().width(), again_->sizeHint().width());
    return QSize(w, heightForWidth(w));
}

// Width 0 takes the stacked case, so the minimum height holds both buttons and the gap.
QSize VerdictButtons::minimumSizeHint() const { return QSize(0, heightForWidth(0)); }

void VerdictButtons::resizeEvent(QResizeEvent*) {
    const int w = width();
    if (sideBySide()) {
        // An odd pixel widens the gap and keeps the halves equal: at 601 each is 294 wide and the
        // second starts at 307.
        const int half = (w - gap) / 2;
        const int h = height();
        known_->setGeometry(0, 0, half, h);
        again_->setGeometry(w - half, 0, half, h);
    } else {
        const int a = known_->sizeHint().height();
        known_->setGeometry(0, 0, w, a);
        again_->setGeometry(0, a + gap, w, again_->sizeHint().height());
    }
}
