#pragma once

#include "data/async/async_task.h"
#include "data/store/library_snapshot.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class LibraryRepository;

// The library as the screens show it: the in-memory copy of the last successful read, the one busy
// flag of the actions that change the library, and those actions. Every screen reads the library
// from here and runs its changes through guarded(), which reports failures and reloads afterwards.
//
// All of it runs on the UI thread.
class LibraryState : public QObject {
    Q_OBJECT
public:
    static inline const QString loadErrorText = QStringLiteral("Biblioteku nije moguće učitati.");

    using Action = std::function<QFuture<void>()>;

    // repository is not owned and outlives the state.
    explicit LibraryState(LibraryRepository& repository, QObject* parent = nullptr);
    ~LibraryState() override;

    // Starts the first load, or takes `firstRead` (a read of this repository already under way) for it.
    void start(QFuture<LibrarySnapshot> firstRead = {});
    // Applies the newest reload now when its read has finished, rather than when its notice
    // arrives: the view's first frame then shows the library instead of the spinner.
    void applyFinishedReload();

    // ---- The library, as the last successful reload read it ----
    const QList<SkribDocument>& documents() const { return documents_; }
    const QHash<QString, StudySession>& sessions() const { return sessions_; }
    // The saved session of a deck, if it has one.
    std::optional<StudySession> session(const QString& deckId) const;
    // By deck id, the length of each listed deck's file.
    const QHash<QString, qint64>& fileSizes() const { return fileSizes_; }
    const LibraryOrganization& organization() const { return organization_; }
    const QStringList& warnings() const { return warnings_; }
    // The last reload's failure; none after a successful one.
    const std::optional<QString>& loadError() const { return loadError_; }
    // True from creation until the first reload ends, and while a guarded action runs.
    bool isBusy() const { return busy_; }

    // Loads the library; never fails (a failure sets loadError and keeps the previous library).
    // Only the newest reload's result is applied; an older one finishes when the newer has been
    // applied. Does not set the busy flag.
    QFuture<void> reload();
    // Runs `action` under the busy flag; a failure is reported by actionFailed. Then reloads, and
    // tells actionEnded. Refused while busy: finished at once, nothing run.
    QFuture<void> guarded(Action action);

signals:
    // After every change of the library's copy, its load error or the busy flag.
    void changed();
    // After a reload that succeeded has been applied and told.
    void loaded();
    // A guarded action failed; the view shows the failure.
    void actionFailed(std::exception_ptr error);
    // A guarded action has ended and the library been read again: the next one may start.
    void actionEnded();

private:
    AsyncTask<void> applyWhenRead(quint64 generation, QFuture<LibrarySnapshot> read);
    AsyncTask<void> runGuarded(Action action);
    // The store checks behind a read what it did not check before giving it: should that change
    // the library (a deck refused or read from its backup, with its notice), it is read again.
    AsyncTask<void> reloadAfterMediaCheck(QFuture<bool> check);
    void applyRead(quint64 generation);
    void applySnapshot(const LibrarySnapshot& snapshot);
    void applyLoadFailure(const QString& sentence);
    void finishReloads();

    LibraryRepository& repository_;

    QList<SkribDocument> documents_;
    QHash<QString, StudySession> sessions_;
    QHash<QString, qint64> fileSizes_;
    LibraryOrganization organization_;
    QStringList warnings_;
    bool busy_ = true;
    std::optional<QString> loadError_;

    quint64 reloadGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    QFuture<LibrarySnapshot> lastRead_;
    QFuture<LibrarySnapshot> firstRead_;  // taken by the first reload
    std::vector<QPromise<void>> reloadsWaiting_;
};
