#include "ui/study/study_controller.h"

#include "ui/shell/future_watch.h"

#include <QPointer>

namespace {

bool namesACard(const SkribDocument& deck, const QString& id) {
    for (const SkribCard& card : deck.cards)
        if (card.id == id) return true;
    return false;
}

// The session the page opens with, and whether it differs from what is stored.
std::pair<StudySession, bool> chooseSession(const SkribDocument& deck, const std::optional<StudySession>& initial,
                                            bool restartCompleted) {
    if (!initial) return {StudySession::start(deck), true};
    if (restartCompleted && initial->finished()) return {initial->restart(deck).conceal(), true};
    // A queue that begins with an id the deck no longer has cannot be shown: a new run keeps the history.
    if (!initial->finished() && !namesACard(deck, initial->remaining().first())) return {initial->restart(deck).conceal(), true};
    return {initial->conceal(), initial->revealed()};
}

}  // namespace

StudyController::StudyController(LibraryRepository& repository, SkribDocument document,
                                 std::optional<StudySession> initialSession, bool restartCompleted, QObject* parent)
    : QObject(parent), repository_(repository), document_(std::move(document)),
      session_(chooseSession(document_, initialSession, restartCompleted).first) {
    openingSaveDue_ = chooseSession(document_, initialSession, restartCompleted).second;
}

void StudyController::setMotionRunner(std::function<void(Motion, std::function<void()>)> runMotion) {
    runMotion_ = std::move(runMotion);
}
void StudyController::setReducedMotion(std::function<bool()> reduced) { reduced_ = std::move(reduced); }
void StudyController::setAudioStopper(std::function<QFuture<void>()> stop) { stopAudio_ = std::move(stop); }

void StudyController::open() {
    if (!openingSaveDue_) return;
    openingSaveDue_ = false;
    persist(session_, std::nullopt);
}

const SkribCard* StudyController::currentCard() const {
    if (session_.remaining().isEmpty()) return nullptr;
    for (const SkribCard& card : document_.cards)
        if (card.id == session_.remaining().first()) return &card;
    return nullptr;
}

QString StudyController::progressText() const {
    const qsizetype left = session_.remaining().size();
    return QStringLiteral("%1 / %2 naučeno • %3 preostalo").arg(session_.total() - left).arg(session_.total()).arg(left);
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
    persist(session_.restart(document_), std::nullopt, After::reset);
}

void StudyController::clearAllProgress() {
    if (saving_) return;
    persist(StudySession::start(document_), std::nullopt, After::clear);
}

void StudyController::stopAudio(std::function<void()> then) {
    if (!stopAudio_) return then();
    whenFinished(stopAudio_(), this, [then = std::move(then)](const QFuture<void>&) { then(); });
}

void StudyController::persist(StudySession next, std::optional<bool> exitKnown, After after) {
    if (saving_) return;
    saving_ = true;
    emit changed();
    whenFinished(repository_.saveSession(next), this, [this, next, exitKnown, after](const QFuture<void>& saved) {
        try {
            checkFinished(saved);
        } catch (...) {
            saving_ = false;
            emit failed(std::current_exception());
            emit changed();
            return;
        }
        auto show = [this, next, exitKnown, after] { apply(next, exitKnown, after); };
        if (!exitKnown) return show();
        stopAudio([this, next, exitKnown, show] {
            if (reduced() || !runMotion_) return show();
            const bool completing = !session_.finished() && next.finished();
            if (!completing) {
                exitDirection_ = *exitKnown ? 1 : -1;
                emit changed();
            }
            QPointer<StudyController> self(this);
            runMotion_(completing ? Motion::completion : Motion::exit, [self, show] {
                if (self) show();
            });
        });
    });
}

void StudyController::apply(const StudySession& next, std::optional<bool> exitKnown, After after) {
    const bool cardChanges = exitKnown.has_value() || next.attempts() < session_.attempts() ||
                             (session_.finished() && !next.finished());
    celebrating_ = !session_.finished() && next.finished();
    session_ = next;
    if (cardChanges) exitDirection_ = 0;
    saving_ = false;
    emit changed();
    if (cardChanges) emit cardEntered();
    if (after == After::nothing) return;
    stopAudio([this, after] {
        if (after == After::reset) emit scrollToTop();
        else emit progressCleared();
    });
}
