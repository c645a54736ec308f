/*
 * Steps one deck's study queue through its rounds and moves it to and from saved JSON. Each step
 * copies the session, changes the copy and returns it; the queue, the round sizes and the count
 * still pending in the round change together in `answer`. Loading works on a JSON view, and the
 * overloads taking a `Json` go through its compact text to get one. `restore` checks the saved
 * state against the deck and rebuilds only the round record when that alone is unusable, while
 * `fromSaved` can still rescue the finished runs after `restore` has refused.
 */
#include "domain/study_session.h"

#include "domain/json_read.h"
#include "domain/json_text.h"

#include <QSet>

#include <limits>
#include <stdexcept>

namespace {

bool isText(const JsonValue& value, const QString& expected) { return value.isString() && value.string() == expected; }

// One element that is not an integer, or lies outside 0 to `maxEach`, rejects the whole list. The
// cast to int relies on `maxEach` fitting an int; the caller passes the deck's card count.
std::optional<QList<int>> integerList(const JsonValue& value, qint64 maxEach) {
    if (!value.isArray()) return std::nullopt;
    QList<int> list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const JsonValue element : value) {
        const auto n = element.integer();
        if (!n || *n < 0 || *n > maxEach) return std::nullopt;
        list.append(static_cast<int>(*n));
    }
    return list;
}

// A decoded object read through the view of its compact text; nullopt-safe callers catch.
template <class Read>
auto viaText(const Json& saved, Read read) {
    // `text` lives only until this function returns, so `read` must hand back values that own
    // their data, not views into it.
    const JsonText text = JsonText::parse(compactJson(saved));
    return read(text.root());
}

// The last of `sizes` is the current round, and `pending` counts its cards not yet answered.
struct RoundData {
    QList<int> sizes;
    int pending = 0;
    bool partialTracking = false;
};

// The saved round data when it is consistent with the queue and the answers given, else none.
std::optional<RoundData> savedRoundData(const JsonValue& saved, qint64 cardCount, qsizetype queueLength,
                                        qint64 attempts) {
    auto sizes = integerList(saved.member("roundSizes"), cardCount);
    if (!sizes || !roundSizesFit(*sizes, cardCount)) return std::nullopt;
    const auto pending = saved.member("roundPending").integer();
    if (!pending || *pending < 0 || *pending > queueLength) return std::nullopt;
    // Within a round the queue can only shrink, since a known card leaves and an unknown one goes
    // to the back. It is therefore never longer than the round was at its start.
    if (sizes->last() < queueLength) return std::nullopt;
    // Answering a round's last card opens the next round at once, so a queue with cards has at
    // least one pending.
    if (queueLength > 0 && *pending == 0) return std::nullopt;
    // A finished run ends with a round of size 0 and nothing pending.
    if (queueLength == 0 && (sizes->last() != 0 || *pending != 0)) return std::nullopt;
    const JsonValue partialJson = saved.member("partialTracking");
    if (!partialJson.isBool()) return std::nullopt;
    const bool partial = partialJson.boolean();

    // Every earlier round was answered in full, the current one up to its pending cards. Sizes 5,
    // 2 with 1 pending give 5 + (2 - 1) = 6 answers. A fully tracked run must match `attempts`
    // exactly; a partial one may have more attempts than its rounds explain.
    qint64 accounted = 0;
    for (qsizetype i = 0; i + 1 < sizes->size(); ++i) accounted += (*sizes)[i];
    accounted += sizes->last() - *pending;
    if (accounted > attempts || (!partial && accounted != attempts)) return std::nullopt;
    // A fully tracked run begins with a round of the whole deck; one that does not would finish as a
    // run that the history reader refuses.
    if (!partial && sizes->first() != cardCount) return std::nullopt;
    return RoundData{std::move(*sizes), static_cast<int>(*pending), partial};
}

}  // namespace

StudySession::StudySession(QString documentId, QString revision, int total, QStringList remaining,
                           QList<StudyRun> history)
    : StudySession(std::move(documentId), std::move(revision), total, std::move(remaining), std::move(history),
                   Progress{}) {}

// The round defaults read `remaining_`, the member, because the parameter has been moved from by
// then. This needs `remaining_` to stay declared before `roundSizes_` and `roundPending_` in the
// class, as members are initialised in that order.
StudySession::StudySession(QString documentId, QString revision, int total, QStringList remaining,
                           QList<StudyRun> history, Progress progress)
    : documentId_(std::move(documentId)), revision_(std::move(revision)), total_(total),
      remaining_(std::move(remaining)), revealed_(progress.revealed), attempts_(progress.attempts),
      roundSizes_(progress.roundSizes ? std::move(*progress.roundSizes) : QList<int>{int(remaining_.size())}),
      roundPending_(progress.roundPending ? *progress.roundPending : int(remaining_.size())),
      partialTracking_(progress.partialTracking), history_(std::move(history)) {}

// An empty deck gives a session that is finished from the start, with no run added to the history.
StudySession StudySession::start(const SkribDocument& deck, const QString& revision, QList<StudyRun> history) {
    QStringList ids;
    ids.reserve(deck.cards.size());
    for (const SkribCard& card : deck.cards) ids.append(card.id);
    return StudySession(deck.id, revision, int(deck.cards.size()), std::move(ids), std::move(history));
}

StudySession StudySession::restart(const SkribDocument& deck, const QString& revision) const {
    return start(deck, revision, history_);
}

StudySession StudySession::reveal() const {
    StudySession next = *this;
    next.revealed_ = true;
    return next;
}

StudySession StudySession::conceal() const {
    StudySession next = *this;
    next.revealed_ = false;
    return next;
}

// With cards A, B, C and only A missed at first, the queue goes B C A, then C A, then A. The third
// answer closes the round, so the sizes become 3, 1. Knowing A then empties the queue: sizes 3, 1,
// 0 after 4 attempts, and the run joins the history.
StudySession StudySession::answer(bool known) const {
    if (!revealed_ || remaining_.isEmpty()) throw std::logic_error("Prvo pokaži odgovor.");
    StudySession next = *this;
    const QString current = next.remaining_.takeFirst();
    if (!known) next.remaining_.append(current);
    const int queueLength = int(next.remaining_.size());
    // Missed cards queue up behind the round's unanswered ones, so after its last card the queue
    // holds just the missed cards, and its length is the next round's size.
    if (roundPending_ == 1) {
        next.roundSizes_.append(queueLength);
        next.roundPending_ = queueLength;
    } else {
        next.roundPending_ = roundPending_ - 1;
    }
    // The count stays at the maximum, as signed overflow would be undefined.
    next.attempts_ = attempts_ == std::numeric_limits<qint64>::max() ? attempts_ : attempts_ + 1;
    // This comes after the round and attempt updates, so the stored run includes the closing 0 and
    // the last answer.
    if (next.remaining_.isEmpty())
        next.history_.append(StudyRun(UtcTime::now(), total_, next.attempts_, next.roundSizes_, partialTracking_));
    next.revealed_ = false;
    return next;
}

// `restore` and `historyFromJson` look these keys up by name, so a key renamed here must be
// renamed there too.
Json StudySession::toJson() const {
    Json remaining = Json::array();
    for (const QString& id : remaining_) remaining.push_back(jsonUtf8(id));
    Json sizes = Json::array();
    for (int size : roundSizes_) sizes.push_back(size);
    Json history = Json::array();
    for (const StudyRun& run : history_) history.push_back(run.toJson());

    Json json = Json::object();
    json["documentId"] = jsonUtf8(documentId_);
    json["revision"] = jsonUtf8(revision_);
    json["total"] = total_;
    json["remaining"] = std::move(remaining);
    json["revealed"] = revealed_;
    json["attempts"] = attempts_;
    json["roundSizes"] = std::move(sizes);
    json["roundPending"] = roundPending_;
    json["partialTracking"] = partialTracking_;
    json["history"] = std::move(history);
    return json;
}

// An element that is not a valid run is skipped and the others are kept, but an exception part way
// gives an empty list, dropping the runs already read.
QList<StudyRun> StudySession::historyFromJson(const JsonValue& saved) {
    QList<StudyRun> runs;
    try {
        const JsonValue history = saved.member("history");
        if (!history.isArray()) return runs;
        for (const JsonValue element : history)
            if (auto run = StudyRun::restore(element)) runs.append(std::move(*run));
    } catch (...) {
        return {};
    }
    return runs;
}

QList<StudyRun> StudySession::historyFromJson(const Json& saved) {
    try {
        return viaText(saved, [](const JsonValue& v) { return historyFromJson(v); });
    } catch (...) {
        return {};
    }
}

// The identity, queue, attempts and revealed flag must all be valid, or there is no session. Bad
// round data or history does not refuse it.
std::optional<StudySession> StudySession::restore(const JsonValue& saved, const SkribDocument& deck,
                                                  const QString& revision) {
    try {
        if (!saved.isObject()) return std::nullopt;
        const JsonValue remainingJson = saved.member("remaining");
        if (!remainingJson.isArray()) return std::nullopt;
        QStringList remaining;
        remaining.reserve(static_cast<qsizetype>(remainingJson.size()));
        for (const JsonValue id : remainingJson) {
            if (!id.isString()) return std::nullopt;
            remaining.append(id.string());
        }

        const qint64 cardCount = deck.cards.size();
        if (!isText(saved.member("documentId"), deck.id) || !isText(saved.member("revision"), revision))
            return std::nullopt;
        // A missing or non-integer total gives an empty optional, which never equals the count, so
        // it is refused here too.
        if (saved.member("total").integer() != cardCount) return std::nullopt;

        // Each queued id must be a card of the deck and appear once. Cards absent from the queue
        // count as already known, so a shorter queue is accepted.
        QSet<QString> cardIds;
        cardIds.reserve(deck.cards.size());
        for (const SkribCard& card : deck.cards) cardIds.insert(card.id);
        QSet<QString> seen;
        seen.reserve(remaining.size());
        for (const QString& id : remaining) {
            if (!cardIds.contains(id) || seen.contains(id)) return std::nullopt;
            seen.insert(id);
        }

        const auto attempts = saved.member("attempts").integer();
        const JsonValue revealedJson = saved.member("revealed");
        if (!attempts || *attempts < 0 || !revealedJson.isBool()) return std::nullopt;

        const qsizetype queueLength = remaining.size();
        std::optional<RoundData> rounds;
        // The inner try keeps a failure in the round data from reaching the outer catch, which
        // would discard the whole session.
        try {
            rounds = savedRoundData(saved, cardCount, queueLength, *attempts);
        } catch (...) {
            rounds.reset();
        }
        // For a deck of 10 with 4 cards queued after 9 attempts, this gives one round of 4, all 4
        // pending, marked partial.
        if (!rounds) {
            // The run goes on with its queue; its record is incomplete when answers were given before,
            // or when its first round does not hold the whole deck.
            rounds = RoundData{{int(queueLength)}, int(queueLength), *attempts > 0 || queueLength < cardCount};
        }

        Progress progress;
        progress.attempts = *attempts;
        progress.revealed = revealedJson.boolean();
        progress.partialTracking = rounds->partialTracking;
        progress.roundSizes = std::move(rounds->sizes);
        progress.roundPending = rounds->pending;
        return StudySession(deck.id, revision, int(cardCount), std::move(remaining), historyFromJson(saved),
                            std::move(progress));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<StudySession> StudySession::restore(const Json& saved, const SkribDocument& deck,
                                                  const QString& revision) {
    try {
        // The lambda's argument is a `JsonValue`, so this calls the other overload and does not
        // recurse.
        return viaText(saved, [&](const JsonValue& v) { return restore(v, deck, revision); });
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<StudySession> StudySession::fromSaved(const JsonValue& saved, const SkribDocument& deck,
                                                    const QString& revision) {
    if (auto session = restore(saved, deck, revision)) return session;
    if (!saved.isObject()) return std::nullopt;
    // Only a different revision of the same deck goes on from here. When the revision matches,
    // `restore` refused the state itself, and the result is none.
    if (!isText(saved.member("documentId"), deck.id) || isText(saved.member("revision"), revision)) return std::nullopt;
    QList<StudyRun> history = historyFromJson(saved);
    // Without finished runs there is nothing to carry over, so the caller gets none rather than a
    // fresh session.
    if (history.isEmpty()) return std::nullopt;
    return start(deck, revision, std::move(history));
}

std::optional<StudySession> StudySession::fromSaved(const Json& saved, const SkribDocument& deck,
                                                    const QString& revision) {
    try {
        return viaText(saved, [&](const JsonValue& v) { return fromSaved(v, deck, revision); });
    } catch (...) {
        return std::nullopt;
    }
}
