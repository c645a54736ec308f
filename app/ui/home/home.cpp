#include "ui/home/home.h"

#include "data/ports/windows_integration.h"
#include "data/library/handed_over_files.h"
#include "data/library/library_state.h"
#include "data/store/library_repository.h"
#include "data/transfer/document_transfer.h"
#include "data/user_temporary_directory.h"
#include "domain/croatian_count.h"
#include "domain/format_error.h"
#include "ui/shell/assets.h"
#include "ui/shell/app_navigation_icon.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/brand.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/dialog_file_picker.h"
#include "ui/shell/focus_visibility.h"
#include "ui/editor/editor_page.h"
#include "ui/home/dashboard_layout.h"
#include "ui/home/home_bars.h"
#include "ui/home/home_content.h"
#include "ui/home/home_dashboards.h"
#include "ui/home/home_destinations.h"
#include "ui/home/home_import_prompts.h"
#include "ui/home/home_sidebar.h"
#include "ui/home/import_controller.h"
#include "ui/home/learning_hero.h"
#include "ui/ai/show_ai_page.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/library/deck_actions.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/library_location.h"
#include "ui/library/library_page.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/study_page.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Home::Home(LibraryRepository& repository, MascotSelection mascotSelection, std::optional<QString> openPath,
           HomeServices services, QWidget* parent)
    : QWidget(parent), repository_(repository), mascotSelection_(std::move(mascotSelection)),
      services_(std::move(services)),
      integration_(services_.integration ? *services_.integration : WindowsIntegration::instance()) {
    setObjectName(QStringLiteral("home"));
    setAutoFillBackground(true);
    std::shared_ptr<FilePicker> picker = services_.picker;
    if (!picker) picker = std::make_shared<DialogFilePicker>(this);
    transfer_ = std::make_unique<DocumentTransfer>(
        integration_, services_.temporaryDirectory ? services_.temporaryDirectory : &userTemporaryDirectory,
        std::move(picker));
    library_ = std::make_unique<LibraryState>(repository_);
    location_ = std::make_unique<LibraryLocation>(*library_);
    handedOver_ = std::make_unique<HandedOverFiles>(*library_, integration_, std::move(openPath));
    handedOver_->setTopPageCheck([this] { return isTopPage(); });
    controller_ = std::make_unique<HomeController>(*library_, *location_);
    importPrompts_ = std::make_unique<HomeImportPrompts>(*this);
    importer_ = std::make_unique<ImportController>(*controller_, *library_, *handedOver_, repository_, *transfer_,
                                                   *importPrompts_);
    // The home screen is made only to be shown at once: its first load runs while its widgets are built.
    handedOver_->start();
    library_->start(std::move(services_.firstRead));

    deckActions_ = new DeckActions(*library_, *handedOver_, repository_, *this, *this, this);
    auto* dashboards = new HomeDashboards(*this, *library_, *deckActions_);
    destinations_ = new HomeDestinations(
        mascotSelection_,
        {[this](QScrollArea* scroll) {
             showAiPage(*library_, repository_, services_.picker, scroll,
                        [this](const SkribDocument& deck) { return showSavedAiDeck(deck); });
         },
         [this](AxolMascot* mascot) {
             return new LibraryPage(
                 {*library_, *location_, *handedOver_, repository_, *transfer_, integration_, *this, *this}, mascot);
         },
         [dashboards](int i, QScrollArea* page) {
             if (!HomeDashboards::isDashboard(i)) return false;
             dashboards->prepare(i, page);
             return true;
         }},
        this);
    const auto forward = [this](QWheelEvent* event) { forwardPageScroll(event); };
    sidebar_ = new HomeSidebar(HomeDestinations::labels(), forward, this);
    appBar_ = new HomeAppBar(this);
    bottomBar_ = new HomeBottomBar(HomeDestinations::labels(), this);
    content_ = new HomeContent(
        destinations_->pages(), forward, [this](int i) { destinations_->build(i); }, this);
    HomeController* controller = controller_.get();
    LibraryState* library = library_.get();
    connect(sidebar_, &HomeSidebar::selected, this, &Home::choose);
    connect(bottomBar_, &HomeBottomBar::selected, this, &Home::choose);
    connect(appBar_, &HomeAppBar::backClicked, controller, &HomeController::leaveLibraryLevel);
    connect(content_, &HomeContent::retryRequested, library, [library] { library->reload(); });
    connect(library, &LibraryState::changed, this, &Home::refresh);
    connect(controller, &HomeController::stateChanged, this, &Home::refresh);
    connect(library, &LibraryState::actionFailed, this,
            [this](const std::exception_ptr& error) { showError(this, error); });
    connect(controller, &HomeController::libraryStartRequested, this, &Home::scrollLibraryToStart);
    // A share that the host's sheet took and that failed only later: the open share dialog shows
    // the host's sentence; once it has closed, the window does, so the failure is never lost.
    connect(&integration_.shareErrors(), &BroadcastTextEvent::fired, this, [this](const QString& text) {
        for (const DesktopShareDialog* dialog : window()->findChildren<DesktopShareDialog*>()) {
            if (dialog->isOpen()) return;
        }
        showError(this, FormatError(text));
    });

    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { back(); });
    // It holds the focus while a step disables the controls, and takes it from a click on the
    // background; Tab passes it by, as it has no mark to show.
    setFocusPolicy(Qt::ClickFocus);
    refresh();
}

Home::~Home() = default;

void Home::prefetchFirstFrame(const MascotSelection& mascotSelection, int windowWidth, qreal dpr) {
    // The hero's background, the largest picture of the frame, as HeroOverlay lays the hero out: across
    // the home destination's page less its scroll bar (the list is taller than the window), as tall
    // as the band for that page width.
    const int page = windowWidth - (windowWidth >= wideWidth ? HomeSidebar::width : 0);
    const QScrollBar bar(Qt::Vertical);
    const int heroWidth = page - bar.sizeHint().width();
    const PlatformSettings* settings = PlatformSettings::current();
    const double textPixels = 16 * (settings ? settings->textScaleFactor() : 1.0);
    const int heroHeight = int(std::lround(dashboard_layout::heroHeight(page, textPixels)));
    LearningHero::prefetchBackground((QSizeF(heroWidth, heroHeight) * dpr).toSize(),
                                     heroWidth >= dashboard_layout::heroWideWidth);
    if (windowWidth >= wideWidth) Assets::prefetch(HomeSidebar::leafAsset, QSize(295, 370), dpr);
    // The sidebar's outlined pictures have the bottom bar's size (28 px) too.
    Assets::prefetch(AppNavigationIcon::pictures(true) << Brand::logo(), dpr);
    // Destination 0's mascot, as AxolMascot fits it into its box.
    const QString mascot = mascotSelection[0];
    const double height = std::lround(pageMascotSize(windowWidth).height());
    const QSizeF fitted = Assets::fitRect(Assets::imageSize(mascot), QRectF(0, 0, 1e6, height)).size();
    Assets::prefetch(mascot, fitted.toSize(), dpr);
}

QScrollArea* Home::tabScroll(int destination) const { return destinations_->scroll(destination); }

// ---- Start ----

void Home::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        // The first load began with the page: when it is done already, the first frame shows the
        // library rather than the spinner. What it queued waited for the page to be on screen.
        library_->applyFinishedReload();
        handedOver_->drain();
    }
}

QFuture<void> Home::import(std::optional<QString> path) { return importer_->import(std::move(path)); }

bool Home::isTopPage() const {
    if (!isVisible()) return false;
    if (const PageStack* stack = PageStack::of(this)) return stack->isOnTop(this);
    const ModalOverlay* dialog = ModalOverlay::topmost();
    return !(dialog && dialog->window() == window());
}

// ---- Pages ----

void Home::openPage(QWidget* page, bool reloadAfter) {
    PageStack* stack = PageStack::of(this);
    if (!stack) {
        delete page;
        return;
    }
    QPointer<Home> self(this);
    stack->push(page, [self, reloadAfter] {
        if (self) self->afterPage(reloadAfter);
    });
}

AsyncTask<void> Home::afterPage(bool reloadAfter) {
    if (reloadAfter) {
        const QFuture<void> reloaded = library_->reload();
        co_await whileAlive(this, reloaded);
    }
    handedOver_->drain();
}

void Home::edit(std::optional<SkribDocument> deck) {
    // A deck opens filed where it is; a new one in the library level shown, if any.
    std::optional<QString> category;
    if (deck) category = library_->organization().documentCategories.value(deck->id);
    else category = controller_->shownCategoryId();
    openPage(new EditorPage(repository_, std::move(deck), category, *transfer_), true);
}

void Home::study(const SkribDocument& deck, bool restartCompleted) {
    openPage(new StudyPage(repository_, deck, library_->session(deck.id), restartCompleted), true);
}

void Home::showIntroductionAgain() {
    // Finishing it (or the back action, which it lets through) only closes it.
    auto shown = std::make_shared<QPointer<IntroductionScreen>>();
    const auto close = [shown] {
        if (QPointer<IntroductionScreen> screen = *shown)
            if (PageStack* stack = PageStack::of(screen)) stack->close(screen);
    };
    auto* screen = new IntroductionScreen(
        [close] {
            close();
            return QtFuture::makeReadyFuture();
        },
        true, nullptr, services_.settings);
    *shown = screen;
    connect(screen, &IntroductionScreen::closeRequested, screen, close);
    openPage(screen, false);
}

QFuture<void> Home::showSavedAiDeck(const SkribDocument& deck) {
    return showSaved(deck.id, deck.title, deck.cards.size()).future();
}

AsyncTask<void> Home::showSaved(QString id, QString title, qsizetype cards) {
    const QFuture<void> reloaded = library_->reload();
    co_await whileAlive(this, reloaded);
    if (!library_->loadError()) controller_->openLibraryAt(library_->organization().documentCategories.value(id), true);
    showMessage(this, QStringLiteral("Skup „") + title + QStringLiteral("” spremljen je u biblioteci (") +
                          croatianCount(cards, u"kartica", u"kartice", u"kartica") + QStringLiteral(")."));
}

// ---- Back and the wheel ----

void Home::scrollLibraryToStart() {
    const std::optional<QString> level = controller_->currentCategoryId();
    QTimer::singleShot(0, this, [this, level] {
        if (controller_->destination() == Destination::Library && controller_->currentCategoryId() == level)
            tabScroll(indexOf(Destination::Library))->verticalScrollBar()->setValue(0);
    });
}

void Home::back() {
    if (controller_->destination() == Destination::Ai && !library_->isBusy()) {
        leaveShownDestinationThen([this] { controller_->back(); });
        return;
    }
    // Not handled on the home destination while idle: the request goes on to the platform, and a
    // desktop window stays as it is.
    controller_->back();
}

void Home::choose(int index) {
    if (index == indexOf(controller_->destination())) return controller_->selectIndex(index);
    leaveShownDestinationThen([this, index] { controller_->selectIndex(index); });
}

void Home::leaveShownDestinationThen(std::function<void()> go) {
    if (controller_->destination() != Destination::Ai) return go();
    // The page may ask first; a home screen gone by the answer changes nothing.
    QPointer<Home> self(this);
    leaveAiPage(tabScroll(indexOf(Destination::Ai)), [self, go = std::move(go)] {
        if (self) go();
    });
}

void Home::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        back();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Home::forwardPageScroll(QWheelEvent* event) {
    QScrollArea* page = tabScroll(indexOf(controller_->destination()));
    // A page drawn under the busy spinner stays where it is.
    if (!page || !page->widget() || !page->isVisible() || !page->isEnabled()) return;
    QScrollBar* bar = page->verticalScrollBar();
    // The wheel's downward movement in pixels: angleDelta is positive when scrolling up.
    double delta = 0;
    if (!event->pixelDelta().isNull()) delta = -event->pixelDelta().y();
    else delta = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * bar->singleStep();
    bar->setValue(std::clamp(bar->value() + int(std::lround(delta)), bar->minimum(), bar->maximum()));
}

// ---- Layout ----

void Home::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChrome();
}

void Home::layoutChrome() {
    const bool wide = isWide();
    sidebar_->setVisible(wide);
    appBar_->setVisible(!wide);
    bottomBar_->setVisible(!wide);
    QRect area = rect();
    if (wide) {
        sidebar_->setGeometry(0, 0, HomeSidebar::width, height());
        area.setLeft(HomeSidebar::width);
    } else {
        appBar_->setGeometry(0, 0, width(), HomeAppBar::height);
        bottomBar_->setGeometry(0, height() - HomeBottomBar::height, width(), HomeBottomBar::height);
        area.setTop(HomeAppBar::height);
        area.setBottom(height() - HomeBottomBar::height - 1);
    }
    content_->setGeometry(area);
    destinations_->resize(window() ? window()->width() : width(), area.height());
}

void Home::refresh() {
    const HomeController& c = *controller_;
    const LibraryState& library = *library_;
    const bool busy = library.isBusy();
    const int destination = indexOf(c.destination());
    sidebar_->setSelected(destination);
    sidebar_->setEntriesEnabled(!busy);
    bottomBar_->setSelected(destination);
    bottomBar_->setItemsEnabled(!busy);
    appBar_->setBackVisible(c.destination() == Destination::Library && c.currentCategoryId().has_value());
    const HomeContent::Mode mode = busy                  ? HomeContent::Mode::Loading
                                   : library.loadError() ? HomeContent::Mode::LoadError
                                                         : HomeContent::Mode::Destination;
    const int shown = mode == HomeContent::Mode::Destination ? destination : -1;
    // The page that had the focus is hidden now: the focus would be left on the home page itself,
    // where it shows nothing and the next Tab starts over at the top.
    if (shown != shownDestination_ && shownDestination_ >= 0) {
        focusReturn_.remember(content_);
        focusDestination_ = shownDestination_;
        // Held here meanwhile: hidden with its page, the focus would go on to the next Tab stop.
        if (focusReturn_.isPending()) setFocus(Qt::OtherFocusReason);
    }
    content_->showState(mode, destination, library.loadError().value_or(QString()));
    const bool changed = shown != shownDestination_;
    shownDestination_ = shown;
    if (changed && shown >= 0) returnFocus(shown);
}

void Home::returnFocus(int destination) {
    if (!focusReturn_.isPending()) return;
    // Only a focus that fell out of the page goes back: one the user or a dialog has taken since stays.
    const QWidget* now = window()->focusWidget();
    if (now && now != this && !(content_->isAncestorOf(now) && !now->isVisible())) {
        focusReturn_.forget();
        return;
    }
    const bool marked = focusReturn_.wasMarked();
    // Back on the page it left, the focus goes to the control that started the action (or the one
    // made in its place); on another page, to the navigation entry of the page now shown.
    if (destination == focusDestination_ && focusReturn_.restore(content_)) return;
    focusReturn_.forget();
    QWidget* entry = isWide() ? static_cast<QWidget*>(sidebar_->entries().value(destination))
                              : static_cast<QWidget*>(bottomBar_->items().value(destination));
    if (entry && entry->isEnabled()) FocusVisibility::giveFocus(entry, marked);
}
