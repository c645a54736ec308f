/*
 * Exercises the back action, the current category and the switching of destinations in
 * HomeController, without building any widgets. The library underneath is a real file store in a
 * temporary folder. Tests write an organization tree to the store first and then call start(),
 * which creates the controller and pumps events until the first load ends. What a test writes
 * after that reaches the controller through library.reload().
 */
#include "ui/home/home_controller.h"

#include "data/library/library_state.h"
#include "data/store/file_library_repository.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/pump_events.h"
#include "ui/library/library_location.h"

#include <gtest/gtest.h>

namespace {

using samples::category;

// The home screen's navigation over the library's state, on a library in a temporary folder.
class HomeControllerTest : public ::testing::Test {
protected:
    // The order of these members matters: the store is opened from the folder, the library refers
    // to the store and the location to the library. Destruction runs in reverse, so the controller
    // goes before what it refers to.
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    LibraryState library{*store};
    LibraryLocation location{library};
    std::unique_ptr<HomeController> controller;

    // The controller is created before library.start(), so it is already there when the first load
    // reports. Whatever that load should find must be in the store before this call.
    void start() {
        controller = std::make_unique<HomeController>(library, location);
        library.start();
        ASSERT_TRUE(pumpUntil([&] { return !library.isBusy(); }));
    }
};

TEST_F(HomeControllerTest, TheBackActionDoesNothingWhileTheLibraryIsBusy) {
    start();
    controller->select(Destination::Progress);
    QPromise<void> release;
    release.start();
    // The action stays unfinished until release is finished, which keeps the library busy across
    // the first back(). The lambda refers to the local promise, so the test waits for done before
    // it returns.
    QFuture<void> done = library.guarded([&release] { return release.future(); });
    // back() returns true for an action it has taken care of. While busy it also returns true, so
    // the action is swallowed rather than passed on, though the destination stays Progress.
    EXPECT_EQ(controller->back(), true);
    EXPECT_EQ(controller->destination(), Destination::Progress);
    release.finish();
    ASSERT_TRUE(pumpUntilFinished(done));
    EXPECT_EQ(controller->back(), true);
    EXPECT_EQ(controller->destination(), Destination::Home);
}

TEST_F(HomeControllerTest, ARemovedCategoryTakesTheLibraryBackToItsTopLevel) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("topic", "Fizika", "area")};
    store->saveOrganization(tree).waitForFinished();
    start();
    controller->select(Destination::Library);
    controller->setCurrentCategory("topic");
    ASSERT_EQ(controller->currentCategoryId(), std::optional<QString>("topic"));
    controller->setCurrentCategory("nowhere");
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt) << "an unknown category is the top level";

    controller->setCurrentCategory("topic");
    // Drops "topic" and leaves its parent "area" in place. The expected result is still the top
    // level, not the parent.
    tree.categories.removeLast();
    store->saveOrganization(tree).waitForFinished();
    ASSERT_TRUE(pumpUntilFinished(library.reload()));
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt);
}

// ---- Navigation ----

struct BackCase {
    const char* name;
    Destination destination;
    std::optional<QString> category;
    Destination expectedDestination;
    std::optional<QString> expectedCategory;
    // True where back() returns false because there is no step left to take, as on the home
    // destination.
    bool passedOn;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name;
}

class HomeControllerBack : public HomeControllerTest, public ::testing::WithParamInterface<BackCase> {};

// With "topic" inside "area", repeated steps would lead from "topic" to "area", then to the
// library's top level, then to Home. Each row checks one such step.
TEST_P(HomeControllerBack, GoesOneStepTowardsTheHomeDestination) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt), category("topic", "Fizika", "area")};
    store->saveOrganization(tree).waitForFinished();
    start();
    const BackCase& c = GetParam();
    // The destination is selected before the category is set, because selecting the library goes
    // to its top level. The other way round, "libraryTwoLevelsDeep" would start at the top level
    // and end on Home.
    controller->select(c.destination);
    controller->setCurrentCategory(c.category);
    EXPECT_EQ(controller->back(), !c.passedOn);
    EXPECT_EQ(controller->destination(), c.expectedDestination);
    EXPECT_EQ(controller->currentCategoryId(), c.expectedCategory);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeControllerBack,
    ::testing::Values(
        BackCase{"progress", Destination::Progress, std::nullopt, Destination::Home, std::nullopt, false},
        BackCase{"more", Destination::More, std::nullopt, Destination::Home, std::nullopt, false},
        BackCase{"libraryTwoLevelsDeep", Destination::Library, QString("topic"), Destination::Library, QString("area"),
                 false},
        BackCase{"libraryAtAnArea", Destination::Library, QString("area"), Destination::Library, std::nullopt, false},
        BackCase{"libraryTopLevel", Destination::Library, std::nullopt, Destination::Home, std::nullopt, false},
        BackCase{"homeWhileIdle", Destination::Home, std::nullopt, Destination::Home, std::nullopt, true}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

TEST_F(HomeControllerTest, SelectingTheLibraryOpensItsTopLevelFromTheStart) {
    LibraryOrganization tree;
    tree.categories = {category("area", "Znanost", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    start();
    int startRequests = 0;
    QObject::connect(controller.get(), &HomeController::libraryStartRequested, [&] { ++startRequests; });
    // Opening the library at a level with false leaves the start request count at 0, while
    // select(Destination::Library) below clears the level and raises it to 1.
    controller->openLibraryAt("area", false);
    EXPECT_EQ(controller->destination(), Destination::Library);
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("area"));
    EXPECT_EQ(startRequests, 0);
    controller->select(Destination::Progress);
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("area")) << "kept while elsewhere";
    EXPECT_EQ(controller->shownCategoryId(), std::nullopt) << "a new deck is filed at a level only while it is shown";
    controller->select(Destination::Library);
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt);
    EXPECT_EQ(startRequests, 1);
    controller->selectIndex(6);
    controller->selectIndex(-1);
    EXPECT_EQ(controller->destination(), Destination::Library) << "numbers outside 0 to 5 change nothing";
}

TEST_F(HomeControllerTest, APackCategoryWaitsForTheReloadThatBringsIt) {
    start();
    // Unlike setCurrentCategory(), this accepts an id the library does not know yet and keeps it
    // until the next reload. That reload then decides: "pack-root" has arrived and stays,
    // "never-imported" has not and gives way to the top level.
    controller->openLibraryAfterReload("pack-root");
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("pack-root"));
    LibraryOrganization tree;
    tree.categories = {category("pack-root", "Kemija", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    ASSERT_TRUE(pumpUntilFinished(library.reload()));
    EXPECT_EQ(controller->currentCategoryId(), std::optional<QString>("pack-root"));

    controller->openLibraryAfterReload("never-imported");
    ASSERT_TRUE(pumpUntilFinished(library.reload()));
    EXPECT_EQ(controller->currentCategoryId(), std::nullopt) << "a category the reload does not bring";
}

}  // namespace
