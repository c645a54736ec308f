#include "ui/study/study_controller.h"

#include "data/library/deck_revision.h"

namespace {

bool namesACard(const SkribDocument& deck, const QString& id) {
    for (const SkribCard& card : deck.cards)
        if (card.id == id) return true;
    return false;
}

// The session the page opens with. A new run is shown at once and saved once its revision is hashed.
StudyController::Opening chooseSession(const SkribDocument& deck, const std::optional<StudySession>& initial,
                                       bool restartCompleted) {
    const auto newRun = [&deck](QList<StudyRun> history) {
        return StudyController::Opening{StudySession::start(deck, QString(), std::move(history)), true, true};
    };
    if (!initial) return newRun({});
    if (restartCompleted && initial->finished()) return newRun(initial->history());
    // A queue that begins with an id the deck no longer has cannot be shown: a new run keeps the history.
    if (!initial->finished() && !namesACard(deck, initial->remaining().first())) return newRun(initial->history());
    return {initial->conceal(), initial->revealed(), false};
}

}  // namespace

StudyController::StudyController(LibraryRepository& repository, SkribDocument document,
                                 std::optional<StudySession> initialSession, bool restartCompleted,
                                 StudyPrompts& prompts, QObject* parent)
    : StudyController(repository, prompts, parent, chooseSession(document, initialSession, restartCompleted),
                      std::move(document)) {}

StudyController::StudyController(LibraryRepository& repository, StudyPrompts& prompts, QObject* parent, Opening opening,
                                 SkribDocument&& document)
    : QObject(parent), repository_(repository), prompts_(prompts), document_(std::move(document)),
      session_(std::move(opening.session)), openingSaveDue_(opening.saveDue), openingRun_(opening.newRun) {}

void StudyController::open() {
    if (!openingSaveDue_) return;
    openingSaveDue_ = false;
    if (std::exchange(openingRun_, false)) startRun(session_.history(), After::nothing);
    else persist(session_, std::nullopt);
}

const SkribCard* StudyController::currentCard() const {
    if (session_.remaining().isEmpty()) return nullptr;
    for (const SkribCard& card : document_.cards)
        if (card.id == session_.remaining().first()) return &card;
    return nullptr;
}

QString StudyController::progressText() const {
    const qsizetype left = session_.remaining().size();
    return QStringLiteral("%1 / %2 naučeno • %3 preostalo")
        .arg(session_.total() - left)
        .arg(session_.total())
        .arg(left);
}

double StudyController::progressValue() const {
    if (session_.total() == 0) return 1.0;
    return double(session_.total() - session_.remaining().size()) / session_.total();
}

void StudyController::reveal() {
    if (saving_ || session_.finished() || session_.revealed()) return;
    persist(session_.reveal(), std::nullopt);
}

void StudyController::answer(bool known) {
    if (saving_ || session_.finished() || !session_.revealed()) return;
    persist(session_.answer(known), known);
}

void StudyController::resetProgress() {
    if (saving_) return;
    startRun(session_.history(), After::reset);
}

AsyncTask<void> StudyController::clearAllProgress() {
    if (saving_) co_return;
    const QFuture<bool> asked = prompts_.confirm(
        QStringLiteral("Obrisati sav napredak?"),
        QStringLiteral("Obrisat će se trenutačni napredak, broj ponavljanja i cijela povijest učenja ovog "
                       "skupa. Pitanja i odgovori ostaju sačuvani. Ovu radnju nije moguće poništiti."),
        QStringLiteral("Obriši napredak"));
    const bool yes = co_await answerOr(this, asked, false);
    if (!yes || saving_) co_return;
    startRun({}, After::clear);
}

void StudyController::persist(StudySession next, std::optional<bool> exitKnown, After after) {
    if (saving_) return;
    saving_ = true;
    emit changed();
    reportFailure(saveAndShow(std::move(next), exitKnown, after).future());
}

void StudyController::startRun(QList<StudyRun> history, After after) {
    if (saving_) return;
    saving_ = true;
    emit changed();
    reportFailure(hashAndShow(std::move(history), after).future());
}

void StudyController::reportFailure(const QFuture<void>& step) {
    onFailure(this, step, [this](const std::exception_ptr& failure) {
        saving_ = false;
        prompts_.showError(failure);
        emit changed();
    });
}

AsyncTask<void> StudyController::hashAndShow(QList<StudyRun> history, After after) {
    // A deck with large media is hashed on a worker while its new run is shown; the steps wait for
    // the save as ever. A worker that happens to be done already is still waited for, so that the
    // order of the steps does not depend on its timing.
    const QFuture<QString> hashing = deckRevision(document_);
    QString revision;
    if (!revisionOnPool(document_)) {
        revision = hashing.result();  // raises the hash's failure
    } else {
        const std::optional<QString> hashed = co_await unlessDropped(this, hashing);
        if (!hashed) throw AbandonedOperation();
        revision = *hashed;
    }
    const AsyncTask<void> shown =
        saveAndShow(StudySession::start(document_, revision, std::move(history)), std::nullopt, after);
    co_await whileAlive(this, shown);
}

// The step is shown only once it is saved; a known or unknown card leaves with its motion first.
AsyncTask<void> StudyController::saveAndShow(StudySession next, std::optional<bool> exitKnown, After after) {
    const QFuture<void> saving = repository_.saveSession(next);
    if (!co_await unlessDropped(this, saving)) {
        // The store's worker stopped before the save was done: what is shown stays, as on a failure.
        saving_ = false;
        prompts_.showError(std::make_exception_ptr(AbandonedOperation()));
        emit changed();
        co_return;
    }
    if (exitKnown) {
        const QFuture<void> stopped = prompts_.stopAudio();
        co_await unlessDropped(this, stopped);
        if (!prompts_.reducedMotion()) {
            const bool completing = !session_.finished() && next.finished();
            if (!completing) {
                exitDirection_ = *exitKnown ? 1 : -1;
                emit changed();
            }
            const QFuture<void> moved = prompts_.runMotion(completing ? Motion::completion : Motion::exit);
            co_await unlessDropped(this, moved);
        }
    }
    apply(next, exitKnown);
    if (after == After::nothing) co_return;
    const QFuture<void> stopped = prompts_.stopAudio();
    co_await unlessDropped(this, stopped);
    if (after == After::reset) emit scrollToTop();
    else prompts_.showMessage(progressClearedText);
}

void StudyController::apply(const StudySession& next, std::optional<bool> exitKnown) {
    const bool cardChanges =
        exitKnown.has_value() || next.attempts() < session_.attempts() || (session_.finished() && !next.finished());
    celebrating_ = !session_.finished() && next.finished();
    session_ = next;
    if (cardChanges) exitDirection_ = 0;
    saving_ = false;
    emit changed();
    if (cardChanges) emit cardEntered();
}
