/*
 * Builds one card's panel, a header row with move and delete buttons above the question and answer
 * editors, and hands each button press to the controller with the card's pointer rather than its
 * number. The position and the busy flag are stored here, and updateMoves derives the buttons'
 * state from both. When a panel is rebuilt, release moves the text controllers and field places
 * into a Record, and the constructor of the next panel takes them over, so undo history outlives
 * the widgets.
 */
#include "ui/editor/card_panel.h"

#include "ui/cards/bold_editing_controller.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/side_editor.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The line between the two sides, one pixel in the middle of three, painted: a style sheet of its
// own would have every panel's divider parse and match one more sheet.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, 1, width(), 1), Theme::scheme().outlineVariant);
    }
};

// The button shows no text, so the tip is also set as the accessible name.
QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(editor_icons::icon(icon, Theme::scheme().onSurface));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// Defined here because the header only forward-declares BoldEditingController, and a unique_ptr
// needs the full type to delete it.
CardPanel::Record::Record() = default;
CardPanel::Record::Record(Record&&) noexcept = default;
CardPanel::Record& CardPanel::Record::operator=(Record&&) noexcept = default;
CardPanel::Record::~Record() = default;

bool CardPanel::Record::empty() const {
    return question == SideEditor::FieldPlace{} && answer == SideEditor::FieldPlace{} && !questionText && !answerText;
}

CardPanel::CardPanel(EditorController& controller, const SkribCard* card, QWidget* parent, Record* kept)
    : QFrame(parent), controller_(controller), card_(card) {
    setObjectName(card->id);
    Theme::makeCard(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto* row = new QHBoxLayout();
    header_ = new QLabel(this);
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(Theme::font(Theme::TextStyle::TitleMedium));
    header_->setObjectName(QStringLiteral("card-header"));
    up_ = iconButton(QStringLiteral("up"), QStringLiteral("Pomakni gore"), this);
    down_ = iconButton(QStringLiteral("down"), QStringLiteral("Pomakni dolje"), this);
    delete_ = iconButton(QStringLiteral("delete"), QStringLiteral("Obriši karticu"), this);
    row->addWidget(header_, 1);
    row->addWidget(up_);
    row->addWidget(down_);
    row->addWidget(delete_);
    column->addLayout(row);

    // The controllers are moved out of the kept record, so afterwards it holds only the places and
    // cannot serve a second panel.
    question_ = new SideEditor(controller, card, false, this, kept ? std::move(kept->questionText) : nullptr);
    column->addWidget(question_);
    column->addWidget(new Divider(this));
    answer_ = new SideEditor(controller, card, true, this, kept ? std::move(kept->answerText) : nullptr);
    column->addWidget(answer_);
    if (kept) {
        question_->restoreFieldPlace(kept->question);
        answer_->restoreFieldPlace(kept->answer);
    }

    connect(up_, &QToolButton::clicked, this, [this] { controller_.moveCard(card_, -1); });
    connect(down_, &QToolButton::clicked, this, [this] { controller_.moveCard(card_, 1); });
    connect(delete_, &QToolButton::clicked, this, [this] { controller_.removeCard(card_); });
}

void CardPanel::setPosition(int index, int count) {
    // The index starts at -1, so the first real position passes this test and sets the header
    // text.
    if (index == index_ && count == count_) return;
    index_ = index;
    count_ = count;
    header_->setText(QStringLiteral("Kartica ") + QString::number(index + 1));
    updateMoves();
}

void CardPanel::updateMoves() {
    // With three cards, index 0 can only go down, index 2 only up, and a single card neither way.
    // Before setPosition the index is -1, which keeps both buttons off.
    up_->setEnabled(!busy_ && index_ > 0);
    down_->setEnabled(!busy_ && index_ >= 0 && index_ < count_ - 1);
    delete_->setEnabled(!busy_);
}

void CardPanel::setBusy(bool busy) {
    // The flag is stored first because updateMoves reads it, also on later calls from setPosition.
    busy_ = busy;
    updateMoves();
    question_->setBusy(busy);
    answer_->setBusy(busy);
}

void CardPanel::refreshSide(bool answer) { side(answer)->refresh(); }

CardPanel::Record CardPanel::release() {
    Record record;
    // The places first: taking a controller takes its text field away.
    record.question = question_->fieldPlace();
    record.answer = answer_->fieldPlace();
    record.questionText = question_->takeText();
    record.answerText = answer_->takeText();
    return record;
}
