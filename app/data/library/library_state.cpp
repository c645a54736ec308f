#include "data/library/library_state.h"

#include "data/store/library_repository.h"

#include <QPointer>

#include <utility>

LibraryState::LibraryState(LibraryRepository& repository, QObject* parent) : QObject(parent), repository_(repository) {}

LibraryState::~LibraryState() = default;

void LibraryState::start(QFuture<LibrarySnapshot> firstRead) {
    firstRead_ = std::move(firstRead);
    reload();
}

void LibraryState::applyFinishedReload() { applyRead(reloadGeneration_); }

std::optional<StudySession> LibraryState::session(const QString& deckId) const {
    const auto found = sessions_.constFind(deckId);
    if (found == sessions_.constEnd()) return std::nullopt;
    return *found;
}

// ---- Reload ----

QFuture<void> LibraryState::reload() {
    const quint64 generation = ++reloadGeneration_;
    QPromise<void>& waiting = reloadsWaiting_.emplace_back();
    waiting.start();
    const QFuture<void> done = waiting.future();
    // A read that cannot even start is a failed load like any other.
    lastRead_ =
        firstRead_.isValid() ? std::exchange(firstRead_, {}) : futureOf([this] { return repository_.snapshot(); });
    applyWhenRead(generation, lastRead_);
    return done;
}

AsyncTask<void> LibraryState::applyWhenRead(quint64 generation, QFuture<LibrarySnapshot> read) {
    // Only the read's end matters here: applyRead takes the newest read's result or failure itself.
    co_await answerOr(this, read, LibrarySnapshot{});
    applyRead(generation);
}

void LibraryState::applyRead(quint64 generation) {
    // A newer reload is under way: its result replaces this one, and this one's waiters go with it.
    if (generation != reloadGeneration_ || generation == appliedGeneration_ || !lastRead_.isFinished()) return;
    appliedGeneration_ = generation;
    std::optional<LibrarySnapshot> snapshot;
    QString failure = loadErrorText;
    try {
        QFuture<LibrarySnapshot> read = lastRead_;
        read.waitForFinished();  // throws the read's failure
        if (read.resultCount() > 0) snapshot = read.result();
    } catch (const LibraryFolderGoneError& gone) {
        // The one failure that the learner must act on: its own sentence says how.
        failure = gone.message();
    } catch (const std::exception&) {
        // Whatever else failed, the user sees the one sentence of a library that cannot be read.
    }
    if (snapshot) applySnapshot(*snapshot);
    else applyLoadFailure(failure);
}

void LibraryState::applySnapshot(const LibrarySnapshot& snapshot) {
    documents_ = snapshot.documents;
    fileSizes_ = snapshot.fileSizes;
    organization_ = snapshot.organization;
    sessions_ = snapshot.sessions;
    busy_ = false;
    loadError_.reset();
    warnings_ = snapshot.warnings;
    const QFuture<bool> mediaCheck = snapshot.mediaCheck;
    QPointer<LibraryState> self(this);
    emit changed();
    if (!self) return;
    finishReloads();
    if (self) emit loaded();
    // After the reloads told: a reload it starts is one of its own.
    if (self && mediaCheck.isValid()) reloadAfterMediaCheck(mediaCheck);
}

AsyncTask<void> LibraryState::reloadAfterMediaCheck(QFuture<bool> check) {
    bool changedOutcome = true;
    try {
        changedOutcome = co_await whileAlive(this, check);
    } catch (const std::exception&) {
        // The read after it says what failed.
    }
    // A guarded action under way reads the library at its end, after the check.
    if (changedOutcome && !busy_) reload();
}

void LibraryState::applyLoadFailure(const QString& sentence) {
    busy_ = false;
    loadError_ = sentence;
    QPointer<LibraryState> self(this);
    emit changed();
    if (self) finishReloads();
}

void LibraryState::finishReloads() {
    auto waiting = std::exchange(reloadsWaiting_, {});
    for (QPromise<void>& promise : waiting) promise.finish();
}

// ---- Guarded actions ----

QFuture<void> LibraryState::guarded(Action action) {
    if (busy_) return QtFuture::makeReadyFuture();
    busy_ = true;
    emit changed();
    return runGuarded(std::move(action)).future();
}

AsyncTask<void> LibraryState::runGuarded(Action action) {
    const QFuture<void> run = futureOf([&action] { return action ? action() : QtFuture::makeReadyFuture(); });
    try {
        // An action dropped before its end (its screen went away) has nothing to report.
        co_await unlessDropped(this, run);
    } catch (const std::exception&) {
        // Whatever failed is the action's failure: the view words it.
        emit actionFailed(std::current_exception());
    }
    const QFuture<void> reloaded = reload();
    co_await whileAlive(this, reloaded);
    emit actionEnded();
}
