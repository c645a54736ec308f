/*
 * Shows one draft as an editable card and sends the user's changes to the controller under the
 * draft's id. The constructor builds empty controls and connects them; refresh() then fills them
 * from the draft, and can be called again after each change. Values written by refresh() are set
 * with signals blocked where they would otherwise come back to the controller as edits. Costly or
 * stateful parts, such as the picture, the image choices and the text under the cursor, are
 * replaced only when their content differs. A small helper object keeps the two text fields a
 * whole number of lines high.
 */
#include "ui/ai/ai_draft_card.h"

#include "ui/ai/ai_cards_controller.h"
#include "ui/cards/bounded_image.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"
#include "ui/shell/wheel_passthrough.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Keeps a field exactly `lines` whole lines high: the style's border and padding are known only
// once the field has laid out its viewport, so the height follows the viewport's.
class DraftFieldLines : public QObject {
public:
    // Parented to the field, so it needs no other owner and goes when the field goes. It watches
    // the viewport, because that is resized once the style has claimed its border and padding.
    DraftFieldLines(QPlainTextEdit* field, int lines) : QObject(field), field_(field), lines_(lines) {
        field->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) fit();
        // Returning false lets the viewport still handle its own resize.
        return false;
    }

private:
    // The difference between field and viewport height is what the style takes. With 3 lines of 17
    // pixels and a margin of 4, the text needs 51 + 8 = 59. A field of 77 with a viewport of 75
    // has 2 pixels of frame, so it is set to 61. That resizes the viewport to 59, the next pass
    // also arrives at 61, and the adjusting ends.
    void fit() {
        const int chrome = field_->height() - field_->viewport()->height();
        const int text =
            lines_ * field_->fontMetrics().lineSpacing() + 2 * int(std::ceil(field_->document()->documentMargin()));
        if (field_->height() != text + chrome) field_->setFixedHeight(text + chrome);
    }

    QPlainTextEdit* field_;
    int lines_;
};

QPlainTextEdit* textField(const QString& placeholder, int lines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setPlaceholderText(placeholder);
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
    // leave the field.
    field->setTabChangesFocus(true);
    // A first guess for the style's border and padding; corrected once the field is laid out.
    field->setFixedHeight(lines * QFontMetrics(field->font()).lineSpacing() + 26);
    new DraftFieldLines(field, lines);
    passWheelAtEnd(field);
    return field;
}

// Outside text in a tooltip: forced to rich text and escaped, so nothing in it is read as markup.
QString plainToolTip(const QString& text) {
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace

// The controller is kept by reference and must outlive the card. The controls stay without content
// until the first refresh().
AiDraftCard::AiDraftCard(AiCardsController& controller, const QString& draftId, QWidget* parent)
    : QFrame(parent), controller_(controller), draftId_(draftId) {
    setObjectName(QStringLiteral("ai-draft-card"));
    Theme::makeCard(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    approved_ = new QCheckBox(this);
    approved_->setObjectName(QStringLiteral("ai-draft-approved"));
    title_ = plainLabel(QString(), this, Theme::TextStyle::TitleMedium);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(false);
    sourceIcon_ = new QLabel(this);
    sourceIcon_->setObjectName(QStringLiteral("ai-draft-source"));
    sourceIcon_->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(18, 18));
    delete_ = new QToolButton(this);
    delete_->setObjectName(QStringLiteral("ai-draft-delete"));
    delete_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    delete_->setToolTip(QStringLiteral("Obriši nacrt"));
    delete_->setAutoRaise(true);
    header->addWidget(approved_);
    header->addWidget(title_);
    header->addWidget(sourceIcon_);
    header->addStretch(1);
    header->addWidget(delete_);
    column->addLayout(header);

    // One container for the importance, the toggle and the quotation, so a draft without evidence
    // hides them together. The quotation starts hidden to match the unchecked toggle.
    evidenceBox_ = new QWidget(this);
    auto* evidenceColumn = new QVBoxLayout(evidenceBox_);
    evidenceColumn->setContentsMargins(0, 0, 0, 0);
    evidenceColumn->setSpacing(4);
    importance_ = plainLabel(QString(), evidenceBox_, Theme::TextStyle::LabelMedium);
    importance_->setObjectName(QStringLiteral("ai-draft-importance"));
    evidenceToggle_ = Theme::textButton(QStringLiteral("Provjeri izvorni citat"), evidenceBox_);
    evidenceToggle_->setObjectName(QStringLiteral("ai-draft-evidence-toggle"));
    evidenceToggle_->setCheckable(true);
    evidence_ = plainLabel(QString(), evidenceBox_, Theme::TextStyle::BodyMedium);
    evidence_->setObjectName(QStringLiteral("ai-draft-evidence"));
    evidence_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    evidence_->setVisible(false);
    evidenceColumn->addWidget(importance_);
    evidenceColumn->addWidget(evidenceToggle_, 0, Qt::AlignLeft);
    evidenceColumn->addWidget(evidence_);
    column->addWidget(evidenceBox_);

    pictureBox_ = new QWidget(this);
    pictureBox_->setObjectName(QStringLiteral("ai-draft-picture"));
    auto* pictureLayout = new QVBoxLayout(pictureBox_);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureBox_->setVisible(false);
    column->addWidget(pictureBox_);

    chooser_ = new QWidget(this);
    chooser_->setObjectName(QStringLiteral("ai-draft-chooser"));
    auto* chooserColumn = new QVBoxLayout(chooser_);
    chooserColumn->setContentsMargins(0, 0, 0, 0);
    chooserColumn->addWidget(plainLabel(QStringLiteral("Slika na kartici"), chooser_, Theme::TextStyle::TitleSmall));
    chipRow_ = new QWidget(chooser_);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    chooserColumn->addWidget(chipRow_);
    chooser_->setVisible(false);
    column->addWidget(chooser_);

    column->addWidget(plainLabel(QStringLiteral("Pitanje"), this, Theme::TextStyle::LabelLarge));
    question_ = textField(QStringLiteral("Pitanje"), 3, this);
    question_->setObjectName(QStringLiteral("ai-draft-question"));
    column->addWidget(question_);
    column->addWidget(plainLabel(QStringLiteral("Odgovor"), this, Theme::TextStyle::LabelLarge));
    answer_ = textField(QStringLiteral("Odgovor"), 5, this);
    answer_->setObjectName(QStringLiteral("ai-draft-answer"));
    column->addWidget(answer_);

    // toggled and textChanged are also emitted when code sets the value, unlike clicked. This is
    // why refresh() blocks the signals of these controls before it writes to them.
    connect(approved_, &QCheckBox::toggled, this, [this](bool on) { controller_.setApproved(draftId_, on); });
    connect(delete_, &QToolButton::clicked, this, [this] { controller_.removeDraft(draftId_); });
    connect(evidenceToggle_, &QPushButton::toggled, evidence_, &QWidget::setVisible);
    connect(question_, &QPlainTextEdit::textChanged, this,
            [this] { controller_.setQuestion(draftId_, question_->toPlainText()); });
    connect(answer_, &QPlainTextEdit::textChanged, this,
            [this] { controller_.setAnswer(draftId_, answer_->toPlainText()); });
}

// An absent importance equals none of the three strings, so it gets the same general label as an
// unknown one.
QString AiDraftCard::importanceLabel(const std::optional<QString>& importance) {
    if (importance == u"core") return QStringLiteral("Temeljno znanje");
    if (importance == u"important") return QStringLiteral("Važan odnos");
    if (importance == u"detail") return QStringLiteral("Dopunska pojedinost");
    return QStringLiteral("Izvorni citat");
}

// index counts from 0 while the title counts from 1, so index 0 reads "Kartica 1". source may be
// null; the draft is then shown without image choices.
void AiDraftCard::refresh(const AiCardDraft& draft, qsizetype index, const AiSourcePage* source, bool busy) {
    {
        const QSignalBlocker block(approved_);
        approved_->setChecked(draft.approved);
    }
    approved_->setEnabled(!busy);
    title_->setText(QStringLiteral("Kartica ") + QString::number(index + 1));
    sourceIcon_->setToolTip(plainToolTip(QStringLiteral("Izvor: ") + draft.sourceLabel));
    delete_->setEnabled(!busy);

    evidenceBox_->setVisible(draft.evidence.has_value());
    importance_->setText(importanceLabel(draft.importance));
    evidence_->setText(draft.evidence.value_or(QString()));

    const auto picture = draft.resolvedImage(source);
    const SharedBytes bytes = picture ? picture->bytes : SharedBytes();
    // The picture is rebuilt when the bytes lie in another buffer, or when having bytes and having
    // a widget do not agree. A refresh caused by typing thus keeps the existing widget. Null bytes
    // just remove the old picture, and deleting a null picture_ does nothing.
    if (!bytes.sameBuffer(pictureBytes_) || bytes.isNull() != (picture_ == nullptr)) {
        delete picture_;
        picture_ = nullptr;
        pictureBytes_ = bytes;
        if (!bytes.isNull()) {
            BoundedImageOptions options;
            options.height = 180;
            options.semanticLabel = QStringLiteral("Slika na kartici");
            picture_ = new BoundedImage(bytes, ImageFit::contain, options, pictureBox_);
            picture_->setFixedHeight(180);
            pictureBox_->layout()->addWidget(picture_);
        }
    }
    pictureBox_->setVisible(picture_ != nullptr);

    // A choice is offered when the draft carries no image of its own and the source has a page
    // image or at least one candidate.
    const bool chooser =
        draft.image.isNull() && source && (!source->image.isNull() || !source->imageCandidates.isEmpty());
    rebuildChooser(chooser ? source : nullptr, chooser);
    // No button group ties the chips together. That a single one is checked comes from this loop,
    // which compares each chip's stored value with the draft's choice.
    for (QPushButton* chip : std::as_const(chips_)) {
        const QSignalBlocker block(chip);
        chip->setChecked(chip->property("choice").toLongLong() == draft.imageChoice);
        chip->setEnabled(!busy);
    }

    for (const auto& [field, text] : {std::pair{question_, draft.question}, std::pair{answer_, draft.answer}}) {
        // Only a text that differs is put in: putting it in again would lose the cursor.
        if (field->toPlainText() != text) {
            // Without the block, setPlainText() would emit textChanged and report the text to the
            // controller as the user's edit.
            const QSignalBlocker block(field);
            field->setPlainText(text);
        }
        field->setReadOnly(busy);
        field->setEnabled(!busy);
    }
}

// source may be null only when show is false, since it is read as soon as show is true. The chips
// are keyed by the source's id: the same id keeps them, and hiding the chooser sets the id to
// empty and removes them.
void AiDraftCard::rebuildChooser(const AiSourcePage* source, bool show) {
    chooser_->setVisible(show);
    const QString id = show ? source->id : QString();
    if (id == chooserSourceId_) return;
    chooserSourceId_ = id;
    // Deleting a chip also takes it out of the row's layout. The stretch at the end is not a
    // widget and stays.
    qDeleteAll(chips_);
    chips_.clear();
    if (!show) return;
    auto* row = static_cast<QHBoxLayout*>(chipRow_->layout());
    const auto addChip = [&](qint64 value, const QString& label, const SharedBytes& thumbnail) {
        auto* chip = new QPushButton(chipRow_);
        chip->setObjectName(QStringLiteral("ai-draft-choice"));
        chip->setProperty("choice", value);
        chip->setProperty("label", label);
        chip->setCheckable(true);
        // The button has no text of its own, as the caption is a child label, so assistive
        // technology needs the name set here.
        chip->setAccessibleName(label);
        auto* inner = new QVBoxLayout(chip);
        inner->setContentsMargins(6, 6, 6, 6);
        inner->setSpacing(4);
        if (!thumbnail.isNull()) {
            BoundedImageOptions options;
            options.width = 118;
            options.height = 76;
            options.cacheWidth = 400;
            options.excludeFromSemantics = true;
            auto* image = new BoundedImage(thumbnail, ImageFit::cover, options, chip);
            image->setFixedSize(118, 76);
            // The picture and the caption let mouse events through, so a click on them reaches the
            // button beneath.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(image, 0, Qt::AlignHCenter);
        }
        auto* text = new QLabel(label, chip);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(text);
        // A push button works out its size from its own text and icon and ignores a layout placed
        // inside it. The minimum size makes room for the picture and caption.
        chip->setMinimumSize(inner->sizeHint());
        // Captures the value and not the source, because the chip can outlive the source pointer
        // of this call.
        connect(chip, &QPushButton::clicked, this, [this, value] { controller_.setImageChoice(draftId_, value); });
        // Inserting at the current chip count keeps the order and stays ahead of a stretch left
        // from an earlier build.
        row->insertWidget(int(chips_.size()), chip);
        chips_.append(chip);
    };
    // The values are -1 for no picture, 0 for the whole page and k + 1 for candidate k. A page
    // image with two candidates gives -1, 0, 1, 2; without the page image 0 is left out and the
    // candidates still start at 1.
    addChip(-1, QStringLiteral("Bez slike"), SharedBytes());
    if (!source->image.isNull()) addChip(0, QStringLiteral("Cijela stranica"), source->image);
    for (qsizetype k = 0; k < source->imageCandidates.size(); ++k)
        addChip(k + 1, QStringLiteral("Prijedlog ") + QString::number(k + 1), source->imageCandidates[k]);
    // Adds the stretch once. After a first build of 3 chips the row counts 3, so it is added. A
    // later build of 2 chips counts 3 with the old stretch, and nothing is added.
    if (row->count() == chips_.size()) row->addStretch(1);
}
