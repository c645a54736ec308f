/*
 * Shows and edits the deck's own fields: text fields, the category choice and the cover. Each edit
 * goes straight to the controller or its categories and cover helpers, and this widget holds no
 * copy of the deck. In the other direction, refreshCategories and refreshCover redraw their parts
 * from the controller's present state and must be called when that state changes. The busy flag is
 * remembered so that a category refresh can apply it again.
 */
#include "ui/editor/deck_details_section.h"

#include "ui/editor/editor_categories.h"
#include "ui/editor/editor_cover.h"
#include "ui/cards/bounded_image.h"
#include "ui/editor/editor_icons.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Counted in QChar units, so a character outside the basic plane, such as an emoji, takes two.
constexpr int kDescriptionLimit = 10'000;

// The field's text as typed: no-break spaces and line separators kept.
QString rawText(const QPlainTextEdit* edit) {
    // toPlainText would turn those characters into ordinary spaces and newlines. In the raw text a
    // paragraph ends in U+2029, so that alone becomes a newline.
    QString raw = edit->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

}  // namespace

DeckDetailsSection::DeckDetailsSection(EditorController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("deck-details"));
    using Field = EditorController::Field;
    const QColor ink = Theme::scheme().primary;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    addLine(column, QStringLiteral("Naslov"), Field::title, 200);
    column->addWidget(plainLabel(QStringLiteral("Opis"), this, Theme::TextStyle::BodySmall));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("field-description"));
    description_->setAccessibleName(QStringLiteral("Opis"));
    description_->setTabChangesFocus(true);  // Tab moves on, as in the one-line fields
    // Filled before textChanged is connected, so loading the stored text cannot count as an edit,
    // even if the document normalises it.
    description_->setPlainText(controller.field(Field::description));
    description_->document()->clearUndoRedoStacks();
    // Room for three lines of text, with the frame and the document margin counted above and
    // below, and 4 pixels to spare. With a line spacing of 16, a frame of 1 and a margin of 4 that
    // gives 48 + 2 + 8 + 4 = 62.
    description_->setFixedHeight(3 * description_->fontMetrics().lineSpacing() + 2 * description_->frameWidth() +
                                 2 * int(std::ceil(description_->document()->documentMargin())) + 4);
    column->addWidget(description_);
    connect(description_, &QPlainTextEdit::textChanged, this, &DeckDetailsSection::descriptionEdited);
    addLine(column, QStringLiteral("Predmet / kategorija"), Field::category, 200);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Organizacija skupa"), this, Theme::TextStyle::TitleMedium));
    column->addWidget(plainLabel(QStringLiteral("Odaberi područje, temu ili podtemu za ovaj skup. Sve kartice koje "
                                                "uređuješ pripadaju ovom skupu."),
                                 this, Theme::TextStyle::BodySmall));
    loading_ = new QProgressBar(this);
    loading_->setObjectName(QStringLiteral("editor-category-loading"));
    // An equal minimum and maximum make the bar a busy indicator without a percentage.
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    loading_->setFixedHeight(4);
    column->addWidget(loading_);
    auto* choiceLabel = plainLabel(QStringLiteral("Područje / tema / podtema"), this, Theme::TextStyle::BodySmall);
    column->addWidget(choiceLabel);
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("editor-category"));
    category_->setAccessibleName(QStringLiteral("Područje / tema / podtema"));
    // The width follows the minimum length set below instead of the longest item, so a long
    // category name does not widen the page.
    category_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    category_->setMinimumContentsLength(10);
    column->addWidget(category_);
    // activated comes only from a choice by the user, so filling the box or setting its index in
    // refreshCategories never calls select.
    connect(category_, &QComboBox::activated, this,
            [this](int index) { controller_.categories().select(category_->itemData(index).toString()); });
    // Button rows wrap onto further lines in a narrow window.
    auto* createRow = new FlowLayout(nullptr, 8, 8);
    // The order is the level passed to create: 0 an area, 1 a topic, 2 a subtopic.
    const QString createLabels[3] = {QStringLiteral("Novo područje"), QStringLiteral("Nova tema"),
                                     QStringLiteral("Nova podtema")};
    for (int level = 0; level < 3; ++level) {
        create_[level] = Theme::outlinedButton(createLabels[level], this);
        create_[level]->setIcon(editor_icons::icon(QStringLiteral("new_folder"), ink));
        create_[level]->setObjectName(QStringLiteral("create-category-%1").arg(level));
        createRow->addWidget(create_[level]);
        connect(create_[level], &QPushButton::clicked, this, [this, level] { controller_.categories().create(level); });
    }
    column->addLayout(createRow);
    column->addSpacing(8);

    addLine(column, QStringLiteral("Autor"), Field::author, 200);
    addLine(column, QStringLiteral("Jezik sadržaja (npr. hr, en)"), Field::language, 40);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Naslovna slika"), this, Theme::TextStyle::TitleMedium));
    column->addWidget(
        plainLabel(QStringLiteral("Odaberi naslovnu sliku skupa. Slika se ugrađuje u .skribbet dokument."), this,
                   Theme::TextStyle::BodySmall));
    // The cover widget is deleted and made again as the picture changes; this box holds its place
    // in the column.
    coverBox_ = new QWidget(this);
    coverColumn_ = new QVBoxLayout(coverBox_);
    coverColumn_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(coverBox_);
    auto* coverRow = new FlowLayout(nullptr, 8, 8);
    fromFile_ = Theme::outlinedButton(QStringLiteral("S računala"), this);
    fromFile_->setIcon(editor_icons::icon(QStringLiteral("image"), ink));
    fromFile_->setObjectName(QStringLiteral("cover-from-file"));
    fromCard_ = Theme::outlinedButton(QStringLiteral("Iz kartice"), this);
    fromCard_->setIcon(editor_icons::icon(QStringLiteral("library"), ink));
    fromCard_->setObjectName(QStringLiteral("cover-from-card"));
    fromWeb_ = Theme::outlinedButton(QStringLiteral("S weba"), this);
    fromWeb_->setIcon(editor_icons::icon(QStringLiteral("globe"), ink));
    fromWeb_->setObjectName(QStringLiteral("cover-from-web"));
    removeCover_ = Theme::textButton(QStringLiteral("Ukloni naslovnu sliku"), this);
    removeCover_->setIcon(editor_icons::icon(QStringLiteral("close"), ink));
    removeCover_->setObjectName(QStringLiteral("cover-remove"));
    for (QPushButton* b : {fromFile_, fromCard_, fromWeb_, removeCover_}) coverRow->addWidget(b);
    column->addLayout(coverRow);
    connect(fromFile_, &QPushButton::clicked, this, [this] { controller_.cover().pickFromFile(); });
    connect(fromCard_, &QPushButton::clicked, this, [this] { controller_.cover().pickFromCard(); });
    connect(fromWeb_, &QPushButton::clicked, this, [this] { controller_.cover().pickFromWeb(); });
    connect(removeCover_, &QPushButton::clicked, this, [this] { controller_.cover().remove(); });

    // Last, because refreshCategories ends in setBusy, which touches the line fields, the create
    // buttons and the cover buttons made above.
    refreshCategories();
    refreshCover();
}

QLineEdit* DeckDetailsSection::addLine(QVBoxLayout* column, const QString& label, EditorController::Field field,
                                       int limit) {
    column->addWidget(plainLabel(label, this, Theme::TextStyle::BodySmall));
    auto* edit = new QLineEdit(this);
    edit->setAccessibleName(label);
    // Set before the text, so a stored value longer than the limit is shown cut. The deck keeps
    // its full value until the user types in the field.
    edit->setMaxLength(limit);
    edit->setText(controller_.field(field));
    column->addWidget(edit);
    lines_.insert(field, edit);
    // textEdited is not emitted by setText, so only the user's typing reaches the controller and
    // marks the deck changed.
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { controller_.setField(field, text); });
    // Indexed by the field's enum value, so the order must follow the Field enum. The description
    // keeps its slot although its box is not made here.
    static const char* const names[] = {"field-title", "field-description", "field-category", "field-author",
                                        "field-language"};
    edit->setObjectName(QString::fromLatin1(names[int(field)]));
    return edit;
}

void DeckDetailsSection::descriptionEdited() {
    QString now = rawText(description_);
    if (now.size() > kDescriptionLimit) {
        // Input beyond the limit is refused: the excess just typed or pasted before the cursor goes.
        QTextCursor cursor = description_->textCursor();
        // If pasting 50 characters brings the text to 10,020 with the cursor at 300, the excess is
        // 20 and the characters from 280 to 300 are removed. The rest of the paste stays.
        const int excess = int(now.size() - kDescriptionLimit);
        int end = cursor.position();
        int start = std::max(0, end - excess);
        // A start between the two halves of a surrogate pair moves back by one, so the whole
        // character goes rather than leaving half of it behind.
        if (start > 0 && now[start].isLowSurrogate() && now[start - 1].isHighSurrogate()) --start;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // Without the block, each correction below would emit textChanged and enter this method
        // again.
        const QSignalBlocker block(description_);
        cursor.removeSelectedText();
        now = rawText(description_);
        // Still too long when fewer characters stand before the cursor than must go, as with the
        // cursor at 5 and an excess of 20. Then the end of the text is cut instead.
        if (now.size() > kDescriptionLimit) {
            description_->setPlainText(now.left(kDescriptionLimit));
            now = rawText(description_);
        }
    }
    // An unchanged text is not passed on, because setField marks the deck changed whatever the
    // value.
    if (now != controller_.field(EditorController::Field::description))
        controller_.setField(EditorController::Field::description, now);
}

void DeckDetailsSection::refreshCategories() {
    // Clearing and refilling moves the current index several times; none of those steps is to be
    // seen as a change of choice.
    const QSignalBlocker block(category_);
    category_->clear();
    category_->addItem(QStringLiteral("Nerazvrstano"), EditorCategories::unfiled);
    // Two spaces per level show the tree in a flat list: an entry at depth 2 is indented by four.
    // The id travels as item data, so the indented text is never read back.
    for (const FlatCategory& entry : controller_.categories().organization().flattened())
        category_->addItem(QString(2 * entry.depth, QLatin1Char(' ')) + entry.category.name(), entry.category.id());
    // findData gives -1 for an id that is not in the list, which falls back to index 0, the
    // unfiled entry.
    category_->setCurrentIndex(std::max(0, category_->findData(controller_.categories().selectedId())));
    const bool loading = controller_.categories().isLoading();
    loading_->setVisible(loading);
    category_->setVisible(!loading);
    // The create buttons also depend on whether the tree is loading, so their state is worked out
    // again with the remembered busy flag.
    setBusy(busy_);
}

void DeckDetailsSection::refreshCover() {
    const SharedBytes& thumbnail = controller_.deck().thumbnail;
    // Buffers are compared by identity, not content. The same buffer keeps its widget and avoids
    // decoding again, while a new or missing one removes it.
    if (cover_ && (thumbnail.isNull() || thumbnail.identity() != coverIdentity_)) {
        delete cover_;
        cover_ = nullptr;
    }
    if (!thumbnail.isNull() && !cover_) {
        BoundedImageOptions options;
        options.cacheWidth = 660;
        options.width = 220;
        options.height = 140;
        options.semanticLabel = QStringLiteral("Naslovna slika skupa");
        options.cornerRadius = 22;
        options.errorBuilder = [](QWidget* parent) {
            auto* error = new QLabel(QStringLiteral("Sliku nije moguće prikazati."), parent);
            error->setTextFormat(Qt::PlainText);
            error->setAlignment(Qt::AlignCenter);
            error->setObjectName(QStringLiteral("cover-error"));
            return error;
        };
        cover_ = new BoundedImage(thumbnail, ImageFit::cover, options, coverBox_);
        cover_->setObjectName(QStringLiteral("cover-image"));
        cover_->setFixedSize(220, 140);
        // Kept to recognise this buffer at the next refresh; it is only compared, never read
        // through.
        coverIdentity_ = thumbnail.identity();
        coverColumn_->addWidget(cover_, 0, Qt::AlignLeft);
    }
    coverBox_->setVisible(!thumbnail.isNull());
    removeCover_->setVisible(!thumbnail.isNull());
}

void DeckDetailsSection::setBusy(bool busy) {
    busy_ = busy;
    // A focus widget that is disabled hands its focus to the next one, and the scrolling page then
    // scrolls that one into view, far down in the card list. The focus waits on the section instead
    // and goes back to the control the user was on.
    if (busy) focusParking_.park(this);
    for (QLineEdit* edit : std::as_const(lines_)) edit->setEnabled(!busy);
    description_->setEnabled(!busy);
    category_->setEnabled(!busy);
    // A new category needs the tree to hang in, so these stay off while it loads even when the
    // editor is not busy.
    for (QPushButton* b : create_) b->setEnabled(!busy && !controller_.categories().isLoading());
    for (QPushButton* b : {fromFile_, fromCard_, fromWeb_, removeCover_}) b->setEnabled(!busy);
    // After the controls are enabled again, since a disabled widget cannot take the focus back.
    if (!busy) focusParking_.release(this);
}
