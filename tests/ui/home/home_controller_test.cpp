#include "ui/home/home_test_support.h"

#include "data/store/file_library_repository.h"
#include "domain/format_error.h"
#include "support/library_folder.h"
#include "ui/home/home_controller.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QStringList titles(const HomeController& controller) {
    QStringList list;
    for (const SkribDocument& d : controller.documents()) list << d.title;
    list.sort();
    return list;
}

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The home screen's controller on a library in a temporary folder, with the fake host's end of the
// channel; each handed-over file's import waits until the test releases it.
class HomeControllerTest : public ::testing::Test {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeHost host;
    std::unique_ptr<HomeController> controller;
    QStringList imported;  // the paths whose import has started, in order
    std::shared_ptr<QPromise<void>> importRunning;
    bool onTop = true;

    void make(std::optional<QString> openPath = std::nullopt, LibraryRepository* repository = nullptr) {
        controller = std::make_unique<HomeController>(repository ? *repository : *store, host.integration, openPath);
        controller->setTopPageCheck([this] { return onTop; });
        controller->setFileImport([this](const QString& path) {
            imported << path;
            importRunning = std::make_shared<QPromise<void>>();
            importRunning->start();
            return importRunning->future();
        });
    }

    // Makes and starts the controller, and waits for its first load.
    void start(std::optional<QString> openPath = std::nullopt, LibraryRepository* repository = nullptr) {
        make(openPath, repository);
        controller->start();
        ASSERT_TRUE(pumpUntil([&] { return !controller->isBusy(); }));
    }

    void finishImport() {
        ASSERT_NE(importRunning, nullptr);
        std::exchange(importRunning, nullptr)->finish();
    }

    bool idle() {
        return pumpUntil([&] { return !controller->isBusy() && !controller->isDraining(); });
    }
};

// ---- Guarded actions ----

TEST_F(HomeControllerTest, IsBusyUntilTheFirstLoadAndRefusesActionsMeanwhile) {
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    make();
    EXPECT_TRUE(controller->isBusy());
    controller->start();
    bool ran = false;
    QFuture<void> refused = controller->guarded([&] {
        ran = true;
        return QtFuture::makeReadyFuture();
    });
    EXPECT_TRUE(refused.isFinished());
    EXPECT_FALSE(ran);
    ASSERT_TRUE(pumpUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(titles(*controller), QStringList{"Anatomija"});
    EXPECT_EQ(controller->loadError(), std::nullopt);
}

TEST_F(HomeControllerTest, AGuardedActionHoldsTheBusyFlagThenReloads) {
    start();
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    int changes = 0;
    QObject::connect(controller.get(), &HomeController::stateChanged, [&] { ++changes; });
    QFuture<void> done = controller->guarded([release] { return release->future(); });
    EXPECT_TRUE(controller->isBusy());
    EXPECT_EQ(changes, 1);

    bool second = false;
    EXPECT_TRUE(controller->guarded([&] {
                              second = true;
                              return QtFuture::makeReadyFuture();
                          }).isFinished());
    EXPECT_FALSE(second) << "a second action is dropped while the first runs";
    EXPECT_EQ(controller->back(), true) << "the back action does nothing while busy";
    EXPECT_EQ(controller->destination(), 0);

    store->save(deck("deck-b", "Botanika")).waitForFinished();
    release->finish();
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(titles(*controller), QStringList{"Botanika"}) << "the library is read again afterwards";
}

TEST_F(HomeControllerTest, AFailedActionIsReportedAndTheLibraryStillReloaded) {
    start();
    std::vector<std::string> failures;
    QObject::connect(controller.get(), &HomeController::actionFailed,
                     [&](const std::exception_ptr& error) { failures.push_back(errorText(error)); });
    QFuture<void> done = controller->guarded([this]() -> QFuture<void> {
        store->save(deck("deck-x", "Spremljeno prije greške")).waitForFinished();
        throw FormatError("Upiši naslov skupa.");
    });
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_EQ(failures, std::vector<std::string>{"Upiši naslov skupa."});
    EXPECT_EQ(titles(*controller), QStringList{"Spremljeno prije greške"});
    EXPECT_FALSE(controller->isBusy());
}

// ---- Reloads ----

TEST_F(HomeControllerTest, OnlyTheNewestReloadIsApplied) {
    for (const char* id : {"deck-a", "deck-b", "deck-c"}) store->save(deck(id, id)).waitForFinished();
    start();
    ASSERT_EQ(controller->documents().size(), 3);
    QFuture<void> older = controller->reload();
    store->deleteDocument("deck-a");
    store->deleteDocument("deck-b");
    QFuture<void> newer = controller->reload();
    ASSERT_TRUE(pumpUntilFinished(older));
    EXPECT_TRUE(newer.isFinished()) << "an older reload ends with the newer one";
    EXPECT_EQ(titles(*controller), QStringList{"deck-c"});
    pumpEvents();
    EXPECT_EQ(titles(*controller), QStringList{"deck-c"});
}

TEST_F(HomeControllerTest, AFailedReloadKeepsThePreviousLibrary) {
    const QString blocker = folder.path() + "-blocker";
    FileLibraryRepository blocked(blocker + "/library");
    QFile::remove(blocker);
    QDir().mkpath(blocker + "/library");
    blocked.save(deck("deck-a", "Anatomija")).waitForFinished();
    start(std::nullopt, &blocked);
    ASSERT_EQ(titles(*controller), QStringList{"Anatomija"});

    QDir(blocker).removeRecursively();
    QFile(blocker).open(QIODevice::WriteOnly);  // the library folder now lies below a regular file
    ASSERT_TRUE(pumpUntilFinished(controller->reload()));
    EXPECT_EQ(controller->loadError(), std::optional<QString>("Biblioteku nije moguće učitati."));
    EXPECT_EQ(titles(*controller), QStringList{"Anatomija"});
    QFile::remove(blocker);
}

TEST_F(HomeControllerTest, ARemovedCategoryTakesTheLibraryBackToItsTopLevel) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("topic", "Fizika", "area")};
    store->saveOrganization(tree).waitForFinished();
    start();
    controller->select(2);
    controller->setCurrentCategory("topic");
    ASSERT_EQ(controller->currentCategoryId(), std::optional<QString>("topic"));
    controller->setCurrentCategory("nowhere");
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt) << "an unknown category is the top level";

    controller->setCurrentCategory("topic");
    tree.categories.removeLast();
    store->saveOrganization(tree).waitForFinished();
    ASSERT_TRUE(pumpUntilFinished(controller->reload()));
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt);
}

// ---- Navigation ----

struct BackCase {
    const char* name;
    int destination;
    std::optional<QString> category;
    int expectedDestination;
    std::optional<QString> expectedCategory;
    bool passedOn;
};

void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name;
}

class HomeControllerBack : public HomeControllerTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(HomeControllerBack, GoesOneStepTowardsTheHomeDestination) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("topic", "Fizika", "area")};
    store->saveOrganization(tree).waitForFinished();
    start();
    const BackCase& c = GetParam();
    controller->select(c.destination);
    controller->setCurrentCategory(c.category);
    EXPECT_EQ(controller->back(), !c.passedOn);
    EXPECT_EQ(controller->destination(), c.expectedDestination);
    EXPECT_EQ(controller->currentCategoryId(), c.expectedCategory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeControllerBack,
    ::testing::Values(BackCase{"progress", 3, std::nullopt, 0, std::nullopt, false},
                      BackCase{"more", 5, std::nullopt, 0, std::nullopt, false},
                      BackCase{"libraryTwoLevelsDeep", 2, QString("topic"), 2, QString("area"), false},
                      BackCase{"libraryAtAnArea", 2, QString("area"), 2, std::nullopt, false},
                      BackCase{"libraryTopLevel", 2, std::nullopt, 0, std::nullopt, false},
                      BackCase{"homeWhileIdle", 0, std::nullopt, 0, std::nullopt, true}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

TEST_F(HomeControllerTest, SelectingTheLibraryOpensItsTopLevelFromTheStart) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    start();
    int startRequests = 0;
    QObject::connect(controller.get(), &HomeController::libraryStartRequested, [&] { ++startRequests; });
    controller->openLibraryAt("area", false);
    EXPECT_EQ(controller->destination(), 2);
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("area"));
    EXPECT_EQ(startRequests, 0);
    controller->select(3);
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("area")) << "kept while elsewhere";
    controller->select(2);
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt);
    EXPECT_EQ(startRequests, 1);
    controller->select(6);
    controller->select(-1);
    EXPECT_EQ(controller->destination(), 2) << "numbers outside 0 to 5 change nothing";
}

// ---- Handed-over files ----

TEST_F(HomeControllerTest, TheStartUpPathComesFirstThenTheHostQueueOneAtATime) {
    host.queue << "/outside/queued-1.skribbet" << "/outside/queued-2.skribbet";
    make("/outside/start.skribbet");
    controller->start();  // the first import follows the first load at once
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    EXPECT_EQ(imported, QStringList{"/outside/start.skribbet"});
    EXPECT_TRUE(controller->isBusy()) << "each import runs as a guarded action";
    host.handOver("/outside/later.skribbet");
    ASSERT_TRUE(pumpUntil([&] { return controller->pendingPaths().size() == 3; }));
    pumpEvents();
    EXPECT_EQ(imported.size(), 1) << "the next waits for the running import and its reload";

    for (int i = 0; i < 3; ++i) {
        finishImport();
        ASSERT_TRUE(pumpUntil([&] { return imported.size() == i + 2; }));
    }
    finishImport();
    ASSERT_TRUE(idle());
    EXPECT_EQ(imported, QStringList({"/outside/start.skribbet", "/outside/queued-1.skribbet",
                                     "/outside/queued-2.skribbet", "/outside/later.skribbet"}));
    EXPECT_EQ(host.takeCalls, 2);
}

TEST_F(HomeControllerTest, FilesWaitWhileThePageIsNotOnTopUntilTheNextTrigger) {
    start();
    onTop = false;
    host.handOver("/outside/a.skribbet");
    ASSERT_TRUE(pumpUntil([&] { return controller->pendingPaths().size() == 1; }));
    pumpEvents();
    EXPECT_TRUE(imported.isEmpty());

    onTop = true;
    controller->drainOpenFiles();  // a page opened from here has closed
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    EXPECT_TRUE(controller->pendingPaths().isEmpty());
    finishImport();
    ASSERT_TRUE(idle());
}

TEST_F(HomeControllerTest, AFailedImportGoesOnWithTheNextFile) {
    start();
    std::vector<std::string> failures;
    QObject::connect(controller.get(), &HomeController::actionFailed,
                     [&](const std::exception_ptr& error) { failures.push_back(errorText(error)); });
    host.queue << "/outside/a.docx" << "/outside/b.skribbet";
    controller->receiveOpenFiles();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    std::exchange(importRunning, nullptr)
        ->setException(std::make_exception_ptr(FormatError("Odaberi .skribbet ili .skribbetpack datoteku.")));
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 2; }));
    EXPECT_EQ(failures, std::vector<std::string>{"Odaberi .skribbet ili .skribbetpack datoteku."});
    finishImport();
    ASSERT_TRUE(idle());
}

TEST_F(HomeControllerTest, AFailedFirstLoadKeepsTheStartUpPathAndTheHostQueueForTheFirstSuccess) {
    const QString blocker = folder.path() + "-blocker";
    QFile(blocker).open(QIODevice::WriteOnly);
    FileLibraryRepository blocked(blocker + "/library");
    host.queue << "/outside/queued.skribbet";
    start("/outside/start.skribbet", &blocked);
    ASSERT_EQ(controller->loadError(), std::optional<QString>("Biblioteku nije moguće učitati."));
    EXPECT_EQ(host.takeCalls, 0) << "nothing is taken from the host before a successful load";
    controller->drainOpenFiles();
    pumpEvents();
    EXPECT_TRUE(imported.isEmpty());

    QFile::remove(blocker);
    controller->reload();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 1; }));
    finishImport();
    ASSERT_TRUE(pumpUntil([&] { return imported.size() == 2; }));
    finishImport();
    ASSERT_TRUE(idle());
    EXPECT_EQ(imported, QStringList({"/outside/start.skribbet", "/outside/queued.skribbet"}));
}

}  // namespace
