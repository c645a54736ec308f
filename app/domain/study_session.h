#pragma once

#include "domain/skrib_document.h"
#include "domain/study_run.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The complete state of the current study run of one deck, with the deck's finished runs.
// A value: every operation returns a new session.
//
// The deck's revision (skribDocumentRevision) hashes the whole deck, so the operations that need it
// take it from the caller, who computes it once; the overloads without it compute it.
class StudySession {
public:
    // Optional parts of a session; absent round data means one round of the whole queue.
    struct Progress {
        qint64 attempts = 0;
        bool revealed = false;
        bool partialTracking = false;
        std::optional<QList<int>> roundSizes = std::nullopt;
        std::optional<int> roundPending = std::nullopt;
    };

    StudySession(QString documentId, QString revision, int total, QStringList remaining, QList<StudyRun> history);
    StudySession(QString documentId, QString revision, int total, QStringList remaining, QList<StudyRun> history,
                 Progress progress);

    const QString& documentId() const { return documentId_; }
    const QString& revision() const { return revision_; }
    int total() const { return total_; }
    // The cards still to be known in this run; the first is the current card.
    const QStringList& remaining() const { return remaining_; }
    bool revealed() const { return revealed_; }
    qint64 attempts() const { return attempts_; }
    const QList<int>& roundSizes() const { return roundSizes_; }
    int roundPending() const { return roundPending_; }
    bool partialTracking() const { return partialTracking_; }
    // Finished runs, oldest first.
    const QList<StudyRun>& history() const { return history_; }
    bool finished() const { return remaining_.isEmpty(); }

    // A new run over the whole deck, in deck order.
    static StudySession start(const SkribDocument& deck, const QString& revision, QList<StudyRun> history = {});
    static StudySession start(const SkribDocument& deck, QList<StudyRun> history = {}) {
        return start(deck, skribDocumentRevision(deck), std::move(history));
    }
    // A new run over the deck that keeps this session's history.
    StudySession restart(const SkribDocument& deck, const QString& revision) const;
    StudySession restart(const SkribDocument& deck) const { return restart(deck, skribDocumentRevision(deck)); }

    StudySession reveal() const;
    StudySession conceal() const;
    // The session after answering the current card; std::logic_error "Prvo pokaži odgovor." when the
    // answer is not shown or the run is finished (callers never do that).
    StudySession answer(bool known) const;

    Json toJson() const;

    // The saved session when it belongs to the deck in its current state, else none. Never raises.
    static std::optional<StudySession> restore(const JsonValue& saved, const SkribDocument& deck,
                                               const QString& revision);
    static std::optional<StudySession> restore(const Json& saved, const SkribDocument& deck, const QString& revision);
    static std::optional<StudySession> restore(const Json& saved, const SkribDocument& deck) {
        return restore(saved, deck, skribDocumentRevision(deck));
    }
    // The valid finished runs of the object's "history", in order. Never raises.
    static QList<StudyRun> historyFromJson(const JsonValue& saved);
    static QList<StudyRun> historyFromJson(const Json& saved);

    // What a deck's saved session file gives: the restored session; else, when the file is of an
    // earlier state of the same deck with finished runs, a new run that keeps them; else none.
    static std::optional<StudySession> fromSaved(const JsonValue& saved, const SkribDocument& deck,
                                                 const QString& revision);
    static std::optional<StudySession> fromSaved(const Json& saved, const SkribDocument& deck, const QString& revision);
    static std::optional<StudySession> fromSaved(const Json& saved, const SkribDocument& deck) {
        return fromSaved(saved, deck, skribDocumentRevision(deck));
    }

    bool operator==(const StudySession&) const = default;

private:
    QString documentId_;
    QString revision_;
    int total_ = 0;
    QStringList remaining_;
    bool revealed_ = false;
    qint64 attempts_ = 0;
    QList<int> roundSizes_;
    int roundPending_ = 0;
    bool partialTracking_ = false;
    QList<StudyRun> history_;
};
