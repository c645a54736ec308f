#include "ui/home/home.h"

#include "data/transfer/document_transfer.h"
#include "data/store/library_repository.h"
#include "data/user_temporary_directory.h"
#include "data/host/windows_integration.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/dialog_file_picker.h"
#include "ui/shell/future_watch.h"
#include "ui/home/home_bars.h"
#include "ui/home/home_content.h"
#include "ui/home/home_destinations.h"
#include "ui/home/home_sidebar.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/placeholder_page.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Home::Home(LibraryRepository& repository, MascotSelection mascotSelection, std::optional<QString> openPath,
           HomeServices services, QWidget* parent)
    : QWidget(parent),
      repository_(repository),
      mascotSelection_(std::move(mascotSelection)),
      openPath_(std::move(openPath)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("home"));
    setAutoFillBackground(true);
    fileActivation_ = services_.integration ? services_.integration : &WindowsIntegration::instance();
    // The home screen is made only to be shown at once: its first load runs while its widgets are built.
    start();
    std::shared_ptr<FilePicker> picker = services_.picker;
    if (!picker) picker = std::make_shared<DialogFilePicker>(this);
    transfer_ = std::make_unique<DocumentTransfer>(
        *fileActivation_, services_.temporaryDirectory ? services_.temporaryDirectory : &userTemporaryDirectory,
        std::move(picker));

    destinations_ = new HomeDestinations(mascotSelection_,
                                         {[this] { import(); }, [this] { showIntroductionAgain(); }}, this);
    const auto forward = [this](QWheelEvent* event) { forwardPageScroll(event); };
    sidebar_ = new HomeSidebar(HomeDestinations::labels(), forward, this);
    appBar_ = new HomeAppBar(this);
    bottomBar_ = new HomeBottomBar(HomeDestinations::labels(), this);
    content_ = new HomeContent(destinations_->pages(), forward, [this](int i) { destinations_->build(i); }, this);
    connect(sidebar_, &HomeSidebar::selected, this, &Home::select);
    connect(bottomBar_, &HomeBottomBar::selected, this, &Home::select);
    connect(appBar_, &HomeAppBar::backClicked, this, &Home::leaveLibraryLevel);
    connect(content_, &HomeContent::retryRequested, this, [this] { reload(); });

    // As shortcuts, so that a focused control cannot take the arrow key of Alt+Left first.
    for (const QKeySequence& key :
         {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Back), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!handleBack()) emit backPassedOn();
        });
    }
    setFocusPolicy(Qt::StrongFocus);
    refresh();
}

Home::~Home() = default;

void Home::prefetchFirstFrame(const MascotSelection& mascotSelection, int windowWidth, qreal dpr) {
    if (windowWidth >= wideWidth) Assets::prefetch(HomeSidebar::leafAsset, QSize(295, 370), dpr);
    // Destination 0's mascot, as AxolMascot fits it into its box.
    const QString mascot = mascotSelection[0];
    const double height = std::lround(pageMascotSize(windowWidth).height());
    const QSizeF fitted = Assets::fitRect(Assets::imageSize(mascot), QRectF(0, 0, 1e6, height)).size();
    Assets::prefetch(mascot, fitted.toSize(), dpr);
}

QScrollArea* Home::tabScroll(int destination) const {
    return destinations_->scroll(destination);
}

// ---- Start ----

void Home::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        // The first load began with the page: when it is done already, the first frame shows the
        // library rather than the spinner. What it queued waited for the page to be on screen.
        applyRead(reloadGeneration_);
        drainOpenFiles();
    }
}

void Home::start() {
    // Reading openEvents installs the handler of the host's calls.
    connect(&fileActivation_->openEvents(), &BroadcastEvent::fired, this, &Home::receiveOpenFiles);
    reload();
}

// ---- Reload ----

QFuture<void> Home::reload() {
    const quint64 generation = ++reloadGeneration_;
    auto waiting = std::make_shared<QPromise<void>>();
    waiting->start();
    reloadsWaiting_.append(waiting);
    try {
        lastRead_ = repository_.snapshot();
    } catch (...) {
        lastRead_ = QtFuture::makeExceptionalFuture<LibrarySnapshot>(std::current_exception());
    }
    whenFinished(lastRead_, this, [this, generation](const QFuture<LibrarySnapshot>&) { applyRead(generation); });
    return waiting->future();
}

void Home::applyRead(quint64 generation) {
    // A newer reload is under way: its result replaces this one, and this one's waiters go with it.
    if (generation != reloadGeneration_ || generation == appliedGeneration_ || !lastRead_.isFinished()) return;
    appliedGeneration_ = generation;
    std::optional<LibrarySnapshot> snapshot;
    try {
        snapshot = resultOf(lastRead_);
    } catch (...) {
    }
    if (snapshot) applySnapshot(*snapshot);
    else applyLoadFailure();
}

void Home::applySnapshot(const LibrarySnapshot& snapshot) {
    documents_ = snapshot.documents;
    organization_ = snapshot.organization;
    sessions_ = snapshot.sessions;
    if (currentCategoryId_ && !organization_.category(currentCategoryId_)) currentCategoryId_.reset();
    loading_ = false;
    loadError_.reset();
    warnings_ = snapshot.warnings;
    refresh();
    QPointer<Home> self(this);
    finishReloads();
    if (!self) return;
    // The start-up path and what the host queued meanwhile are taken after the first load that
    // succeeds, whichever attempt that is, so a failed first load loses no file.
    if (!startupPathsTaken_) {
        startupPathsTaken_ = true;
        if (openPath_) pendingPaths_.prepend(*openPath_);
        receiveOpenFiles();
    }
}

void Home::applyLoadFailure() {
    loading_ = false;
    loadError_ = loadErrorText;
    refresh();
    finishReloads();
}

void Home::finishReloads() {
    const auto waiting = std::exchange(reloadsWaiting_, {});
    for (const auto& promise : waiting) promise->finish();
}

// ---- Guarded actions ----

QFuture<void> Home::guarded(Action action) {
    if (loading_) return QtFuture::makeReadyFuture();
    loading_ = true;
    refresh();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> run;
    try {
        run = action ? action() : QtFuture::makeReadyFuture();
    } catch (...) {
        run = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    whenFinished(run, this, [this, done](const QFuture<void>& result) {
        try {
            checkFinished(result);
        } catch (...) {
            showError(this, std::current_exception());
        }
        whenFinished(reload(), this, [this, done](const QFuture<void>&) {
            done->finish();
            drainOpenFiles();
        });
    });
    return done->future();
}

QFuture<void> Home::import(std::optional<QString> path) {
    return guarded([this, path] { return runImport(path); });
}

// ---- Handed-over files ----

void Home::receiveOpenFiles() {
    QFuture<FileActivationBatch> taken;
    try {
        taken = fileActivation_->takePendingFiles();
    } catch (...) {
        taken = QtFuture::makeExceptionalFuture<FileActivationBatch>(std::current_exception());
    }
    whenFinished(taken, this, [this](const QFuture<FileActivationBatch>& result) {
        try {
            if (const auto batch = resultOf(result)) pendingPaths_.append(batch->files);
        } catch (...) {
            // The host keeps what it held; the next announcement tries again.
        }
        drainOpenFiles();
    });
}

bool Home::isTopPage() const {
    if (!isVisible()) return false;
    if (const PageStack* stack = PageStack::of(this)) return stack->isOnTop(this);
    const ModalOverlay* dialog = ModalOverlay::topmost();
    return !(dialog && dialog->window() == window());
}

void Home::drainOpenFiles() {
    if (draining_ || loading_ || loadError_ || !isTopPage()) return;
    draining_ = true;
    drainNext();
}

void Home::drainNext() {
    if (pendingPaths_.isEmpty() || loading_) {
        draining_ = false;
        return;
    }
    const QString path = pendingPaths_.takeFirst();
    whenFinished(import(path), this, [this](const QFuture<void>&) { drainNext(); });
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
        if (!self) return;
        if (!reloadAfter) {
            self->drainOpenFiles();
            return;
        }
        whenFinished(self->reload(), self.data(), [self](const QFuture<void>&) { self->drainOpenFiles(); });
    });
}

void Home::edit(std::optional<SkribDocument> deck) {
    const QString title = deck ? deck->title : QStringLiteral("Novi skup kartica");
    openPage(new PlaceholderPage(title, QStringLiteral("Uređivanje kartica stiže u sljedećoj verziji.")), true);
}

void Home::study(const SkribDocument& deck, bool) {
    openPage(new PlaceholderPage(deck.title, QStringLiteral("Učenje skupa stiže u sljedećoj verziji.")), true);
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
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QString id = deck.id;
    const QString title = deck.title;
    const qsizetype cards = deck.cards.size();
    whenFinished(reload(), this, [this, done, id, title, cards](const QFuture<void>&) {
        if (!loadError_) {
            currentCategoryId_ = organization_.documentCategories.value(id);
            if (currentCategoryId_ && !organization_.category(currentCategoryId_)) currentCategoryId_.reset();
            selectedTab_ = libraryTab;
            refresh();
            QTimer::singleShot(0, this, [this] {
                if (selectedTab_ == libraryTab) tabScroll(libraryTab)->verticalScrollBar()->setValue(0);
            });
        }
        showMessage(this, QStringLiteral("Skup „") + title + QStringLiteral("” spremljen je u biblioteci (") +
                              QString::number(cards) + QStringLiteral(" kartica)."));
        done->finish();
    });
    return done->future();
}

// ---- Destinations and back ----

void Home::select(int destination) {
    if (destination < 0 || destination >= destinationCount) return;
    selectedTab_ = destination;
    if (destination == libraryTab) currentCategoryId_.reset();
    refresh();
    if (destination == libraryTab) {
        QTimer::singleShot(0, this, [this] {
            if (selectedTab_ == libraryTab && !currentCategoryId_) tabScroll(libraryTab)->verticalScrollBar()->setValue(0);
        });
    }
}

void Home::setCurrentCategory(const std::optional<QString>& categoryId) {
    currentCategoryId_ = categoryId && organization_.category(categoryId) ? categoryId : std::nullopt;
    refresh();
}

void Home::leaveLibraryLevel() {
    if (!currentCategoryId_) {
        select(0);
        return;
    }
    const auto category = organization_.category(currentCategoryId_);
    std::optional<QString> parent = category ? category->parentId() : std::nullopt;
    if (parent && !organization_.category(parent)) parent.reset();
    currentCategoryId_ = parent;
    refresh();
}

bool Home::handleBack() {
    if (loading_) return true;
    if (selectedTab_ == 0) return false;
    if (selectedTab_ == libraryTab) leaveLibraryLevel();
    else select(0);
    return true;
}

void Home::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        if (!handleBack()) emit backPassedOn();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Home::forwardPageScroll(QWheelEvent* event) {
    QScrollArea* page = tabScroll(selectedTab_);
    if (!page || !page->widget() || !page->isVisible()) return;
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
    sidebar_->setSelected(selectedTab_);
    sidebar_->setEntriesEnabled(!loading_);
    bottomBar_->setSelected(selectedTab_);
    bottomBar_->setItemsEnabled(!loading_);
    appBar_->setBackVisible(selectedTab_ == libraryTab && currentCategoryId_.has_value());
    const HomeContent::Mode mode = loading_     ? HomeContent::Mode::Loading
                                   : loadError_ ? HomeContent::Mode::LoadError
                                                : HomeContent::Mode::Destination;
    content_->showState(mode, selectedTab_, loadError_.value_or(QString()));
    emit stateChanged();
}
