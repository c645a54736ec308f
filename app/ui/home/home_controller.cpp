#include "ui/home/home_controller.h"

#include "data/host/windows_integration.h"
#include "data/store/library_repository.h"
#include "ui/shell/future_watch.h"

#include <QPointer>

#include <utility>

HomeController::HomeController(LibraryRepository& repository, WindowsIntegration& fileActivation,
                               std::optional<QString> openPath, QObject* parent)
    : QObject(parent), repository_(repository), fileActivation_(fileActivation), openPath_(std::move(openPath)) {}

HomeController::~HomeController() = default;

void HomeController::setFileImport(FileImport import) {
    fileImport_ = std::move(import);
}

void HomeController::setTopPageCheck(TopPageCheck isTopPage) {
    isTopPage_ = std::move(isTopPage);
}

void HomeController::start(QFuture<LibrarySnapshot> firstRead) {
    // Reading openEvents installs the handler of the host's calls.
    connect(&fileActivation_.openEvents(), &BroadcastEvent::fired, this, &HomeController::receiveOpenFiles);
    firstRead_ = std::move(firstRead);
    reload();
}

void HomeController::applyFinishedReload() {
    applyRead(reloadGeneration_);
}

// ---- Reload ----

QFuture<void> HomeController::reload() {
    const quint64 generation = ++reloadGeneration_;
    auto waiting = std::make_shared<QPromise<void>>();
    waiting->start();
    reloadsWaiting_.append(waiting);
    try {
        lastRead_ = firstRead_.isValid() ? std::exchange(firstRead_, {}) : repository_.snapshot();
    } catch (...) {
        lastRead_ = QtFuture::makeExceptionalFuture<LibrarySnapshot>(std::current_exception());
    }
    whenFinished(lastRead_, this, [this, generation](const QFuture<LibrarySnapshot>&) { applyRead(generation); });
    return waiting->future();
}

void HomeController::applyRead(quint64 generation) {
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

void HomeController::applySnapshot(const LibrarySnapshot& snapshot) {
    documents_ = snapshot.documents;
    fileSizes_ = snapshot.fileSizes;
    organization_ = snapshot.organization;
    sessions_ = snapshot.sessions;
    if (currentCategoryId_ && !organization_.category(currentCategoryId_)) currentCategoryId_.reset();
    busy_ = false;
    loadError_.reset();
    warnings_ = snapshot.warnings;
    QPointer<HomeController> self(this);
    emit stateChanged();
    if (!self) return;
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

void HomeController::applyLoadFailure() {
    busy_ = false;
    loadError_ = loadErrorText;
    QPointer<HomeController> self(this);
    emit stateChanged();
    if (self) finishReloads();
}

void HomeController::finishReloads() {
    const auto waiting = std::exchange(reloadsWaiting_, {});
    for (const auto& promise : waiting) promise->finish();
}

// ---- Guarded actions ----

QFuture<void> HomeController::guarded(Action action) {
    if (busy_) return QtFuture::makeReadyFuture();
    busy_ = true;
    emit stateChanged();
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
            emit actionFailed(std::current_exception());
        }
        whenFinished(reload(), this, [this, done](const QFuture<void>&) {
            done->finish();
            drainOpenFiles();
        });
    });
    return done->future();
}

// ---- Navigation ----

void HomeController::select(int destination) {
    if (destination < 0 || destination >= destinationCount) return;
    destination_ = destination;
    if (destination == libraryDestination) currentCategoryId_.reset();
    emit stateChanged();
    if (destination == libraryDestination) emit libraryStartRequested();
}

void HomeController::setCurrentCategory(const std::optional<QString>& categoryId) {
    currentCategoryId_ = categoryId && organization_.category(categoryId) ? categoryId : std::nullopt;
    emit stateChanged();
}

void HomeController::openLibraryAt(const std::optional<QString>& categoryId, bool fromStart) {
    destination_ = libraryDestination;
    setCurrentCategory(categoryId);
    if (fromStart) emit libraryStartRequested();
}

void HomeController::openLibraryAfterReload(const QString& categoryId) {
    destination_ = libraryDestination;
    currentCategoryId_ = categoryId;
    emit stateChanged();
    emit libraryStartRequested();
}

void HomeController::leaveLibraryLevel() {
    if (!currentCategoryId_) {
        select(homeDestination);
        return;
    }
    const auto category = organization_.category(currentCategoryId_);
    setCurrentCategory(category ? category->parentId() : std::nullopt);
}

bool HomeController::back() {
    if (busy_) return true;
    if (destination_ == homeDestination) return false;
    if (destination_ == libraryDestination) leaveLibraryLevel();
    else select(homeDestination);
    return true;
}

// ---- Handed-over files ----

void HomeController::receiveOpenFiles() {
    QFuture<FileActivationBatch> taken;
    try {
        taken = fileActivation_.takePendingFiles();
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

bool HomeController::isTopPage() const {
    return !isTopPage_ || isTopPage_();
}

void HomeController::drainOpenFiles() {
    if (draining_ || busy_ || loadError_ || !isTopPage()) return;
    draining_ = true;
    drainNext();
}

void HomeController::drainNext() {
    if (pendingPaths_.isEmpty() || busy_) {
        draining_ = false;
        return;
    }
    const QString path = pendingPaths_.takeFirst();
    const QFuture<void> imported = guarded([this, path] {
        return fileImport_ ? fileImport_(path) : QtFuture::makeReadyFuture();
    });
    whenFinished(imported, this, [this](const QFuture<void>&) { drainNext(); });
}
