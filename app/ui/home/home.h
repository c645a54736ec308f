#pragma once

#include "data/store/library_snapshot.h"
#include "domain/library_organization.h"
#include "domain/mascot_selection.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "ui/shell/ui_export.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DocumentTransfer;
class FilePicker;
class HomeAppBar;
class HomeBottomBar;
class HomeContent;
class HomeDestinations;
class HomeSidebar;
class LibraryRepository;
class PlatformSettings;
class QScrollArea;
class QWheelEvent;
class WindowsIntegration;

// What the home screen takes from the platform. Left empty, each is the application's own; tests
// put in a fake host's end of the channel and a file picker that answers for the user.
struct SKRIB_UI_EXPORT HomeServices {
    WindowsIntegration* integration = nullptr;    // WindowsIntegration::instance()
    std::shared_ptr<FilePicker> picker;           // the system's file dialogs
    std::function<QString()> temporaryDirectory;  // userTemporaryDirectory()
    PlatformSettings* settings = nullptr;         // PlatformSettings::current()
};

// The application's main page: the in-memory copy of the library, the six destinations with the
// sidebar (from 1000 px) or the app bar and bottom bar, the one busy flag of the actions that change
// the library, and the queue of files handed over from outside, imported one at a time while this
// page is on top and idle.
class SKRIB_UI_EXPORT Home : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 1000;
    static constexpr int destinationCount = 6;
    static constexpr int libraryTab = 2;
    static inline const QString loadErrorText = QStringLiteral("Biblioteku nije moguće učitati.");

    using Action = std::function<QFuture<void>()>;

    // repository is not owned and outlives the page.
    Home(LibraryRepository& repository, MascotSelection mascotSelection, std::optional<QString> openPath,
         HomeServices services = {}, QWidget* parent = nullptr);
    ~Home() override;

    // Starts decoding the pictures of the home screen's first frame in a window of that width, so
    // that frame need not wait for them.
    static void prefetchFirstFrame(const MascotSelection& mascotSelection, int windowWidth, qreal devicePixelRatio);

    // Loads the library into the page; never fails (a failure sets loadError). Only the newest
    // reload's result is applied; an older one finishes when the newer has been applied.
    QFuture<void> reload();
    // Runs `action` under the busy flag, then reloads and works off the handed-over files. Refused
    // (finished at once, nothing run) while the page is busy.
    QFuture<void> guarded(Action action);
    // Imports a deck from `path`, or from a file the user picks, as a guarded action.
    QFuture<void> import(std::optional<QString> path = std::nullopt);
    // Full pages over the home screen.
    void edit(std::optional<SkribDocument> deck = std::nullopt);
    void study(const SkribDocument& deck, bool restartCompleted = false);
    void showIntroductionAgain();
    // The AI page's callback after it has saved and filed a deck.
    QFuture<void> showSavedAiDeck(const SkribDocument& deck);

    void select(int destination);
    // The library destination's level: a category, or none for its top level.
    void setCurrentCategory(const std::optional<QString>& categoryId);
    void leaveLibraryLevel();
    void forwardPageScroll(QWheelEvent* event);
    void receiveOpenFiles();
    void drainOpenFiles();
    // The back action: false when it goes on to the platform (destination 0 while idle).
    bool handleBack();

    // What the destinations read.
    const QList<SkribDocument>& documents() const { return documents_; }
    const QHash<QString, StudySession>& sessions() const { return sessions_; }
    const LibraryOrganization& organization() const { return organization_; }
    const QStringList& warnings() const { return warnings_; }
    const MascotSelection& mascotSelection() const { return mascotSelection_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    int selectedTab() const { return selectedTab_; }
    const std::optional<QString>& currentCategoryId() const { return currentCategoryId_; }
    const QStringList& pendingPaths() const { return pendingPaths_; }
    bool isDraining() const { return draining_; }
    bool isWide() const { return width() >= wideWidth; }
    QScrollArea* tabScroll(int destination) const;
    LibraryRepository& repository() const { return repository_; }
    DocumentTransfer& transfer() const { return *transfer_; }

    HomeSidebar* sidebar() const { return sidebar_; }
    HomeAppBar* appBar() const { return appBar_; }
    HomeBottomBar* bottomBar() const { return bottomBar_; }
    HomeContent* content() const { return content_; }

signals:
    // After every change of what the page shows.
    void stateChanged();
    // A back action that the home page lets through to the platform.
    void backPassedOn();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void start();
    void applyRead(quint64 generation);
    void applySnapshot(const LibrarySnapshot& snapshot);
    void applyLoadFailure();
    void finishReloads();
    void drainNext();
    bool isTopPage() const;
    void openPage(QWidget* page, bool reloadAfter);
    void refresh();
    void layoutChrome();
    QFuture<void> runImport(std::optional<QString> path);
    QFuture<void> importDeck(const SkribDocument& deck, bool fromPath);

    LibraryRepository& repository_;
    MascotSelection mascotSelection_;
    std::optional<QString> openPath_;
    HomeServices services_;
    WindowsIntegration* fileActivation_;
    std::unique_ptr<DocumentTransfer> transfer_;

    QList<SkribDocument> documents_;
    QHash<QString, StudySession> sessions_;
    LibraryOrganization organization_;
    QStringList warnings_;
    bool loading_ = true;
    std::optional<QString> loadError_;
    QStringList pendingPaths_;
    bool draining_ = false;
    int selectedTab_ = 0;
    std::optional<QString> currentCategoryId_;

    bool started_ = false;
    bool startupPathsTaken_ = false;
    quint64 reloadGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    QFuture<LibrarySnapshot> lastRead_;
    QList<std::shared_ptr<QPromise<void>>> reloadsWaiting_;

    HomeDestinations* destinations_;
    HomeSidebar* sidebar_;
    HomeAppBar* appBar_;
    HomeBottomBar* bottomBar_;
    HomeContent* content_;
};
