#pragma once

#include "data/store/library_snapshot.h"
#include "domain/ai_cards_project.h"
#include "domain/format_error.h"
#include "domain/library_organization.h"
#include "domain/pack_import_plan.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Raised by `LibraryRepository::saveAndFile` when the deck was written but its filing failed. The
// deck stays in the library with the filing it had before (a new deck unfiled); the filing's own
// failure is the nested exception, and `errorText` shows that one.
class DeckNotFiledError : public std::exception, public std::nested_exception {
public:
    // Only inside a handler: the failure being handled becomes the nested one.
    DeckNotFiledError() = default;
    const char* what() const noexcept override { return "the deck was written but not filed"; }
};

// Raised by every operation that would write into the library folder, or list it, once the folder
// has disappeared while the program runs: the store does not put an empty library in its place.
// The learner chooses: the folder put back, the next attempt finds it; the program started
// afresh, a new library begins.
class LibraryFolderGoneError : public FormatError {
public:
    explicit LibraryFolderGoneError(const QString& folder)
        : FormatError(QStringLiteral("Mapa biblioteke „") + folder +
                      QStringLiteral("” nestala je dok je program radio. Vrati je pa pokušaj ponovno; "
                                     "nova, prazna biblioteka počinje tek kad ponovno pokreneš program.")) {}
};

// The one store through which the screens read and write the library: decks, the category tree,
// the study session of each deck and the AI draft. Every operation is asynchronous: its future
// finishes with the result, or with the failure as it was raised (FormatError with a sentence for
// the user, FileSystemError with the system's text). A screen's step awaits it in a coroutine on
// the UI thread (data/async/async_task.h): `co_await whileAlive(this, future)`, or
// `co_await unlessDropped(this, future)` where a stopped worker's dropped job is an answer.
class LibraryRepository {
public:
    virtual ~LibraryRepository() = default;

    // Every readable deck, newest `updatedAt` first. Clears `warnings` first.
    virtual QFuture<QList<SkribDocument>> list() = 0;
    // The category tree and filing; rebuilt from the decks (and saved) when none can be read.
    virtual QFuture<LibraryOrganization> organization() = 0;
    // Validated, encoded and written to the library index; nothing is written when invalid.
    virtual QFuture<void> saveOrganization(const LibraryOrganization& organization) = 0;
    // Validated (content required) and written to the deck's file; the deck's times are kept.
    virtual QFuture<void> save(const SkribDocument& document) = 0;
    // Removes the deck's files, its study session and its filing.
    virtual QFuture<void> deleteDocument(const QString& documentId) = 0;
    // Files the deck in the category, or unfiles it (none); the category must exist
    // ("Odabrana kategorija ne postoji."). The index is written in both cases.
    QFuture<void> assignDocument(const QString& documentId, const std::optional<QString>& categoryId);
    // Writes the deck like `save`, then files it in the category, or unfiles it (none), in one
    // operation, so no other operation lands between the two. Nothing is written when the deck is
    // invalid or its write fails; that failure is raised as it is. A failed filing after the write
    // (the category is gone, "Odabrana kategorija ne postoji.", or the index cannot be written)
    // leaves the deck written, with its earlier filing, and raises DeckNotFiledError. Unfiling
    // writes the index only when the deck was filed.
    QFuture<void> saveAndFile(const SkribDocument& document, const std::optional<QString>& categoryId);
    // Reads the stored tree, hands it to `change` and saves what it gives back, in one operation, so
    // a filing written meanwhile is never undone. A failure of `change` writes nothing.
    QFuture<void> changeOrganization(std::function<LibraryOrganization(LibraryOrganization)> change);

    // The deck's saved study session when it belongs to the deck, or a new run keeping the finished
    // runs of an earlier state of the deck, or none.
    virtual QFuture<std::optional<StudySession>> session(const SkribDocument& document) = 0;
    virtual QFuture<void> saveSession(const StudySession& session) = 0;
    // Writes a planned pack import under its journal; on failure it is rolled back and the failure raised.
    virtual QFuture<void> importPack(const PackImportPlan& plan) = 0;

    // The saved AI draft, or none (a damaged one gives none and a notice).
    virtual QFuture<std::optional<AiCardsProject>> aiCardsProject() = 0;
    // The notices of the last read of the AI draft (an older copy restored, or a draft that could
    // not be read), kept until the next read: the AI page shows them when its read has finished,
    // as a listing clears `warnings` before the home screen would show them there.
    virtual QStringList aiCardsNotices() const { return {}; }
    // Sets the caller's `updatedAt` to now at once, then writes the draft; a draft that breaks a
    // rule fails with its sentence and nothing is written.
    virtual QFuture<void> saveAiCardsProject(AiCardsProject& project) = 0;
    virtual QFuture<void> deleteAiCardsProject() = 0;

    // The decks, the category tree and every deck's session read in one operation, so no write
    // lands between the steps. Clears `warnings` first, like `list`.
    virtual QFuture<LibrarySnapshot> snapshot() = 0;

    // Notices about recoveries since the last listing, for the home screen.
    virtual QStringList warnings() const = 0;

protected:
    // Runs `job` as one operation of the store: no other operation runs between its steps.
    virtual QFuture<void> runOperation(std::function<void()> job) = 0;
    // The steps operations are made of; called only from inside an operation.
    virtual void storeDocument(const SkribDocument& document) = 0;
    virtual LibraryOrganization loadOrganization() = 0;
    virtual void storeOrganization(const LibraryOrganization& organization) = 0;
};
