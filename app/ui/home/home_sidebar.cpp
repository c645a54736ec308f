/*
 * Paints the home screen's sidebar: brand and tagline on top, a scrolling list of entries below,
 * and a leaf picture laid over the bottom. A click on an entry only emits its index; the highlight
 * moves when setSelected() is called from outside. Wheel turns that the list cannot use go to the
 * forwarding callback, either from the sidebar itself or through an event filter on the list's
 * viewport.
 */
#include "ui/home/home_sidebar.h"

#include "ui/shell/app_navigation_icon.h"
#include "ui/shell/assets.h"
#include "ui/shell/brand.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/theme.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int entryHeight = 52;
// Used both as the list's side margin and in the entries' size hint, so the two keep adding up to
// the sidebar's width.
constexpr int sideMargin = 12;
constexpr int entryGap = 8;

// The leaf picture: drawn whole into its box, bottom-left; it takes no pointer input.
class LeafPicture : public QWidget {
public:
    explicit LeafPicture(QWidget* parent) : QWidget(parent) {
        // The leaf is raised above the entry list, so without this it would swallow clicks and
        // wheel turns meant for the entries under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QString asset = HomeSidebar::leafAsset;
        const QRectF target =
            Assets::fitRect(Assets::imageSize(asset), QRectF(rect()), Qt::AlignLeft | Qt::AlignBottom);
        // The pixmap is prepared for the screen's pixel ratio and may hold more pixels than the
        // target has units. Its full rectangle is therefore the source, scaled into the target.
        const QPixmap pm = Assets::fitted(asset, target.size().toSize(), devicePixelRatioF());
        p.drawPixmap(target, pm, QRectF(pm.rect()));
    }
};

}  // namespace

HomeNavigationEntry::HomeNavigationEntry(int index, const QString& label, QWidget* parent)
    : QAbstractButton(parent), index_(index) {
    setObjectName(QStringLiteral("sidebar-entry-%1").arg(index));
    // paintEvent() does not draw this text; the child label below shows it.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    auto* icon = new AppNavigationIcon(index, this);
    icon->setOutlined(true);  // on the blue sidebar
    // The icon, like the label below, lets the mouse through, so hover and clicks over it belong
    // to the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setFont(Theme::font(15, 600));
    row->addWidget(text, 1);
}

void HomeNavigationEntry::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    update();
}

// Replaces the hint the inner row would give, which would vary with the label's length: the
// sidebar's width less 12 px on each side.
QSize HomeNavigationEntry::sizeHint() const { return QSize(HomeSidebar::width - 2 * sideMargin, entryHeight); }

void HomeNavigationEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px because the focus outline is 2 px wide and centred on the path: half of it
    // falls outside the shape and would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    // Selection wins over hover, so a selected entry looks the same under the mouse. A disabled
    // entry shows no hover.
    if (selected_) p.fillPath(shape, QColor::fromRgba(HomeSidebar::selectedBackground));
    else if (underMouse() && isEnabled()) p.fillPath(shape, QColor(255, 255, 255, 20));
    if (FocusVisibility::shows(this)) p.strokePath(shape, QPen(QColor(255, 255, 255, 200), 2));
}

void HomeNavigationEntry::keyPressEvent(QKeyEvent* event) {
    // Enter chooses the entry as Space does, as it does on every other control.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Holding the key down clicks once, as repeats are passed to the base class. The click
        // arrives after a brief pressed state, not within this call.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HomeNavigationEntry::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Disabled while the home screen is busy: shown faded.
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // The widget owns its effect: setting null or another one deletes the previous, so
            // fades do not pile up over repeated changes.
            setGraphicsEffect(nullptr);
        } else {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.5);
            setGraphicsEffect(fade);
        }
    }
}

HomeSidebar::HomeSidebar(const QStringList& labels, std::function<void(QWheelEvent*)> forwardWheel, QWidget* parent)
    : QWidget(parent), forwardWheel_(std::move(forwardWheel)) {
    setObjectName(QStringLiteral("home-sidebar"));
    setFixedWidth(width);
    // One sheet for the whole sidebar: white text (the three dots of "Više" are drawn in the text
    // colour too) on a list that lets the blue through. A sheet per child would cost a parse each.
    setStyleSheet(
        QStringLiteral("#home-sidebar QLabel, #home-sidebar AppNavigationIcon { color: white; }"
                       "#home-sidebar QScrollArea, #sidebar-list > QWidget > QWidget { background: transparent; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, footSpace);
    column->setSpacing(0);

    auto* top = new QVBoxLayout();
    top->setContentsMargins(20, 0, 16, 0);
    top->setSpacing(6);
    top->addWidget(new Brand(true, this));
    auto* line = new QLabel(QStringLiteral("Učite što želite, svojim tempom."), this);
    line->setObjectName(QStringLiteral("sidebar-tagline"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(Theme::font(12, 400));
    top->addWidget(line);
    column->addLayout(top);
    column->addSpacing(20);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("sidebar-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(list_);
    auto* entries = new QVBoxLayout(inner);
    entries->setContentsMargins(sideMargin, 0, sideMargin, 0);
    entries->setSpacing(entryGap);
    for (int i = 0; i < labels.size(); ++i) {
        auto* entry = new HomeNavigationEntry(i, labels[i], inner);
        entries->addWidget(entry);
        entries_.append(entry);
        // The index is captured by value, as the loop variable is gone when the click comes. It
        // equals the label's position in the list.
        connect(entry, &QAbstractButton::clicked, this, [this, i] { emit selected(i); });
    }
    // Takes up spare height below the entries, keeping them together at the top.
    entries->addStretch(1);
    list_->setWidget(inner);
    // A scroll area receives wheel events at its viewport, so the filter has to sit there and not
    // on the list itself.
    list_->viewport()->installEventFilter(this);
    column->addWidget(list_, 1);

    // Left out of the column layout, as it overlaps the list and reaches past the edges.
    // resizeEvent() places it.
    leaf_ = new LeafPicture(this);
    leaf_->setObjectName(QStringLiteral("sidebar-leaf"));
    leaf_->raise();
}

void HomeSidebar::setSelected(int index) {
    // Visits every entry, so the old highlight is cleared in the same pass. An index that matches
    // none, such as -1, leaves nothing selected.
    for (HomeNavigationEntry* entry : entries_) entry->setSelected(entry->index() == index);
}

void HomeSidebar::setEntriesEnabled(bool on) {
    // The fading follows from this: the change of state reaches each entry's changeEvent().
    for (HomeNavigationEntry* entry : entries_) entry->setEnabled(on);
}

QRect HomeSidebar::leafRect() const {
    // 295 x 370, its bottom-left corner 35 px left of and 40 px below the page's.
    return QRect(-35, height() + 40 - 370, 295, 370);
}

void HomeSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(background));
}

void HomeSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The leaf hangs from the bottom, so each change of height moves it.
    leaf_->setGeometry(leafRect());
    leaf_->raise();
}

void HomeSidebar::wheelEvent(QWheelEvent* event) {
    if (forwardWheel_) forwardWheel_(event);
    // Accepted even without a callback, so the turn does not travel on to the parent widget.
    event->accept();
}

bool HomeSidebar::eventFilter(QObject* watched, QEvent* event) {
    // The entry list scrolls itself when it does not fit; otherwise the wheel reaches the page.
    if (watched == list_->viewport() && event->type() == QEvent::Wheel && list_->verticalScrollBar()->maximum() == 0) {
        // A scroll bar maximum of 0 means that the whole list fits. The cast is valid because the
        // event's type was checked just above.
        if (forwardWheel_) forwardWheel_(static_cast<QWheelEvent*>(event));
        event->accept();
        // Stops the viewport from handling the same turn, which could otherwise reach wheelEvent()
        // and be forwarded twice.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
