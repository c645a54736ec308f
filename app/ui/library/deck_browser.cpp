/*
 * Builds the home screen's list of decks: a segmented mode control and a sort box above a viewport
 * of cards. Clicks on the controls change only the shared DeckBrowserState; its changed signal
 * comes back to rebuild, which brings the controls in line, sorts the decks and puts a fresh
 * viewport in place of the old one. The viewport asks for its cards by index through buildCard.
 * Resizes take the shorter way through placeControls, which keeps the viewport. Browsers given the
 * same state therefore change mode and order together.
 */
#include "ui/library/deck_browser.h"

#include "ui/library/deck_browser_state.h"
#include "ui/library/deck_labels.h"
#include "ui/library/deck_size_cache.h"
#include "ui/library/deck_sorting.h"
#include "ui/library/deck_viewport.h"
#include "ui/shell/assets.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The strings are UTF-8 literals. The label goes away in a narrow browser, so the tooltip also
// serves as the accessible name and must make sense without it.
struct ModeSegment {
    DeckViewMode mode;
    const char* icon;
    const char* label;
    const char* tooltip;
    const char* objectName;
};

// The order here is the order on screen, left to right. Buttons are found by their mode's value,
// not by their position, so entries can be moved freely.
const ModeSegment segments[] = {
    {DeckViewMode::standard, "grid_view", "Standardno", "Standardni prikaz", "deck-view-standard"},
    {DeckViewMode::compact, "small_tiles", "Kompaktno", "Kompaktni prikaz", "deck-view-compact"},
    {DeckViewMode::details, "view_list", "Detalji", "Detaljni prikaz", "deck-view-details"},
};

struct SortEntry {
    DeckSort sort;
    const char* label;
};

// Each sort value travels as the item's data and is looked up with findData, so the order of this
// list is free too.
const SortEntry sortEntries[] = {
    {DeckSort::created, "Datum nastanka"},
    {DeckSort::name, "Naziv"},
    {DeckSort::size, "Veličina"},
};

}  // namespace

// The library is taken by value: the browser shows that snapshot, and only sizes, mode and order
// change under it. The state, sizes and position are borrowed and must be there at every rebuild.
// The first rebuild comes last because it uses both controls and the layout.
DeckBrowser::DeckBrowser(const QString& name, DeckLibrary library, DeckBrowserState& state,
                         DeckScrollPosition& position, DeckSizeCache& sizes, DeckCardActions actions, double textScale,
                         QWidget* parent)
    : QWidget(parent), name_(name), library_(std::move(library)), state_(state), position_(&position), sizes_(sizes),
      actions_(std::move(actions)), largeText_(deck_grid::isLargeText(textScale)) {
    setObjectName(name + QStringLiteral("-deck-browser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    controls_ = new QWidget(this);
    controlGrid_ = new QGridLayout(controls_);
    controlGrid_->setContentsMargins(0, 0, 0, 0);
    controlGrid_->setHorizontalSpacing(12);
    controlGrid_->setVerticalSpacing(8);

    // A single-choice segmented control: three checkable buttons side by side.
    modes_ = new QWidget(controls_);
    modes_->setObjectName(name + QStringLiteral("-deck-view"));
    auto* segmentsRow = new QHBoxLayout(modes_);
    segmentsRow->setContentsMargins(0, 0, 0, 0);
    segmentsRow->setSpacing(0);
    // The chosen segment is filled; no extra check mark.
    modes_->setStyleSheet(
        QStringLiteral("QPushButton:checked { background: %1; }").arg(Theme::scheme().primaryContainer.name()));
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    for (const ModeSegment& segment : segments) {
        auto* button = Theme::outlinedButton(QString::fromUtf8(segment.label), modes_);
        button->setObjectName(QString::fromLatin1(segment.objectName));
        button->setCheckable(true);
        button->setChecked(segment.mode == state_.mode());
        button->setIcon(Assets::icon(QString::fromLatin1(segment.icon), Theme::scheme().primary));
        button->setToolTip(QString::fromUtf8(segment.tooltip));
        button->setAccessibleName(QString::fromUtf8(segment.tooltip));
        button->setProperty("segment", true);
        // The mode's value becomes the button's id, which idClicked hands back and modeButton
        // looks up.
        modeGroup_->addButton(button, int(segment.mode));
        segmentsRow->addWidget(button);
    }
    // idClicked comes from clicks, not from setChecked, so the update in rebuild cannot loop back
    // here. A click on the segment already chosen does arrive; without the comparison it would
    // rebuild everything and send both scroll positions to the top.
    connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto mode = DeckViewMode(id);
        if (mode != state_.mode()) state_.changeView(mode);
    });

    sort_ = new QComboBox(controls_);
    sort_->setObjectName(name + QStringLiteral("-deck-sort"));
    sort_->setAccessibleName(QStringLiteral("Poredak skupova"));
    for (const SortEntry& entry : sortEntries) sort_->addItem(QString::fromUtf8(entry.label), int(entry.sort));
    sort_->setCurrentIndex(sort_->findData(int(state_.sort())));
    // activated reports only the user's choice, even of the entry already current. With
    // currentIndexChanged, the setCurrentIndex in rebuild would come back through here.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = sort_->itemData(index);
        if (!data.isValid()) return;
        const auto sort = DeckSort(data.toInt());
        if (sort != state_.sort()) state_.changeSort(sort);
    });
    column->addWidget(controls_);

    connect(&state_, &DeckBrowserState::changed, this, &DeckBrowser::rebuild);
    connect(&sizes_, &DeckSizeCache::updated, this, [this] {
        // Sizes show only in details mode and order only the size order.
        if (state_.mode() == DeckViewMode::details || state_.sort() == DeckSort::size) rebuild();
    });
    rebuild();
}

// Null when the group has no button for the mode.
QPushButton* DeckBrowser::modeButton(DeckViewMode mode) const {
    return qobject_cast<QPushButton*>(modeGroup_->button(int(mode)));
}

// A deck whose size is not known yet shows "…"; the cache's updated signal rebuilds the details
// cards, which then pick up the number.
DeckDetails DeckBrowser::detailsOf(const SkribDocument& deck) const {
    const std::optional<qint64> size = sizes_.size(deck.id);
    return DeckDetails{size ? deck_labels::size(*size) : QStringLiteral("…"), deck_labels::created(deck.createdAt),
                       deck_labels::categoryPath(deck.id, library_.organization)};
}

// Runs for every change of mode or order and for size updates that matter. The controls are set
// from the state first, since the change may have been made in another browser.
void DeckBrowser::rebuild() {
    if (QAbstractButton* button = modeGroup_->button(int(state_.mode()))) button->setChecked(true);
    sort_->setCurrentIndex(sort_->findData(int(state_.sort())));
    sort_->setVisible(state_.mode() == DeckViewMode::details);
    // Must be ready before the viewport is made: the viewport gets its count from this list, and
    // buildCard reads it by index.
    sorted_ = sortedDecks(library_.documents, state_.sort(), [this](const QString& id) { return sizes_.size(id); });

    DeckViewport* old = viewport_;
    viewport_ = new DeckViewport(
        int(sorted_.size()), state_.mode(), largeText_, *position_,
        [this](int index, double width, QWidget* parent) { return buildCard(index, width, parent); }, this);
    viewport_->setObjectName(name_ + QStringLiteral("-deck-scroll"));
    static_cast<QVBoxLayout*>(layout())->addWidget(viewport_);
    // No real width equals -1, so placeControls is sure to pass the width to the new viewport even
    // though the browser itself has not been resized.
    builtWidth_ = -1;
    placeControls();
    // Shown at once, not when the layout gets round to it: until then the browser would count
    // without it, and the page around it, briefly shorter, would lose its scroll position.
    viewport_->show();
    if (old) {
        // Possibly from inside a card's button: the old viewport goes once that is over.
        layout()->removeWidget(old);
        // Out of the layout it is still a child widget and would stay painted until the event loop
        // deletes it.
        old->hide();
        old->deleteLater();
    }
}

// Makes the card for a position in the sorted list, in the current mode; an index outside the list
// gives null. Only the details card needs the width, to choose between its two arrangements.
QWidget* DeckBrowser::buildCard(int index, double width, QWidget* parent) {
    if (index < 0 || index >= sorted_.size()) return nullptr;
    const SkribDocument& deck = sorted_[index];
    switch (state_.mode()) {
    case DeckViewMode::standard: {
        // The pointer leads into library_.sessions and is read only while the card is being built;
        // the card does not keep it. A deck without a saved session gets null.
        const auto found = library_.sessions.constFind(deck.id);
        return deck_cards::standard(deck, found == library_.sessions.constEnd() ? nullptr : &*found, actions_, parent);
    }
    case DeckViewMode::compact: return deck_cards::compact(deck, actions_, parent);
    case DeckViewMode::details: return deck_cards::details(deck, detailsOf(deck), actions_, width, parent);
    }
    return nullptr;
}

void DeckBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// Fits the controls to the current width, then passes that width on to the viewport. Called on
// each resize and at the end of each rebuild, so the steps that cost something are skipped when
// nothing has changed.
void DeckBrowser::placeControls() {
    const int w = width();
    const bool labelled = w >= deck_grid::labelledSegmentsWidth;
    // The texts are set before the widths are measured below, because a segment without its label
    // is narrower.
    for (const ModeSegment& segment : segments)
        if (QAbstractButton* button = modeGroup_->button(int(segment.mode)))
            button->setText(labelled ? QString::fromUtf8(segment.label) : QString());
    // Asks the state, not the widget: isVisible is false for as long as the browser itself is not
    // shown.
    const bool sortShown = state_.mode() == DeckViewMode::details;
    // The 12 is the grid's horizontal spacing. With segments of 300 and a sort box of 160 the row
    // needs 472: at 472 they stay side by side, at 471 the box moves to a second row.
    const bool wrap = sortShown && modes_->sizeHint().width() + 12 + sort_->sizeHint().width() > w;
    // wrapped_ starts as false, so a first placement on one row would look like no change; the
    // indexOf test makes sure the controls are added that once.
    if (wrap != wrapped_ || controlGrid_->indexOf(modes_) < 0) {
        wrapped_ = wrap;
        controlGrid_->removeWidget(modes_);
        controlGrid_->removeWidget(sort_);
        controlGrid_->addWidget(modes_, 0, 0, Qt::AlignLeft);
        if (wrap) controlGrid_->addWidget(sort_, 1, 0, Qt::AlignLeft);
        else controlGrid_->addWidget(sort_, 0, 1, Qt::AlignRight);
        // The second column takes the spare width: it pushes the sort box to the right edge on one
        // row, and stays empty when the box is wrapped.
        controlGrid_->setColumnStretch(1, 1);
    }
    // A change of height alone does not reach the viewport.
    if (viewport_ && w != builtWidth_) {
        builtWidth_ = w;
        viewport_->setViewportWidth(w);
    }
}

QWidget* emptyDecksPanel(const std::function<void()>& createDeck, QWidget* parent) {
    auto* create = Theme::filledButton(QStringLiteral("Stvori novi skup kartica"));
    create->setObjectName(QStringLiteral("empty-decks-create"));
    create->setIcon(Assets::icon(QStringLiteral("add"), Theme::scheme().onPrimary));
    auto* panel = new EmptyPanel(
        Assets::icon(QStringLiteral("layers"), Theme::scheme().primary), QStringLiteral("Tvoje učenje počinje ovdje"),
        QStringLiteral("Napravi prvi skup ili otvori .skribbet dokument koji ti je netko poslao."), create, parent);
    panel->setObjectName(QStringLiteral("empty-decks"));
    // The function is copied into the connection, which ends with the panel. With an empty
    // function the click does nothing.
    QObject::connect(create, &QPushButton::clicked, panel, [createDeck] {
        if (createDeck) createDeck();
    });
    return panel;
}
