/*
 * Builds the review column once and afterwards only brings it in line with the controller's
 * project. User input goes straight to the controller (title, category, approvals, saves), and
 * refresh() reads the project, the busy flag and the chosen category back from it. The cards live
 * twice: in cards_ by draft id, so that a draft finds its widget again, and in cardColumn_ in
 * draft order, which is what cards() and firstControl() read. Both must change together, and
 * refresh() is the place that does so.
 */
#include "ui/ai/ai_draft_review.h"

#include "domain/croatian_count.h"
#include "data/ai/ai_draft_deck.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/shell/focus_in_view.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/tab_order.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace {

// The title counters spell out "/200" in two places, so this value and both texts must change
// together.
constexpr int kMaxTitle = 200;

}  // namespace

AiDraftReview::AiDraftReview(AiCardsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("ai-draft-review"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* heading = plainLabel(QStringLiteral("Pregled nacrta"), this, Theme::TextStyle::TitleLarge);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(
        plainLabel(QStringLiteral("Pregledaj pitanje, odgovor i izvorni citat. Označi kartice koje želiš spremiti."),
                   this, Theme::TextStyle::BodyMedium));
    count_ = plainLabel(QString(), this, Theme::TextStyle::TitleSmall);
    count_->setObjectName(QStringLiteral("ai-review-count"));
    column->addWidget(count_);
    approveAll_ = Theme::outlinedButton(QStringLiteral("Odobri sve pregledane kartice"), this);
    approveAll_->setObjectName(QStringLiteral("ai-review-approve-all"));
    column->addWidget(approveAll_, 0, Qt::AlignLeft);

    column->addWidget(plainLabel(QStringLiteral("Naslov novog skupa"), this, Theme::TextStyle::LabelLarge));
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("ai-review-title"));
    title_->setMaxLength(kMaxTitle);
    column->addWidget(title_);
    titleCounter_ = plainLabel(QString(), this, Theme::TextStyle::BodySmall);
    titleCounter_->setAlignment(Qt::AlignRight);
    column->addWidget(titleCounter_);

    column->addWidget(plainLabel(QStringLiteral("Područje / tema / podtema"), this, Theme::TextStyle::LabelLarge));
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("ai-review-category"));
    // Long paths are cut with an ellipsis rather than widening the page.
    category_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    category_->setMinimumContentsLength(10);
    column->addWidget(category_);

    // Holds draft cards alone, in a layout of its own, so that a position in it equals a draft's
    // index in the project. refresh() depends on this when it compares and inserts by index.
    cardColumn_ = new QVBoxLayout();
    cardColumn_->setSpacing(12);
    column->addLayout(cardColumn_);

    save_ = Theme::filledButton(QStringLiteral("Spremi odobrene kartice u biblioteku"), this);
    save_->setObjectName(QStringLiteral("ai-review-save"));
    column->addWidget(save_, 0, Qt::AlignLeft);
    hint_ =
        plainLabel(QStringLiteral("Za spremanje označi barem jednu karticu ili klikni Odobri sve pregledane kartice."),
                   this, Theme::TextStyle::BodyMedium);
    hint_->setObjectName(QStringLiteral("ai-review-hint"));
    column->addWidget(hint_);
    saveLater_ = Theme::textButton(QStringLiteral("Spremi i nastavi kasnije"), this);
    saveLater_->setObjectName(QStringLiteral("ai-review-save-later"));
    column->addWidget(saveLater_, 0, Qt::AlignLeft);

    connect(approveAll_, &QPushButton::clicked, &controller_, &AiCardsController::approveAll);
    // textEdited reports typing but not setText(), so resetTitle() does not write the project's
    // title back to the controller. For the same reason resetTitle() has to update the counter
    // itself.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_.setTitle(text);
        titleCounter_->setText(QString::number(text.size()) + QStringLiteral("/200"));
    });
    // activated fires for a choice made by the user, not for setCurrentIndex(). The controller
    // gets the item's data, the category id, because the visible label carries indentation.
    connect(category_, &QComboBox::activated, this,
            [this](int index) { controller_.setCategory(category_->itemData(index).toString()); });
    connect(save_, &QPushButton::clicked, &controller_, &AiCardsController::saveDeck);
    connect(saveLater_, &QPushButton::clicked, &controller_, &AiCardsController::saveForLater);
    // Gives the box its "Nerazvrstano" entry before any organization has been set. It has to come
    // after category_ is created.
    fillCategories();
}

QList<std::pair<QString, QString>> AiDraftReview::categoryChoices(const LibraryOrganization& organization) {
    QList<std::pair<QString, QString>> choices{{QStringLiteral("Nerazvrstano"), AiCardsController::kUnfiled}};
    // An entry at depth 2, for example, gets four spaces before its name.
    for (const FlatCategory& entry : organization.flattened())
        choices.append({QString(2 * entry.depth, u' ') + entry.category.name(), entry.category.id()});
    return choices;
}

void AiDraftReview::setOrganization(const LibraryOrganization& organization) {
    if (organization == organization_) return;
    organization_ = organization;
    fillCategories();
}

void AiDraftReview::fillCategories() {
    // Clearing and refilling move the current index several times; the block keeps these steps
    // from being signalled as changes.
    const QSignalBlocker block(category_);
    category_->clear();
    for (const auto& [label, value] : categoryChoices(organization_)) category_->addItem(label, value);
    // findData() gives -1 when the controller's category is not among the choices; entry 0,
    // "Nerazvrstano", is then shown.
    const int shown = category_->findData(controller_.categoryValue());
    category_->setCurrentIndex(shown < 0 ? 0 : shown);
}

void AiDraftReview::resetTitle() {
    title_->setText(controller_.project().title);
    // Counted from the field rather than from the project: setText() cuts at the maximum length,
    // so a project title of 230 characters shows as 200/200.
    titleCounter_->setText(QString::number(title_->text().size()) + QStringLiteral("/200"));
}

void AiDraftReview::focusTitle() {
    title_->setFocus(Qt::OtherFocusReason);
    focus_in_view::show(title_);
}

// Walks the layout instead of cards_, because a QHash has no useful order and callers need the
// cards as they stand on the page.
QList<AiDraftCard*> AiDraftReview::cards() const {
    QList<AiDraftCard*> list;
    for (int i = 0; i < cardColumn_->count(); ++i)
        if (auto* card = qobject_cast<AiDraftCard*>(cardColumn_->itemAt(i)->widget())) list.append(card);
    return list;
}

// Also null when the first card has no tab stop to offer.
QWidget* AiDraftReview::firstControl() const {
    const QList<AiDraftCard*> list = cards();
    if (list.isEmpty()) return nullptr;
    const QList<QWidget*> stops = tab_order::stopsIn(list.first());
    return stops.isEmpty() ? nullptr : stops.first();
}

void AiDraftReview::refresh() {
    const AiCardsProject& project = controller_.project();
    const bool busy = controller_.isBusy();
    const qsizetype approved = ai_draft::approvedCount(project);
    // The noun follows "od", in the genitive: "od 1 kartice", "od 5 kartica".
    count_->setText(QString::number(approved) + QStringLiteral(" od ") +
                    croatianCount(project.drafts.size(), u"kartice", u"kartice", u"kartica") +
                    QStringLiteral(" odobreno"));
    approveAll_->setEnabled(!busy);

    // The first draft's id stands for the whole set of drafts. While it stays the same, the title
    // field is left alone, so a refresh does not disturb typing. When it changes, also by deleting
    // the first draft, the field is read from the project again.
    const QString first = project.drafts.isEmpty() ? QString() : project.drafts.first().id;
    if (first != firstDraftId_) {
        firstDraftId_ = first;
        resetTitle();
    }
    // Unlike fillCategories(), a category that is not in the list leaves the current selection as
    // it is.
    const int shown = category_->findData(controller_.categoryValue());
    if (shown >= 0 && shown != category_->currentIndex()) {
        const QSignalBlocker block(category_);
        category_->setCurrentIndex(shown);
    }
    category_->setEnabled(!busy);

    // Cards of drafts that stay keep their widgets, and with them what was typed into them.
    QHash<QString, AiDraftCard*> kept;
    for (qsizetype i = 0; i < project.drafts.size(); ++i) {
        const AiCardDraft& draft = project.drafts[i];
        // take() removes the card from cards_, so whatever is left there after the loop belongs to
        // drafts that are gone.
        AiDraftCard* card = cards_.take(draft.id);
        if (!card) card = new AiDraftCard(controller_, draft.id, this);
        kept.insert(draft.id, card);
        // A new card has index -1 and is always inserted. Kept cards move only when out of place:
        // with A, B, C and A deleted, B goes to 0 (B, A, C), then C to 1 (B, C, A), and A is left
        // at the end for the removal below.
        if (cardColumn_->indexOf(card) != int(i)) {
            cardColumn_->removeWidget(card);
            cardColumn_->insertWidget(int(i), card);
        }
        card->refresh(draft, i, project.sourcePageOf(draft), busy);
    }
    // Later, not now: the card may be the one whose delete button is still reporting its click.
    for (AiDraftCard* gone : std::as_const(cards_)) {
        // Deletion waits for the event loop, so the card leaves the layout and is hidden at once;
        // otherwise cards() would still list it and it would still take up room.
        cardColumn_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // Replaces the leftover pointers before their cards are deleted.
    cards_ = std::move(kept);

    // Saving asks for a ready draft, while the hint follows the approved count; the two are
    // separate tests.
    save_->setEnabled(!busy && ai_draft::readyCount(project) > 0);
    hint_->setVisible(approved == 0);
    saveLater_->setEnabled(!busy);
}
