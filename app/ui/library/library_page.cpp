#include "ui/library/library_page.h"

#include "data/library/library_state.h"
#include "ui/library/category_tile.h"
#include "ui/library/deck_actions.h"
#include "ui/library/deck_tile.h"
#include "ui/library/library_actions.h"
#include "ui/library/library_dialog.h"
#include "ui/library/library_prompt_dialogs.h"
#include "ui/library/library_location.h"
#include "ui/library/library_pages.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/eliding_button.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/focus_return.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/tab_order.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Enough for the longest name a category may have, at the narrowest window.
constexpr int kHeadingLines = 6;

QLabel* sectionHeading(const QString& text, QWidget* parent, const QString& name) {
    QLabel* label = plainLabel(text, parent);
    label->setObjectName(name);
    label->setFont(Theme::font(Theme::TextStyle::TitleMedium));
    return label;
}

}  // namespace

LibraryPage::LibraryPage(const Context& context, AxolMascot* mascot, QWidget* parent)
    : QWidget(parent), library_(context.library), location_(context.location), pages_(context.pages),
      prompts_(std::make_unique<LibraryPromptDialogs>(context.home, context.transfer, context.integration)),
      actions_(
          new LibraryActions(context.library, context.location, context.repository, context.transfer, *prompts_, this)),
      deckActions_(
          new DeckActions(context.library, context.handedOver, context.repository, context.pages, context.home, this)) {
    setObjectName(QStringLiteral("destination-2"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 26, 20, 32);
    column_->setSpacing(12);
    path_ = pathRow();
    column_->addWidget(path_);
    if (mascot) {
        mascot->setParent(this);
        column_->addWidget(mascot);
    }
    body_ = body();
    column_->addWidget(body_);
    column_->addStretch(1);
    connect(&library_, &LibraryState::changed, this, &LibraryPage::scheduleRebuild);
    connect(&location_, &LibraryLocation::changed, this, &LibraryPage::scheduleRebuild);
}

// The actions go with the page (its children), before the prompts they ask through.
LibraryPage::~LibraryPage() {
    delete actions_;
    delete deckActions_;
}

void LibraryPage::setCategorySort(CategorySort sort) {
    sort_ = sort;
    scheduleRebuild();
}

void LibraryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // At once, so that the first frame shows the library as it is; nothing of the hidden page is running.
    if (stale_ && !rebuildPending_) rebuild();
}

void LibraryPage::scheduleRebuild() {
    stale_ = true;
    // Switching destinations changes the state too: a page nobody sees waits until it is shown.
    if (!isVisible()) return;
    // Later, not now: the change may come from a click inside a tile that the rebuild replaces.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, &LibraryPage::rebuild);
}

void LibraryPage::rebuild() {
    rebuildPending_ = false;
    if (!isVisible()) return;  // still stale: its show draws it
    // While busy the content area shows the spinner in place of the page.
    if (library_.isBusy()) return;
    // A tile's menu may still be running its own event loop: its tile goes after it has closed.
    if (QApplication::activePopupWidget()) {
        rebuildPending_ = true;
        QTimer::singleShot(50, this, &LibraryPage::rebuild);
        return;
    }
    stale_ = false;
    ++rebuilds_;
    // The control with the focus goes with the old widgets: its counterpart in the new ones takes it.
    FocusReturn focus;
    focus.remember(this);
    QWidget* oldPath = path_;
    QWidget* oldBody = body_;
    path_ = pathRow();
    body_ = body();
    column_->replaceWidget(oldPath, path_);
    column_->replaceWidget(oldBody, body_);
    // Shown now rather than on the layout's later turn, so that no frame shows the page empty.
    path_->show();
    body_->show();
    // Never from inside an event of the old widgets: the rebuild runs from its own timer.
    // The tiles kept have moved into the new body already; the rest go with the old one.
    delete oldPath;
    delete oldBody;
    // A kept tile keeps its old place in the focus chain, after the controls made with the new
    // body: Tab would leave the last of those for the sidebar. Each goes back where it reads.
    QWidget* previous = nullptr;
    for (DeckTile* tile : body_->findChildren<DeckTile*>(Qt::FindDirectChildrenOnly)) {
        if (!previous) previous = tab_order::stopBefore(tile);
        if (previous) previous = tab_order::placeAfter(previous, tile);
    }
    const bool hadFocus = focus.isPending();
    const bool marked = focus.wasMarked();
    if (focus.restore(this) || !hadFocus) return;
    // Its control is not on the new page (a tile opened into its own level): the focus stays on
    // the page, at the first of the level's own controls, rather than going nowhere.
    const QList<QWidget*> stops = tab_order::stopsIn(body_);
    if (!stops.isEmpty()) FocusVisibility::giveFocus(stops.first(), marked);
}

QWidget* LibraryPage::pathRow() {
    const LibraryState& c = library_;
    LibraryLocation& location = location_;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("library-path"));
    // A deep path wraps onto further lines in a narrow window.
    auto* line = new FlowLayout(row, 2, 2);
    QPushButton* top = Theme::textButton(QStringLiteral("Moja biblioteka"), row);
    top->setObjectName(QStringLiteral("library-path-top"));
    top->setEnabled(location.categoryId().has_value());
    connect(top, &QPushButton::clicked, this, [&location] { location.set(std::nullopt); });
    line->addWidget(top);
    const QList<LibraryCategory> path = library_level::categoryPath(c.organization(), location.categoryId());
    for (qsizetype i = 0; i < path.size(); ++i) {
        line->addWidget(plainLabel(QStringLiteral("›"), row));
        // A name too long for the line ends in an ellipsis; the heading below shows it whole.
        QPushButton* step = Theme::styleButton(new ElidingButton(path[i].name(), row), "text");
        step->setObjectName(QStringLiteral("library-path-") + path[i].id());
        step->setEnabled(i + 1 < path.size());
        const QString id = path[i].id();
        connect(step, &QPushButton::clicked, this, [&location, id] { location.set(id); });
        line->addWidget(step);
    }
    return row;
}

QWidget* LibraryPage::body() {
    const LibraryState& c = library_;
    LibraryLocation& location = location_;
    const LibraryOrganization& organization = c.organization();
    const std::optional<QString> level = location.categoryId();
    const std::optional<LibraryCategory> current = organization.category(level);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("library-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QFont headingFont = Theme::font(Theme::TextStyle::TitleLarge);
    headingFont.setBold(true);
    // A long category name takes further lines rather than widening the page.
    auto* heading =
        new ElidedText(current ? current->name() : QStringLiteral("Moja biblioteka"), headingFont, kHeadingLines, body);
    heading->setObjectName(QStringLiteral("library-heading"));
    column->addWidget(heading);

    // The three buttons wrap onto further lines in a narrow window.
    auto* buttons = new FlowLayout(nullptr, 8, 8);
    QPushButton* create = Theme::filledButton(library_level::newCategoryLabel(organization, level), body);
    create->setObjectName(QStringLiteral("library-new-category"));
    QPushButton* newDeck = Theme::outlinedButton(QStringLiteral("Novi skup"), body);
    newDeck->setObjectName(QStringLiteral("library-new-deck"));
    QPushButton* import = Theme::outlinedButton(QStringLiteral("Uvezi skup / paket / Word / PowerPoint"), body);
    import->setObjectName(QStringLiteral("library-import"));
    connect(create, &QPushButton::clicked, actions_, &LibraryActions::createCategory);
    connect(newDeck, &QPushButton::clicked, this, [this] { pages_.edit(); });
    connect(import, &QPushButton::clicked, this, [this] { pages_.import(); });
    buttons->addWidget(create);
    buttons->addWidget(newDeck);
    buttons->addWidget(import);
    column->addLayout(buttons);

    for (const QString& warning : c.warnings()) {
        QLabel* line = plainLabel(warning, body);
        line->setObjectName(QStringLiteral("library-warning"));
        line->setWordWrap(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, Theme::scheme().error);
        line->setPalette(palette);
        column->addWidget(line);
    }

    const QList<LibraryCategory> categories = library_level::sortedCategories(organization, level, sort_);
    if (!categories.isEmpty()) {
        auto* sortRow = new QHBoxLayout();
        sortRow->addWidget(plainLabel(
            level ? QStringLiteral("Sortiranje podkategorija") : QStringLiteral("Sortiranje područja"), body));
        auto* sort = new QComboBox(body);
        sort->setObjectName(QStringLiteral("category-sort"));
        sort->addItem(QStringLiteral("Datum · najnovije prvo"), int(CategorySort::Newest));
        sort->addItem(QStringLiteral("Datum · najstarije prvo"), int(CategorySort::Oldest));
        sort->addItem(QStringLiteral("Ime · A–Ž"), int(CategorySort::NameAsc));
        sort->addItem(QStringLiteral("Ime · Ž–A"), int(CategorySort::NameDesc));
        sort->setCurrentIndex(sort->findData(int(sort_)));
        connect(sort, &QComboBox::activated, this,
                [this, sort](int index) { setCategorySort(CategorySort(sort->itemData(index).toInt())); });
        sortRow->addWidget(sort);
        sortRow->addStretch(1);
        column->addLayout(sortRow);
        column->addWidget(sectionHeading(level ? QStringLiteral("Podkategorije") : QStringLiteral("Područja"), body,
                                         QStringLiteral("library-categories-heading")));
        for (const LibraryCategory& category : categories) {
            const QString id = category.id();
            LibraryActions* actions = actions_;
            CategoryTile::Actions tileActions;
            tileActions.open = [&location, id] { location.set(id); };
            tileActions.share = [actions, id] { actions->shareCategory(id); };
            tileActions.rename = [actions, id] { actions->renameCategory(id); };
            tileActions.move = [actions, id] { actions->moveCategory(id); };
            tileActions.remove = [actions, id] { actions->deleteCategory(id); };
            column->addWidget(new CategoryTile(category, organization.children(id).size(),
                                               library_level::setCount(organization, id), tileActions, body));
        }
    }

    column->addWidget(sectionHeading(level ? QStringLiteral("Skupovi kartica") : QStringLiteral("Nerazvrstano"), body,
                                     QStringLiteral("library-decks-heading")));
    const QList<SkribDocument> decks = library_level::documentsAtLevel(c.documents(), organization, level);
    if (decks.isEmpty()) {
        QLabel* none = plainLabel(level ? QStringLiteral("U ovoj kategoriji još nema skupova.")
                                        : QStringLiteral("Nema nerazvrstanih skupova."),
                                  body);
        none->setObjectName(QStringLiteral("library-no-decks"));
        column->addWidget(none);
    }
    // A tile whose deck and progress are as before is moved over: 200 new tiles cost a frame many times over.
    QHash<QString, KeptTile> shown;
    shown.reserve(decks.size());
    for (const SkribDocument& deck : decks) {
        const std::optional<StudySession> session = c.session(deck.id);
        const auto kept = tiles_.constFind(deck.id);
        if (kept != tiles_.constEnd() && kept->tile && !shown.contains(deck.id) && kept->session == session &&
            kept->deck == deck) {
            column->addWidget(kept->tile);
            shown.insert(deck.id, *kept);
            continue;
        }
        LibraryPages* pages = &pages_;
        LibraryActions* actions = actions_;
        DeckActions* own = deckActions_;
        DeckTile::Actions deckActions;
        deckActions.study = [pages, deck] { pages->study(deck); };
        deckActions.preview = [own, deck] { own->previewDocument(deck); };
        deckActions.edit = [pages, deck] { pages->edit(deck); };
        deckActions.reset = [actions, deck] { actions->resetDocumentProgress(deck); };
        deckActions.duplicate = [own, deck] { own->duplicateDocument(deck); };
        deckActions.move = [actions, deck] { actions->moveDocument(deck); };
        deckActions.share = [actions, deck] { actions->shareDocument(deck); };
        deckActions.exportFile = [actions, deck] { actions->exportDocument(deck); };
        deckActions.remove = [actions, deck] { actions->deleteDocument(deck); };
        auto* tile = new DeckTile(deck, session, deckActions, {}, body);
        ++tilesMade_;
        column->addWidget(tile);
        if (!shown.contains(deck.id)) shown.insert(deck.id, {deck, session, tile});
    }
    tiles_ = std::move(shown);
    return body;
}
