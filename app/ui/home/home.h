#pragma once

#include "data/async/async_task.h"
#include "data/store/library_snapshot.h"
#include "domain/mascot_selection.h"
#include "domain/skrib_document.h"
#include "ui/home/home_controller.h"
#include "ui/library/library_pages.h"
#include "ui/shell/focus_return.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DeckActions;
class DocumentTransfer;
class FilePicker;
class HandedOverFiles;
class HomeAppBar;
class HomeBottomBar;
class HomeContent;
class HomeDestinations;
class HomeSidebar;
class ImportController;
class ImportPrompts;
class LibraryLocation;
class LibraryRepository;
class LibraryState;
class PlatformSettings;
class QScrollArea;
class QWheelEvent;
class WindowsIntegration;

// What the home screen takes from the platform. Left empty, each is the application's own; tests
// put in a fake host's end of the channel and a file picker that answers for the user.
struct HomeServices {
    WindowsIntegration* integration = nullptr;    // WindowsIntegration::instance()
    std::shared_ptr<FilePicker> picker;           // the system's file dialogs
    std::function<QString()> temporaryDirectory;  // userTemporaryDirectory()
    PlatformSettings* settings = nullptr;         // PlatformSettings::current()
    QFuture<LibrarySnapshot> firstRead;           // a read already under way, for the first load
};

// The application's main page, over the library's state, the queue of handed-over files and its
// navigation: the six destinations with the sidebar (from 1000 px) or the app bar and bottom bar,
// the import of files and the pages opened from here.
class Home : public QWidget, public LibraryPages {
    Q_OBJECT
public:
    static constexpr int wideWidth = 1000;

    // repository is not owned and outlives the page.
    Home(LibraryRepository& repository, MascotSelection mascotSelection, std::optional<QString> openPath,
         HomeServices services = {}, QWidget* parent = nullptr);
    ~Home() override;

    // Starts decoding the pictures of the home screen's first frame in a window of that width, so
    // that frame need not wait for them.
    static void prefetchFirstFrame(const MascotSelection& mascotSelection, int windowWidth, qreal devicePixelRatio);

    // What the tests drive and read: the navigation, the library shown and the handed-over files.
    HomeController& controller() const { return *controller_; }
    LibraryState& library() const { return *library_; }
    const HandedOverFiles& handedOver() const { return *handedOver_; }

    // Imports a deck from `path`, or from a file the user picks, as a guarded action.
    QFuture<void> import(std::optional<QString> path = std::nullopt) override;
    // Full pages over the home screen.
    void edit(std::optional<SkribDocument> deck = std::nullopt) override;
    void study(const SkribDocument& deck, bool restartCompleted = false) override;
    void showIntroductionAgain();
    // The AI page's callback after it has saved and filed a deck.
    QFuture<void> showSavedAiDeck(const SkribDocument& deck);

    // A mouse-wheel event over the chrome, applied to the shown destination's page.
    void forwardPageScroll(QWheelEvent* event);
    // From wideWidth on, the sidebar; below it, the app bar and the bottom bar.
    bool isWide() const { return width() >= wideWidth; }
    // The page scroll position of a destination.
    QScrollArea* tabScroll(int destination) const;
    const MascotSelection& mascotSelection() const { return mascotSelection_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void back();
    // The learner chose destination `index` (sidebar, bottom bar).
    void choose(int index);
    // Runs `go` once the shown destination's page lets the learner leave it: the AI page asks
    // about edits that no save has stored, whichever way they leave.
    void leaveShownDestinationThen(std::function<void()> go);
    bool isTopPage() const;
    void openPage(QWidget* page, bool reloadAfter);
    AsyncTask<void> afterPage(bool reloadAfter);
    AsyncTask<void> showSaved(QString id, QString title, qsizetype cards);
    void scrollLibraryToStart();
    void refresh();
    // After the content has shown a destination again, or another one.
    void returnFocus(int destination);
    void layoutChrome();

    LibraryRepository& repository_;
    MascotSelection mascotSelection_;
    HomeServices services_;
    WindowsIntegration& integration_;
    std::unique_ptr<DocumentTransfer> transfer_;
    std::unique_ptr<LibraryState> library_;
    std::unique_ptr<LibraryLocation> location_;
    std::unique_ptr<HandedOverFiles> handedOver_;
    std::unique_ptr<HomeController> controller_;
    DeckActions* deckActions_;
    std::unique_ptr<ImportPrompts> importPrompts_;
    std::unique_ptr<ImportController> importer_;
    bool started_ = false;

    HomeDestinations* destinations_;
    HomeSidebar* sidebar_;
    HomeAppBar* appBar_;
    HomeBottomBar* bottomBar_;
    HomeContent* content_;
    // The focus inside a destination while the spinner stands in for it or another one is shown.
    FocusReturn focusReturn_;
    int focusDestination_ = -1;
    int shownDestination_ = -1;  // -1 while the content shows no destination
};
