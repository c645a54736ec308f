/*
 * Builds the frame shared by the library's dialogs, a card with a title, a content column and a
 * row of buttons, and works out where it sits in the overlay. Subclasses fill the column and the
 * row, and a layout change inside the card leads to a new fit.
 */
#include "ui/library/library_dialog.h"

#include "ui/shell/elided_text.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

LibraryDialog::LibraryDialog(QWidget* context, const QString& title, int width) : ModalOverlay(context), width_(width) {
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("library-dialog-panel"));
    card_->setAttribute(Qt::WA_StyledBackground, true);
    card_->setStyleSheet(QStringLiteral("#library-dialog-panel { background: white; border-radius: 28px; }"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    title_ = new ElidedText(title, Theme::font(Theme::TextStyle::HeadlineSmall), kTitleLines, card_);
    title_->setObjectName(QStringLiteral("dialog-title"));
    column->addWidget(title_);
    content_ = new QVBoxLayout();
    content_->setSpacing(10);
    // The stretch gives spare height to the content, which keeps the buttons at the bottom edge.
    column->addLayout(content_, 1);
    actions_ = new FlowLayout(nullptr, 8, 8);
    actions_->setLineAlignment(Qt::AlignRight);
    column->addLayout(actions_);
    setPanel(card_);
    // Qt sends the layout request to the card, not to this overlay, so the overlay has to watch
    // for it.
    card_->installEventFilter(this);
}

bool LibraryDialog::eventFilter(QObject* watched, QEvent* event) {
    // What the card holds changed its height (a section opened, a line appeared): the card is
    // fitted to the window again.
    if (watched == card_ && event->type() == QEvent::LayoutRequest) layoutPanel();
    return ModalOverlay::eventFilter(watched, event);
}

QString LibraryDialog::title() const { return title_->text(); }

// Buttons line up in the order they are added, so a subclass that calls this first gets cancel in
// front.
QPushButton* LibraryDialog::addCancel(const QString& text) {
    QPushButton* cancel = Theme::textButton(text, card_);
    cancel->setObjectName(QStringLiteral("dialog-cancel"));
    actions_->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    return cancel;
}

// Width comes first because wrapped text makes the height depend on it. In a 400 by 300 window, a
// 480 wide dialog becomes 352 wide and at most 252 high, leaving 24 at each side; below 48 the
// size stops at 0 instead of going negative.
QRect LibraryDialog::panelGeometry() const {
    const int margin = 24;
    const int w = std::min(width_, std::max(0, width() - 2 * margin));
    QWidget* p = panel();
    int h = p->hasHeightForWidth() ? p->heightForWidth(w) : p->sizeHint().height();
    h = std::min(h, std::max(0, height() - 2 * margin));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}
