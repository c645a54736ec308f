/*
 * Edits one side of a card through widgets that are built once and then kept in step with the
 * card. The buttons, the slider and the text field send each change to the controller, and
 * refresh() reads the side back and updates only what differs from what is shown. The clip's play
 * control and the picture are the exceptions: they are deleted and made again when their data is
 * replaced. For a panel that is let go and rebuilt, fieldPlace() and then takeText() save the
 * field's state, and the next editor gets it through its constructor and restoreFieldPlace().
 */
#include "ui/editor/side_editor.h"

#include "ui/cards/bold_editing_controller.h"
#include "ui/cards/bold_side_field.h"
#include "ui/cards/bounded_image.h"
#include "ui/editor/editor_controller.h"
#include "data/ports/card_audio.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/editor_side_media.h"
#include "ui/media/audio_control.h"
#include "ui/media/media_icons.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Hands back the same button, so that making it and giving it an icon fit in one expression.
QPushButton* withIcon(QPushButton* button, const QIcon& icon) {
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    return button;
}

}  // namespace

// The card is held by pointer and read again on each refresh, so it must outlive this editor. The
// widgets start without the texts and values that depend on the side's content; refresh() at the
// end fills them in.
SideEditor::SideEditor(EditorController& controller, const SkribCard* card, bool answer, QWidget* parent,
                       std::unique_ptr<BoldEditingController> keptText)
    : QWidget(parent), controller_(controller), card_(card), answer_(answer) {
    setObjectName(card->id + (answer ? QStringLiteral("-ANSWER") : QStringLiteral("-QUESTION")) +
                  QStringLiteral("-side"));
    const QColor ink = Theme::scheme().primary;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    record_ = withIcon(Theme::outlinedButton(QStringLiteral("Snimi mikrofonom"), this), media_icons::microphone(ink));
    record_->setObjectName(QStringLiteral("record-audio"));
    column->addWidget(record_, 0, Qt::AlignLeft);

    // The row holds the clip's buttons, and refresh() puts the play control above them at index 0.
    // Hiding the row hides all of it when the side has no clip.
    audioRow_ = new QWidget(this);
    audioColumn_ = new QVBoxLayout(audioRow_);
    audioColumn_->setContentsMargins(0, 0, 0, 0);
    audioColumn_->setSpacing(4);
    auto* audioButtons = new QHBoxLayout();
    editAudio_ = withIcon(Theme::textButton(QStringLiteral("Uredi zvuk"), audioRow_), editor_icons::icon("cut", ink));
    editAudio_->setObjectName(QStringLiteral("edit-audio"));
    removeAudio_ =
        withIcon(Theme::textButton(QStringLiteral("Ukloni zvučni zapis"), audioRow_), editor_icons::icon("close", ink));
    removeAudio_->setObjectName(QStringLiteral("remove-audio"));
    audioButtons->addWidget(editAudio_);
    audioButtons->addWidget(removeAudio_);
    audioButtons->addStretch(1);
    audioColumn_->addLayout(audioButtons);
    column->addWidget(audioRow_);

    pickAudio_ = withIcon(Theme::outlinedButton(QString(), this), editor_icons::icon("audio_file", ink));
    pickAudio_->setObjectName(QStringLiteral("pick-audio"));
    column->addWidget(pickAudio_, 0, Qt::AlignLeft);

    const QString label = this->label();
    const SkribCard* const target = card_;
    auto onChanged = [this, target](const QString& text, const BoldRanges& ranges) {
        controller_.setSideText(target, answer_, text, ranges);
    };
    // A kept controller brings its undo history along and is moved into the field, so keptText is
    // empty afterwards.
    field_ = keptText ? new BoldSideField(std::move(keptText), side(), label, true, std::move(onChanged), this)
                      : new BoldSideField(side(), label, true, std::move(onChanged), this);
    // The slider's object name is built from this property below, so it has to be set first.
    field_->setProperty("key", card->id + (answer ? QStringLiteral("-ANSWER") : QStringLiteral("-QUESTION")));
    column->addWidget(field_);

    fontLabel_ = new QLabel(this);
    fontLabel_->setTextFormat(Qt::PlainText);
    fontLabel_->setObjectName(QStringLiteral("side-font-label"));
    column->addWidget(fontLabel_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(field_->property("key").toString() + QStringLiteral("-font-size"));
    slider_->setRange(int(EditorController::minFontSize), int(EditorController::maxFontSize));
    slider_->setAccessibleName(label + QStringLiteral(" · veličina slova"));
    column->addWidget(slider_);
    defaultFont_ = Theme::textButton(QStringLiteral("Zadana veličina slova"), this);
    defaultFont_->setObjectName(QStringLiteral("side-default-font"));
    column->addWidget(defaultFont_, 0, Qt::AlignLeft);

    pictureBox_ = new QWidget(this);
    pictureColumn_ = new QVBoxLayout(pictureBox_);
    pictureColumn_->setContentsMargins(0, 0, 0, 0);
    pictureColumn_->setSpacing(4);
    removeImage_ =
        withIcon(Theme::textButton(QStringLiteral("Ukloni sliku"), pictureBox_), editor_icons::icon("close", ink));
    removeImage_->setObjectName(QStringLiteral("remove-image"));
    pictureColumn_->addWidget(removeImage_, 0, Qt::AlignLeft);
    column->addWidget(pictureBox_);

    pickImage_ = withIcon(Theme::outlinedButton(QString(), this), editor_icons::icon("add_photo", ink));
    pickImage_->setObjectName(QStringLiteral("pick-image"));
    column->addWidget(pickImage_, 0, Qt::AlignLeft);

    // These handlers change no widget themselves. They pass the card and the side to the
    // controller, and the view follows at the next refresh().
    connect(record_, &QPushButton::clicked, this, [this, target] { controller_.sideMedia().record(target, answer_); });
    connect(editAudio_, &QPushButton::clicked, this,
            [this, target] { controller_.sideMedia().editAudio(target, answer_); });
    connect(removeAudio_, &QPushButton::clicked, this,
            [this, target] { controller_.removeSideAudio(target, answer_); });
    connect(pickAudio_, &QPushButton::clicked, this,
            [this, target] { controller_.sideMedia().pickAudio(target, answer_); });
    connect(removeImage_, &QPushButton::clicked, this,
            [this, target] { controller_.removeSideImage(target, answer_); });
    connect(pickImage_, &QPushButton::clicked, this,
            [this, target] { controller_.sideMedia().pickImage(target, answer_); });
    // Sends no size instead of a number, so the side is left without a font size of its own.
    connect(defaultFont_, &QPushButton::clicked, this,
            [this, target] { controller_.setSideFontSize(target, answer_, std::nullopt); });
    // refresh() moves the slider too, which also emits valueChanged. Without the flag, a size of
    // 17.6 shown as 18 would be written back to the card as if the user had chosen it.
    connect(slider_, &QSlider::valueChanged, this, [this, target](int value) {
        if (!refreshing_) controller_.setSideFontSize(target, answer_, double(value));
    });
    // Comes last because it touches nearly every widget made above.
    refresh();
}

QString SideEditor::label() const { return answer_ ? QStringLiteral("ODGOVOR") : QStringLiteral("PITANJE"); }

// Can be called at any time and as often as needed: each part compares the side with what is shown
// and leaves equal parts alone. refreshing_ stays set for the whole run, so the slider's signal is
// ignored.
void SideEditor::refresh() {
    refreshing_ = true;
    const CardSide& s = side();
    const QString label = this->label();

    // A new clip gets a new play control; the same buffer keeps its control (and its playback).
    const bool hasAudio = !s.audio.isNull();
    if (audio_ && (!hasAudio || !audio_->bytes().sameBuffer(s.audio))) {
        delete audio_;
        audio_ = nullptr;
    }
    // A replaced clip was deleted just above, so it gets a new control here. An unchanged buffer
    // takes the other branch, which passes the clip again so that a changed audio type still
    // reaches the control.
    if (hasAudio && !audio_) {
        audio_ = new AudioControl(s.audio, s.audioType.value_or(QString()), label, audioRow_);
        audioColumn_->insertWidget(0, audio_);
    } else if (audio_) {
        audio_->setClip(s.audio, s.audioType.value_or(QString()));
    }
    audioRow_->setVisible(hasAudio);
    pickAudio_->setText(hasAudio ? QStringLiteral("Promijeni zvučni zapis")
                                 : QStringLiteral("Dodaj zvučni zapis (neobvezno)"));

    const double size = EditorController::effectiveSize(s);
    // shownSize_ starts at -1, so the first run sets everything. The field gets the exact size,
    // while the label and the slider show it rounded: 17.5 appears as 18.
    if (size != shownSize_) {
        shownSize_ = size;
        field_->setTextSize(size);
        fontLabel_->setText(label + QStringLiteral(" · veličina slova: ") + QString::number(std::lround(size)));
        slider_->setValue(int(std::lround(size)));
        slider_->setToolTip(QString::number(std::lround(size)));
    }

    const bool hasImage = !s.image.isNull();
    // Pictures are compared by identity, not by content. The stored identity counts only while
    // picture_ exists, so it need not be cleared when the picture goes.
    if (picture_ && (!hasImage || s.image.identity() != pictureIdentity_)) {
        delete picture_;
        picture_ = nullptr;
    }
    if (hasImage && !picture_) {
        BoundedImageOptions options;
        options.cacheWidth = 900;
        options.height = 180;
        options.semanticLabel = label + QStringLiteral(" — slika");
        // Stands in for a picture that cannot be shown and tells the user to remove it; the remove
        // button stays visible because the side still has image data.
        options.errorBuilder = [](QWidget* parent) {
            auto* error = new QLabel(QStringLiteral("Neispravna slika; ukloni je i odaberi drugu."), parent);
            error->setTextFormat(Qt::PlainText);
            error->setWordWrap(true);
            error->setObjectName(QStringLiteral("side-image-error"));
            return error;
        };
        picture_ = new BoundedImage(s.image, ImageFit::contain, options, pictureBox_);
        pictureIdentity_ = s.image.identity();
        pictureColumn_->insertWidget(0, picture_);
    }
    pictureBox_->setVisible(hasImage);
    pickImage_->setText(hasImage ? QStringLiteral("Promijeni sliku") : QStringLiteral("Dodaj sliku (neobvezno)"));
    refreshing_ = false;
}

void SideEditor::setBusy(bool busy) {
    busy_ = busy;
    // The focus is parked before the controls are disabled, because Qt takes the focus away from a
    // disabled widget. It is released only after they are enabled again, since a disabled widget
    // cannot accept it.
    if (busy) focusParking_.park(this);
    for (QWidget* w : std::initializer_list<QWidget*>{record_, editAudio_, removeAudio_, pickAudio_, slider_,
                                                      defaultFont_, removeImage_, pickImage_})
        w->setEnabled(!busy);
    field_->setFieldEnabled(!busy);
    if (!busy) focusParking_.release(this);
}

// Anchor and position are kept apart so that the selection's direction survives: one dragged
// backwards from 12 to 5 has anchor 12 and position 5. Without an editor all three values are
// zero.
SideEditor::FieldPlace SideEditor::fieldPlace() const {
    const QPlainTextEdit* editor = field_->editor();
    if (!editor) return {};
    const QTextCursor cursor = editor->textCursor();
    return {cursor.anchor(), cursor.position(), editor->verticalScrollBar()->value()};
}

void SideEditor::restoreFieldPlace(const FieldPlace& place) {
    QPlainTextEdit* editor = field_->editor();
    if (!editor) return;
    QTextCursor cursor = editor->textCursor();
    // The text is the side's, as it was when the place was taken: the offsets still fit, and are
    // held inside it all the same.
    const int end = cursor.document()->characterCount() - 1;
    // The first call moves both ends of the cursor, the second only the position, which makes the
    // selection again.
    cursor.setPosition(std::clamp(place.anchor, 0, end));
    cursor.setPosition(std::clamp(place.position, 0, end), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    // Set after the cursor, because setting a cursor may scroll the view to it.
    editor->verticalScrollBar()->setValue(place.scroll);
}

// Redo counts as well as undo: after every edit has been undone, only redo is left, and it is
// still worth keeping. A field without a controller gives null, so a call after the text was given
// away is harmless.
std::unique_ptr<BoldEditingController> SideEditor::takeText() {
    const QTextDocument* document = field_->controller() ? field_->controller()->document() : nullptr;
    if (!document || !(document->isUndoAvailable() || document->isRedoAvailable())) return nullptr;
    return field_->takeController();
}

// The active clip is shared by the whole application and known by its id, so this side plays only
// when that id is its own control's. A side without a control gives false.
bool SideEditor::playing() const {
    const std::optional<QString>& active = CardAudio::active().value();
    return audio_ && active && *active == audio_->id();
}
