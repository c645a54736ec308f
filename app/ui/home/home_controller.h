#pragma once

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
#include <memory>
#include <optional>

class LibraryRepository;
class WindowsIntegration;

// The home screen without its widgets: the in-memory copy of the library, the destination shown,
// the one busy flag of the actions that change the library, and the queue of files handed over from
// outside. Every screen on the home page reads the library from here and runs its changes through
// guarded(); the view listens to stateChanged and shows what it finds.
//
// All of it runs on the UI thread.
class HomeController : public QObject {
    Q_OBJECT
public:
    // Destinations, by number: 0 home, 1 learning, 2 library, 3 progress, 4 AI, 5 more.
    static constexpr int destinationCount = 6;
    static constexpr int homeDestination = 0;
    static constexpr int libraryDestination = 2;
    static inline const QString loadErrorText = QStringLiteral("Biblioteku nije moguće učitati.");

    using Action = std::function<QFuture<void>()>;
    // The import of one handed-over file; the queue runs it as a guarded action.
    using FileImport = std::function<QFuture<void>(const QString& path)>;
    // Whether the home page is the application's current page (no page or dialog over it).
    using TopPageCheck = std::function<bool()>;

    // repository and fileActivation are not owned and outlive the controller. openPath is the
    // start-up path, imported first after the first load that succeeds.
    HomeController(LibraryRepository& repository, WindowsIntegration& fileActivation,
                   std::optional<QString> openPath, QObject* parent = nullptr);
    ~HomeController() override;

    // Left unset, handed-over files are dropped unread and the page counts as always on top.
    void setFileImport(FileImport import);
    void setTopPageCheck(TopPageCheck isTopPage);

    // Listens to the host's announcements of handed-over files and starts the first load, or takes
    // `firstRead` (a read of this repository already under way) for it.
    void start(QFuture<LibrarySnapshot> firstRead = {});
    // Applies the newest reload now when its read has finished, rather than when its notice
    // arrives: the view's first frame then shows the library instead of the spinner.
    void applyFinishedReload();

    // ---- The library, as the last successful reload read it ----
    const QList<SkribDocument>& documents() const { return documents_; }
    const QHash<QString, StudySession>& sessions() const { return sessions_; }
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
    // Runs `action` under the busy flag; a failure is reported by actionFailed. Then reloads and
    // works off the handed-over files. Refused while busy: finished at once, nothing run.
    QFuture<void> guarded(Action action);

    // ---- Navigation ----
    int destination() const { return destination_; }
    // The library destination's level: a category, or none for its top level.
    const std::optional<QString>& currentCategoryId() const { return currentCategoryId_; }
    // Shows a destination; the library opens at its top level, scrolled to its start.
    void select(int destination);
    // A category that the library does not hold means the top level.
    void setCurrentCategory(const std::optional<QString>& categoryId);
    // Shows the library destination at a category's level (as setCurrentCategory takes it);
    // fromStart asks the view to scroll the library page to its start.
    void openLibraryAt(const std::optional<QString>& categoryId, bool fromStart);
    // The same for a category that only the coming reload brings (a pack just imported); when that
    // reload does not find it, the top level.
    void openLibraryAfterReload(const QString& categoryId);
    // One library level up; from the top level to destination 0.
    void leaveLibraryLevel();
    // The back action: false when it goes on to the platform (destination 0 while idle). While
    // busy it does nothing.
    bool back();

    // ---- Files handed over from outside ----
    const QStringList& pendingPaths() const { return pendingPaths_; }
    bool isDraining() const { return draining_; }
    // Takes the host's queue and works it off.
    void receiveOpenFiles();
    // Imports the queued files one at a time, while idle, loaded and on top; paths that arrive
    // otherwise wait for the next trigger (a guarded action's end, a page closed, the host's
    // next announcement).
    void drainOpenFiles();

signals:
    // After every change of what the home page shows.
    void stateChanged();
    // A guarded action failed; the view shows the failure.
    void actionFailed(std::exception_ptr error);
    // The view scrolls the library page to its start after the next frame, when the library is
    // still shown at the level it shows now.
    void libraryStartRequested();

private:
    void applyRead(quint64 generation);
    void applySnapshot(const LibrarySnapshot& snapshot);
    void applyLoadFailure();
    void finishReloads();
    void drainNext();
    bool isTopPage() const;

    LibraryRepository& repository_;
    WindowsIntegration& fileActivation_;
    std::optional<QString> openPath_;
    FileImport fileImport_;
    TopPageCheck isTopPage_;

    QList<SkribDocument> documents_;
    QHash<QString, StudySession> sessions_;
    QHash<QString, qint64> fileSizes_;
    LibraryOrganization organization_;
    QStringList warnings_;
    bool busy_ = true;
    std::optional<QString> loadError_;
    QStringList pendingPaths_;
    bool draining_ = false;
    int destination_ = homeDestination;
    std::optional<QString> currentCategoryId_;

    bool startupPathsTaken_ = false;
    quint64 reloadGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    QFuture<LibrarySnapshot> lastRead_;
    QFuture<LibrarySnapshot> firstRead_;  // taken by the first reload
    QList<std::shared_ptr<QPromise<void>>> reloadsWaiting_;
};
