/*
 * Lays out and paints the navigation chrome: a title bar with an optional back button, and a row
 * of equally wide icon-and-label buttons. Neither bar navigates by itself. A click leaves as a
 * signal, backClicked or selected with the item's position, and the highlight moves only when
 * setSelected is called in return. An item paints from its enabled, selected and focus state.
 */
#include "ui/home/home_bars.h"

#include "ui/shell/app_navigation_icon.h"
#include "ui/shell/assets.h"
#include "ui/shell/brand.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

HomeAppBar::HomeAppBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-app-bar"));
    setProperty("role", QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(4);
    back_ = Theme::textButton(QString(), this);
    back_->setObjectName(QStringLiteral("home-back"));
    back_->setIcon(Assets::icon(QStringLiteral("arrow_back"), Theme::scheme().onSurface));
    back_->setIconSize(QSize(24, 24));
    back_->setToolTip(QStringLiteral("Natrag"));
    back_->setAccessibleName(QStringLiteral("Natrag"));
    // A hidden button takes no room in the row, so the brand then starts at 8 + 8 = 16 px, the
    // same as the right margin.
    back_->hide();
    row->addWidget(back_);
    row->addSpacing(8);
    row->addWidget(new Brand(false, this), 1);
    connect(back_, &QPushButton::clicked, this, &HomeAppBar::backClicked);
}

void HomeAppBar::setBackVisible(bool on) { back_->setVisible(on); }

HomeBottomBarItem::HomeBottomBarItem(int index, const QString& label, QWidget* parent)
    : QAbstractButton(parent), index_(index) {
    setObjectName(QStringLiteral("bottom-bar-item-%1").arg(index));
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Theme::font(12, 600));
    // Ignored keeps the hints' widths out of the layout, so the equal stretch factors divide the
    // bar evenly whatever the labels say: six items in a 368 px bar get (368 - 8) / 6 = 60 px
    // each.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
}

void HomeBottomBarItem::setSelected(bool on) {
    // The bar calls this on its whole row, so only the items whose state flips are repainted.
    if (selected_ == on) return;
    selected_ = on;
    update();
}

QSize HomeBottomBarItem::sizeHint() const { return QSize(72, HomeBottomBar::height); }

QSize HomeBottomBarItem::minimumSizeHint() const { return QSize(40, HomeBottomBar::height); }

void HomeBottomBarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before anything is drawn, so the pill, icon and label fade together.
    if (!isEnabled()) p.setOpacity(0.45);
    const QColor ink = Theme::scheme().onSurface;
    const int centre = width() / 2;
    const QRectF pill(centre - 32, 10, 64, 36);
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(pill, 18, 18);
        p.fillPath(shape, QColor::fromRgba(indicator));
    }
    if (FocusVisibility::shows(this)) {
        QPainterPath ring;
        // The radius grows with the outset, 18 + 2 = 20, which keeps the ring parallel to the
        // pill. Its 2 px pen reaches down to y = 49, just above the label at 50.
        ring.addRoundedRect(pill.adjusted(-2, -2, 2, 2), 20, 20);
        p.strokePath(ring, QPen(ink, 2));
    }
    const QRect iconBox(centre - 14, 14, 28, 28);
    const QString asset = AppNavigationIcon::assetFor(index_);
    if (asset.isEmpty()) {
        Assets::icon(QStringLiteral("more_horiz"), ink).paint(&p, iconBox);
    } else {
        const QPixmap pm = Assets::fitted(asset, iconBox.size(), devicePixelRatioF());
        // The target is in logical pixels and the source in device pixels: at a ratio of 2, a 56
        // px pixmap fills 28 px.
        p.drawPixmap(Assets::fitRect(pm.deviceIndependentSize(), iconBox), pm, QRectF(pm.rect()));
    }
    p.setPen(ink);
    p.setFont(font());
    const QRect labelBox(2, 50, width() - 4, 20);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, labelBox.width()));
}

void HomeBottomBarItem::keyPressEvent(QKeyEvent* event) {
    // Enter chooses the destination as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

HomeBottomBar::HomeBottomBar(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-bottom-bar"));
    setProperty("role", QStringLiteral("navigationBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* item = new HomeBottomBarItem(i, labels[i], this);
        row->addWidget(item, 1);
        items_.append(item);
        connect(item, &QAbstractButton::clicked, this, [this, i] { emit selected(i); });
    }
}

void HomeBottomBar::setSelected(int index) {
    // An index that matches no item, such as -1, clears the highlight.
    for (HomeBottomBarItem* item : items_) item->setSelected(item->index() == index);
}

void HomeBottomBar::setItemsEnabled(bool on) {
    for (HomeBottomBarItem* item : items_) item->setEnabled(on);
}
