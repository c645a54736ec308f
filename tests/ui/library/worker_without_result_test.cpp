/*
 * Confirms a pack import while the library listing its plan needs ends without a result, and
 * checks that nothing is written or reported and that the screen stays usable. The pack is made
 * from the fixture's own store; the screen is then shown over a ListingDroppingStore, which drops
 * one listing on request. A second import on the same page gets a normal listing and reaches
 * importPack.
 */
#include "ui/library/library_fixture.h"

#include "domain/library_pack_codec.h"
#include "support/empty_library_store.h"
#include "ui/library/pack_import_dialog.h"

#include <QFile>
#include <QPromise>

#include <utility>

namespace {

// An empty library whose next listing can be made to end without a result, as a read does when
// its worker is dropped, and that counts the pack imports it is asked to write.
class ListingDroppingStore : public EmptyLibraryStore {
public:
    // Cleared by the listing that uses it up, so a test can also tell from it whether the library
    // was read.
    bool dropNextListing = false;
    int imports = 0;

    QFuture<QList<SkribDocument>> list() override {
        // Reads and clears the flag in one step, so only one listing is dropped.
        if (!std::exchange(dropNextListing, false)) return EmptyLibraryStore::list();
        QPromise<QList<SkribDocument>> promise;
        promise.start();
        // Cancelled and then finished, the future ends with no result in it. Without finish()
        // whoever waits for it would wait on.
        promise.future().cancel();
        promise.finish();
        return promise.future();
    }
    QFuture<void> importPack(const PackImportPlan&) override {
        ++imports;
        return QtFuture::makeReadyFuture();
    }
};

class WorkerWithoutResultTest : public LibraryScreenTest {};

TEST_F(WorkerWithoutResultTest, AnImportPlanThatEndsWithoutAResultImportsNothing) {
    LibraryOrganization tree;
    tree.categories = {category("kem", "Kemija", std::nullopt)};
    store->saveOrganization(tree).waitForFinished();
    storeDeck(deck("k1", "Atomi"), "kem");
    const QString packPath = files.dir.filePath("Kemija.skribbetpack");
    {
        // The block closes the file when it ends, so the whole pack is on disk before the import
        // reads it.
        QFile f(packPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LibraryPackCodec::encode(LibraryPack::select(storedTree(), store->list().result(), "kem", {"k1"})));
    }

    ListingDroppingStore library;
    showHome(1280, 900, std::nullopt, &library);
    home->controller().select(Destination::Library);
    ASSERT_TRUE(settled());
    BarLog bars(win.get());
    picker->openAnswer = packPath;
    QTest::mouseClick(pageButton("library-import"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<PackImportDialog>(10000));
    // Set only once the dialog is open; a listing read on the way there would otherwise use up the
    // flag before the plan is made.
    library.dropNextListing = true;
    QTest::mouseClick(dialog<PackImportDialog>()->importButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(library.dropNextListing) << "the plan read the library";
    EXPECT_EQ(library.imports, 0);
    EXPECT_EQ(bars.texts(), QStringList()) << "taken as cancelled: nothing to tell";
    EXPECT_EQ(dialog<PackImportDialog>(), nullptr);

    // The screen takes the next action.
    QTest::mouseClick(pageButton("library-import"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<PackImportDialog>(10000));
    QTest::mouseClick(dialog<PackImportDialog>()->importButton(), Qt::LeftButton);
    // The count is still 0 from the first attempt, so 1 means that just this import was written.
    ASSERT_TRUE(pumpUntil([&] { return library.imports == 1; }));
}

}  // namespace
