/*
 * Lays out the common frame of the media dialogs and works out how large its panel may be. The
 * constructor stacks the title, the scroll area and the action row and hands the panel to
 * ModalOverlay; derived dialogs then fill the body and the actions. The blocking flag guards the
 * key and mouse handlers, while setBlocking also switches the overlay's shortcuts. A derived
 * dialog calls relayout once its content has changed.
 */
#include "ui/media/media_dialog.h"

#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

MediaDialog::MediaDialog(QWidget* context, const QString& title, int bodyWidth)
    : ModalOverlay(context), bodyWidth_(bodyWidth) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("media-dialog-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#media-dialog-panel { background: white; border-radius: 28px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    title_ = new QLabel(title, panel);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::font(Theme::TextStyle::HeadlineSmall));
    column->addWidget(title_);

    scroll_ = new QScrollArea(panel);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("media-dialog-body"));
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    body_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    actions_ = new QHBoxLayout();
    actions_->setSpacing(8);
    // The leading stretch pushes the buttons added later to the far end of the row.
    actions_->addStretch(1);
    column->addLayout(actions_);
    setPanel(panel);
}

QString MediaDialog::title() const { return title_->text(); }

void MediaDialog::setBlocking(bool blocking) {
    blocking_ = blocking;
    // The overlay's back action closes at once; it is off while the dialog must stay.
    for (QShortcut* shortcut : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) shortcut->setEnabled(!blocking);
}

QRect MediaDialog::panelGeometry() const {
    if (!panel()) return {};
    const int margin = 24;
    // The 48 is the panel's left and right margin of 24 each. A body of 440 asks for 488, but a
    // window 400 wide allows 352; the inner max keeps a tiny window from giving a negative width.
    const int w = std::min(bodyWidth_ + 48, std::max(0, width() - 2 * margin));
    const QWidget* content = scroll_->widget();
    // Repeats the margins and spacing set in the constructor, so both must change together. Hints
    // of 32, 300 and 40 give 456; a window 400 high allows 352, and the body scrolls.
    const int wanted = 24 + title_->sizeHint().height() + 16 + content->sizeHint().height() + 16 +
                       actions_->sizeHint().height() + 24 + 4;
    const int h = std::min(wanted, std::max(0, height() - 2 * margin));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void MediaDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && blocking_) {
        // Accepting the key stops it here, so neither the overlay nor a parent widget acts on it.
        event->accept();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

void MediaDialog::mouseReleaseEvent(QMouseEvent* event) {
    // A click beside the panel leaves the dialog open.
    event->accept();
}

void MediaDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && blocking_) {
        event->accept();
        return;
    }
    ModalOverlay::mousePressEvent(event);
}

void MediaDialog::relayout() {
    // The content takes its new size before the panel is fitted around it.
    scroll_->widget()->adjustSize();
    layoutPanel();
}
