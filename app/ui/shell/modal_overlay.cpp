#include "ui/shell/modal_overlay.h"

#include "ui/shell/back_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

std::vector<ModalOverlay*>& openOverlays() {
    static std::vector<ModalOverlay*> list;
    return list;
}

bool isDismissKey(const QKeyEvent* e) { return e->key() == Qt::Key_Escape; }

bool inside(const QObject* object, const QWidget* overlay) {
    for (; object; object = object->parent())
        if (object == overlay) return true;
    return false;
}

// Whether `object` belongs to a layer that the window shows over the overlay: a shown child of the
// overlay's window raised above it, such as the desktop's share sheet drawn over the whole window.
// Such a layer is the topmost thing the user sees; its focus and its keys are its own.
bool above(const QObject* object, const QWidget* overlay) {
    const QWidget* window = overlay->parentWidget();
    for (; object && object != window; object = object->parent()) {
        if (object->parent() != window) continue;
        if (!object->isWidgetType() || !static_cast<const QWidget*>(object)->isVisible()) return false;
        const QObjectList& layers = window->children();
        return layers.indexOf(object) > layers.indexOf(overlay);
    }
    return false;
}

// Whether `object` lies beneath the topmost overlay, where keys and focus must not reach.
bool beneath(const QObject* object, const QWidget* overlay) {
    return !inside(object, overlay) && !above(object, overlay);
}

// Keeps keyboard focus and shortcuts out of everything beneath the topmost overlay.
class ModalGuard : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        ModalOverlay* top = ModalOverlay::topmost();
        if (!top) return false;
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride: return beneath(watched, top);
        case QEvent::FocusIn:
            if (watched->isWidgetType() && beneath(watched, top) &&
                static_cast<QWidget*>(watched)->window() == top->window()) {
                QTimer::singleShot(0, top, [top] { top->takeFocus(); });
            }
            return false;
        default: return false;
        }
    }
};

ModalGuard* guard() {
    static ModalGuard* g = nullptr;
    if (!g) g = new ModalGuard();
    return g;
}

}  // namespace

ModalOverlay::ModalOverlay(QWidget* context) : QWidget(context ? context->window() : nullptr) {
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (parentWidget()) parentWidget()->installEventFilter(this);
    addBackShortcuts(this, BackKeys::BackOnly, [this] {
        if (canDismiss()) done(false);
    });
}

ModalOverlay::~ModalOverlay() {
    auto& list = openOverlays();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) qApp->removeEventFilter(guard());
}

ModalOverlay* ModalOverlay::topmost() {
    auto& list = openOverlays();
    return list.empty() ? nullptr : list.back();
}

void ModalOverlay::setPanel(QWidget* panel) {
    panel_ = panel;
    panel_->setParent(this);
    layoutPanel();
}

QRect ModalOverlay::panelGeometry() const {
    if (!panel_) return {};
    const int margin = 24;
    const int w = std::min(panel_->sizeHint().width(), std::max(0, width() - 2 * margin));
    int h = panel_->hasHeightForWidth() ? panel_->heightForWidth(w) : panel_->sizeHint().height();
    h = std::min(h, std::max(0, height() - 2 * margin));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ModalOverlay::layoutPanel() {
    if (panel_) panel_->setGeometry(panelGeometry());
}

void ModalOverlay::open() {
    if (open_ || closed_ || !parentWidget()) return;
    open_ = true;
    // The window's own focus widget: while another window (a file dialog just closing) is still in
    // front, the application has no focus widget at all, and the focus would have nowhere to go back.
    previousFocus_ = parentWidget()->window()->focusWidget();
    auto& list = openOverlays();
    if (list.empty()) qApp->installEventFilter(guard());
    list.push_back(this);
    setGeometry(parentWidget()->rect());
    layoutPanel();
    show();
    raise();
    takeFocus();
}

void ModalOverlay::takeFocus() {
    if (initialFocus_) initialFocus_->setFocus(Qt::OtherFocusReason);
    else focusNextPrevChild(true);
}

void ModalOverlay::done(bool result) {
    if (closed_) return;
    closed_ = true;
    open_ = false;
    auto& list = openOverlays();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) qApp->removeEventFilter(guard());
    hide();
    if (previousFocus_) previousFocus_->setFocus(Qt::OtherFocusReason);
    emit finished(result);
    deleteLater();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    // Only a click that starts and ends on the backdrop dismisses, so a drag out of the panel does not.
    pressOnBackdrop_ = !(panel_ && panel_->geometry().contains(event->position().toPoint()));
    if (event->button() == Qt::BackButton && canDismiss()) done(false);
    event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event) {
    const bool onBackdrop = !(panel_ && panel_->geometry().contains(event->position().toPoint()));
    if (pressOnBackdrop_ && onBackdrop && event->button() == Qt::LeftButton && canDismiss()) done(false);
    pressOnBackdrop_ = false;
    event->accept();
}

void ModalOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (isDismissKey(event)) {
        if (canDismiss()) done(false);
        return;
    }
    event->accept();
}

bool ModalOverlay::focusNextPrevChild(bool next) {
    // Tab cycles through the overlay's own controls only.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (inside(w, this) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    if (chain.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    QWidget* current = QApplication::focusWidget();
    qsizetype i = chain.indexOf(current);
    if (i < 0) i = next ? -1 : 0;
    i = (i + (next ? 1 : -1) + chain.size()) % chain.size();
    chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}
