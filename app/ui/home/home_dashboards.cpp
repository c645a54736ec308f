/*
 * Builds the contents of the home, learning, progress and more pages from the library's state, and
 * replaces a page's content whole instead of updating its widgets. A change of the library or the
 * platform settings marks the pages stale; the visible one is filled again at once, the others
 * when prepare is next called for them. What must survive a rebuild lives outside the content: the
 * scroll offset is carried over by fill, while the browser state and the deck sizes belong to this
 * object. Callbacks hold Home through a QPointer and do nothing once it is gone.
 */
#include "ui/home/home_dashboards.h"

#include "data/library/library_state.h"
#include "ui/home/dashboard_pieces.h"
#include "ui/home/hero_overlay.h"
#include "ui/home/home.h"
#include "ui/home/learning_hero.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/library/deck_actions.h"
#include "ui/library/deck_browser.h"
#include "ui/library/deck_browser_state.h"
#include "ui/library/deck_size_cache.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/theme.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These have to be compile-time constants, since fill uses them as case labels.
constexpr int homeIndex = indexOf(Destination::Home);
constexpr int learnIndex = indexOf(Destination::Learning);
constexpr int progressIndex = indexOf(Destination::Progress);
constexpr int moreIndex = indexOf(Destination::More);

QVBoxLayout* pageColumn(QWidget* content, int left, int top, int right, int bottom) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(left, top, right, bottom);
    column->setSpacing(0);
    return column;
}

// A deck without a session is not active, and neither is one whose session is finished. True
// therefore also means that the session exists, which the callers rely on when they dereference
// constFind without another check.
bool isActive(const QHash<QString, StudySession>& sessions, const QString& id) {
    const auto found = sessions.constFind(id);
    return found != sessions.constEnd() && !found->finished();
}

// New deck, import and finding cards, for the learning and the more destinations alike.
dashboard::QuickActions quickActions(const QPointer<Home>& home) {
    return {[home] {
                if (home) home->edit();
            },
            [home] {
                if (home) home->import();
            },
            [home] {
                if (home) dashboard::showFindCardsNotice(home);
            }};
}

}  // namespace

HomeDashboards::HomeDashboards(Home& home, const LibraryState& library, DeckActions& deckActions)
    : QObject(&home), home_(home), library_(library), browserState_(new DeckBrowserState(this)),
      sizes_(new DeckSizeCache(this)), deckActions_(deckActions) {
    connect(&library_, &LibraryState::changed, this, &HomeDashboards::libraryChanged);
    // Without platform settings there is no signal to follow, and textScale stays at 1.0.
    if (PlatformSettings* settings = PlatformSettings::current())
        connect(settings, &PlatformSettings::changed, this, &HomeDashboards::invalidate);
    home.installEventFilter(this);
    // Unless the library is busy, this goes through invalidate to home_.controller(), so Home must
    // have created its controller before it constructs this object.
    libraryChanged();
}

HomeDashboards::~HomeDashboards() = default;

// Null until the home page has been filled for the first time.
HeroOverlay* HomeDashboards::hero() const { return hero_.data(); }

bool HomeDashboards::eventFilter(QObject* watched, QEvent* event) {
    // The page mascots follow the window's width.
    if (watched == &home_ && event->type() == QEvent::Resize) {
        const double height = pageMascotSize(&home_).height();
        // Contents replaced since the last cleanup leave null pointers in the list; the cast gives
        // null for them and they are skipped. The tolerance avoids setting a height again that has
        // not really changed.
        for (const QPointer<QWidget>& view : std::as_const(mascots_))
            if (auto* mascot = qobject_cast<AxolMascot*>(view.data());
                mascot && std::abs(mascot->boxHeight() - height) > 0.01)
                mascot->setBoxHeight(height);
    }
    return QObject::eventFilter(watched, event);
}

double HomeDashboards::textScale() const {
    const PlatformSettings* settings = PlatformSettings::current();
    return settings ? settings->textScaleFactor() : 1.0;
}

void HomeDashboards::libraryChanged() {
    const LibraryState& c = library_;
    if (c.isBusy()) return;  // the spinner shows; the pages are built again once idle
    // A new read of the library: its decks' file sizes, as the store listed them.
    const void* library = c.documents().constData();
    // The address of the list's data stands for one read of the library. It is only compared,
    // never dereferenced; while it stays the same, the sizes are not refreshed.
    if (library != sizedLibrary_) {
        sizedLibrary_ = library;
        sizes_->refresh(c.fileSizes());
    }
    // Needed even when the documents are the same, because the pages also show sessions, warnings
    // and the organization.
    invalidate();
}

// Marks every page stale, then rebuilds only the one on screen. With the progress page showing,
// for example, a changed text scale rebuilds that page now and the home page when it is next
// prepared.
void HomeDashboards::invalidate() {
    for (bool& fresh : upToDate_) fresh = false;
    const LibraryState& c = library_;
    const int shown = indexOf(home_.controller().destination());
    // isDashboard must come first, as it guards the index into pages_. An entry is null until
    // prepare has handed that page in. While the library is busy or has a load error the page
    // stays stale.
    if (isDashboard(shown) && pages_[shown] && pages_[shown]->isVisible() && !c.isBusy() && !c.loadError())
        fill(shown, pages_[shown]);
}

// Remembers the page so that invalidate can refill it later without being handed it again. Content
// that is up to date is kept, so repeated calls cost no rebuild.
void HomeDashboards::prepare(int index, QScrollArea* page) {
    if (!isDashboard(index) || !page) return;
    pages_[index] = page;
    if (!upToDate_[index]) fill(index, page);
}

void HomeDashboards::fill(int index, QScrollArea* page) {
    // Set before the content is built: set afterwards, it would overwrite an invalidation that
    // arrives during the build.
    upToDate_[index] = true;
    // Read before the old content is taken out, since the scroll range depends on that content.
    const int offset = page->verticalScrollBar()->value();
    QWidget* content = nullptr;
    switch (index) {
    case homeIndex: content = homeView(page); break;
    case learnIndex: content = learnView(); break;
    case progressIndex: content = progressView(); break;
    case moreIndex: content = moreView(); break;
    default: return;
    }
    content->setObjectName(QStringLiteral("destination-%1").arg(index));
    // The old content may be where a click came from: it goes once that is over.
    if (QWidget* old = page->takeWidget()) {
        // takeWidget has passed ownership to this method. Left in place, the old content would be
        // deleted by setWidget at once, possibly while one of its buttons is still delivering a
        // click.
        old->hide();
        old->deleteLater();
    }
    page->setWidget(content);
    // homeView created the overlay before this content entered the page, so it is put back on top.
    if (index == homeIndex && hero_) hero_->raise();
    // The page keeps its place; the new content has its height only once laid out.
    page->verticalScrollBar()->setValue(offset);
    QPointer<QScrollArea> guard(page);
    // A scroll bar clamps to its current range, so the call above can fall short. With an offset
    // of 900 and a range that still ends at 400, it stops at 400; this second call reaches 900
    // once the layout has run, or the new end if the content has become shorter.
    QTimer::singleShot(0, page, [guard, offset] {
        if (guard) guard->verticalScrollBar()->setValue(offset);
    });
}

QWidget* HomeDashboards::mascot(int index, QWidget* parent) {
    const double height = pageMascotSize(&home_).height();
    auto* view = new AxolMascot(home_.mascotSelection()[index], height, Qt::AlignCenter, parent);
    view->setObjectName(QStringLiteral("destination-mascot-%1").arg(index));
    // Each rebuild destroys the old mascot along with its page content. Dropping the cleared
    // pointers here keeps the list from growing with every rebuild.
    mascots_.removeAll(nullptr);
    mascots_.append(view);
    return view;
}

QWidget* HomeDashboards::deckBrowser(int index) {
    const LibraryState& c = library_;
    // An empty library gets a panel whose action opens the editor for a new deck, in place of a
    // browser with nothing to list.
    if (c.documents().isEmpty()) {
        QPointer<Home> home(&home_);
        return emptyDecksPanel([home] {
            if (home) home->edit();
        });
    }
    DeckCardActions actions;
    QPointer<Home> home(&home_);
    DeckActions* deckActions = &deckActions_;
    actions.preview = [deckActions](const SkribDocument& deck) { deckActions->previewDocument(deck); };
    actions.study = [home](const SkribDocument& deck) {
        if (home) home->study(deck);
    };
    actions.edit = [home](const SkribDocument& deck) {
        if (home) home->edit(deck);
    };
    actions.copy = [deckActions](const SkribDocument& deck) { deckActions->duplicateDocument(deck); };
    const bool homeBrowser = index == homeIndex;
    // Both browsers share one state object, which outlives these widgets, so what it holds carries
    // over from one rebuild to the next and between the two pages. Only the scroll state is
    // separate for each.
    return new DeckBrowser(homeBrowser ? QStringLiteral("home") : QStringLiteral("learn"),
                           DeckLibrary{c.documents(), c.sessions(), c.organization()}, *browserState_,
                           homeBrowser ? browserState_->homeScroll() : browserState_->learnScroll(), *sizes_,
                           std::move(actions), textScale());
}

QWidget* HomeDashboards::homeView(QScrollArea* page) {
    const LibraryState& c = library_;
    auto* content = new QWidget();
    // No margins here, so the hero band spans the full width; the body below brings its own 20 px
    // at the sides.
    auto* outer = pageColumn(content, 0, 0, 0, 0);
    // The band under the hero; the overlay keeps it as tall as the hero.
    auto* band = new QWidget(content);
    band->setObjectName(QStringLiteral("hero-band"));
    outer->addWidget(band);

    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("home-body"));
    // The flag and the palette work together: the flag has the widget filled with its Window
    // colour, which the palette then sets to the theme's background.
    body->setAutoFillBackground(true);
    QPalette background = body->palette();
    background.setColor(QPalette::Window, Theme::scheme().background);
    body->setPalette(background);
    auto* column = pageColumn(body, 20, 0, 20, 32);
    column->addWidget(dashboard::notices(c.warnings(), body));
    QPointer<Home> home(&home_);
    auto* all = Theme::textButton(QStringLiteral("Prikaži sve →"));
    all->setObjectName(QStringLiteral("home-show-all"));
    connect(all, &QPushButton::clicked, this, [home] {
        if (home) home->controller().select(Destination::Library);
    });
    column->addWidget(dashboard::heading(QStringLiteral("Moji skupovi kartica"), all, body));
    column->addWidget(deckBrowser(homeIndex));

    const double scale = textScale();
    dashboard::CardActions cardActions{[home](const SkribDocument& deck) {
        if (home) home->study(deck);
    }};
    // At most two active decks are offered, in library order. If the first of five decks is
    // finished, the third has no session and the others are active, the second and fourth get
    // cards and the loop stops at the fifth. The cards are collected first so that the heading
    // appears only when there is one to put under it.
    int active = 0;
    QList<QWidget*> continueCards;
    for (const SkribDocument& deck : c.documents()) {
        if (active == 2) break;
        if (!isActive(c.sessions(), deck.id)) continue;
        continueCards << dashboard::continueCard(deck, *c.sessions().constFind(deck.id), false, scale, cardActions,
                                                 body);
        ++active;
    }
    if (!continueCards.isEmpty()) {
        column->addWidget(dashboard::heading(QStringLiteral("Nastavi učiti"), nullptr, body));
        for (QWidget* card : continueCards) column->addWidget(card);
    }
    column->addWidget(dashboard::heading(QStringLiteral("Brze radnje"), nullptr, body));
    column->addWidget(new dashboard::QuickActionGrid(quickActions(home), scale, body));
    outer->addWidget(body);
    outer->addStretch(1);

    // The hero over the band: one per page, rebuilt with it.
    if (hero_) hero_->deleteLater();
    auto* hero = new LearningHero(
        [home] {
            if (home) home->controller().select(Destination::Learning);
        },
        home_.mascotSelection()[0]);
    // The overlay is given the page and not the content, so replacing the content is not relied on
    // to remove it. The previous one, scheduled for deletion above, exists until the event loop
    // runs again, but hero_ already refers to the new one. Wheel events over the hero go through
    // Home to the shown page.
    hero_ = new HeroOverlay(page, band, hero, scale, [home](QWheelEvent* event) {
        if (home) home->forwardPageScroll(event);
    });
    return content;
}

QWidget* HomeDashboards::learnView() {
    const LibraryState& c = library_;
    auto* content = new QWidget();
    auto* column = pageColumn(content, 20, 20, 20, 20);
    column->addWidget(dashboard::heading(QStringLiteral("Učenje"), nullptr, content));
    column->addWidget(dashboard::paragraph(
        QStringLiteral("Odaberi skup i uči svojim tempom. ZNAM uklanja karticu samo iz trenutne sesije; PONOVI je "
                       "vraća u red za učenje."),
        content));
    QPointer<Home> home(&home_);
    dashboard::CardActions cardActions{[home](const SkribDocument& deck) {
        if (home) home->study(deck);
    }};
    // Set with the first active deck, so the heading is added once and not at all when there is
    // none. Unlike the home page, this one lists the active decks without a limit.
    bool headed = false;
    for (const SkribDocument& deck : c.documents()) {
        if (!isActive(c.sessions(), deck.id)) continue;
        if (!headed) column->addWidget(dashboard::heading(QStringLiteral("Nastavi učiti"), nullptr, content));
        headed = true;
        column->addWidget(
            dashboard::continueCard(deck, *c.sessions().constFind(deck.id), false, textScale(), cardActions, content));
    }
    column->addWidget(mascot(learnIndex, content));
    column->addSpacing(12);
    column->addWidget(dashboard::heading(QStringLiteral("Odaberi skup kartica"), nullptr, content));
    column->addWidget(deckBrowser(learnIndex));
    column->addStretch(1);
    return content;
}

QWidget* HomeDashboards::progressView() {
    const LibraryState& c = library_;
    auto* content = new QWidget();
    auto* column = pageColumn(content, 20, 20, 20, 20);
    column->addWidget(dashboard::heading(QStringLiteral("Napredak"), nullptr, content));
    column->addWidget(dashboard::paragraph(
        QStringLiteral("Napredak tvojih spremljenih sesija učenja. Niža krivulja znači manje nepoznatih pitanja."),
        content));
    column->addWidget(mascot(progressIndex, content));
    QPointer<Home> home(&home_);
    dashboard::CardActions cardActions{[home](const SkribDocument& deck) {
        if (home) home->study(deck);
    }};
    bool any = false;
    // Going through the decks and not the sessions gives the cards the library's order and leaves
    // out a session whose deck is not in the library.
    for (const SkribDocument& deck : c.documents()) {
        const auto found = c.sessions().constFind(deck.id);
        if (found == c.sessions().constEnd()) continue;
        any = true;
        column->addWidget(found->finished()
                              ? dashboard::finishedCard(deck, *found, textScale(), cardActions, content)
                              : dashboard::continueCard(deck, *found, true, textScale(), cardActions, content));
    }
    // Decks alone do not count: a library of three decks and no sessions still shows this panel,
    // whose button leads to the learning destination.
    if (!any) {
        auto* start = Theme::filledButton(QStringLiteral("Započni učenje"));
        start->setObjectName(QStringLiteral("progress-start"));
        connect(start, &QPushButton::clicked, this, [home] {
            if (home) home->controller().select(Destination::Learning);
        });
        auto* panel = new EmptyPanel(
            Assets::icon(QStringLiteral("bar_chart"), Theme::scheme().primary), QStringLiteral("Spremno za prvi korak"),
            QStringLiteral("Kad započneš učenje, ovdje ćeš vidjeti naučene i preostale kartice."), start, content);
        panel->setObjectName(QStringLiteral("progress-empty"));
        column->addWidget(panel);
    }
    column->addStretch(1);
    return content;
}

// Takes nothing from the library, but is rebuilt with the other pages because the text scale is
// read only while the grid is built.
QWidget* HomeDashboards::moreView() {
    auto* content = new QWidget();
    auto* column = pageColumn(content, 20, 20, 20, 20);
    column->addWidget(dashboard::heading(QStringLiteral("Više"), nullptr, content));
    QPointer<Home> home(&home_);
    auto* intro =
        new dashboard::TapCard(QStringLiteral("school"), QStringLiteral("Kako učiti uz Veltrimo"),
                               QStringLiteral("Ponovno prikaži uvod i istraživanja o učenju."), true, content);
    intro->setObjectName(QStringLiteral("destination-introduction"));
    connect(intro, &QPushButton::clicked, this, [home] {
        if (home) home->showIntroductionAgain();
    });
    column->addWidget(intro);
    column->addSpacing(12);
    column->addWidget(mascot(moreIndex, content));
    column->addSpacing(12);
    column->addWidget(dashboard::heading(QStringLiteral("Uvoz i izvoz"), nullptr, content));
    column->addWidget(new dashboard::QuickActionGrid(quickActions(home), textScale(), content));
    column->addSpacing(12);
    auto* share = new dashboard::TapCard(
        QStringLiteral("share"), QStringLiteral("Izvoz i dijeljenje"),
        QStringLiteral("Otvori biblioteku i odaberi Izvezi ili Podijeli uz svoj skup kartica."), true, content);
    share->setObjectName(QStringLiteral("more-share"));
    // Exports nothing itself; it only switches to the library destination, where the learner picks
    // the deck.
    connect(share, &QPushButton::clicked, this, [home] {
        if (home) home->controller().select(Destination::Library);
    });
    column->addWidget(share);
    column->addSpacing(12);
    auto* about =
        new EmptyPanel(Assets::icon(QStringLiteral("bolt"), Theme::scheme().primary),
                       QStringLiteral("Učite što želite, svojim tempom."),
                       QStringLiteral("Skupovi i napredak spremaju se lokalno. Dijeli znanje pomoću .skribbet "
                                      "datoteke, zajedno sa slikama i zvukom."),
                       nullptr, content);
    about->setObjectName(QStringLiteral("more-about"));
    column->addWidget(about);
    column->addStretch(1);
    return content;
}
