#include "ui/library/library_fixture.h"

#include "support/stand_in_program.h"
#include "ui/library/desktop_share_dialog.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The share dialog of a deck tile, saved for sending. No file manager answers on the session bus
// here, so the folder goes to the stand-in xdg-open.
class ShareOpenFolderTest : public LibraryScreenTest {
protected:
    StandInProgram xdgOpen{"xdg-open"};

    void SetUp() override {
        LibraryScreenTest::SetUp();
        ASSERT_TRUE(xdgOpen.isValid());
        store->save(deck("deck-a", "Anatomija")).waitForFinished();
    }

    DesktopShareDialog* saveForSending(const QString& file) {
        open();
        DeckTile* tile = deckTile("Anatomija");
        if (!tile) return nullptr;
        QTest::mouseClick(tile->button("deck-share"), Qt::LeftButton);
        if (!waitForDialog<DesktopShareDialog>()) return nullptr;
        DesktopShareDialog* d = dialog<DesktopShareDialog>();
        if (!pumpUntil([&] { return !d->isBusy(); }, 10000)) return nullptr;
        picker->saveAnswer = file;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        if (!pumpUntil([&] { return d->savedPath() && !d->isBusy(); }, 10000)) return nullptr;
        return d;
    }
};

TEST_F(ShareOpenFolderTest, AFolderThatCannotBeOpenedIsSaidAndThePathStays) {
    xdgOpen.exitWith(3);  // xdg-open's "no method available"
    const QString file = files.dir.filePath("Anatomija.skribbet");
    DesktopShareDialog* d = saveForSending(file);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(xdgOpen.arguments().size(), 1) << "the save shows the folder at once";
    EXPECT_EQ(d->errorText(), DesktopShareDialog::kRevealFailed);
    EXPECT_EQ(d->findChild<QLabel*>("share-saved-path")->text(), file);
    EXPECT_EQ(d->saveButton()->text(), "Otvori mapu");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // "Otvori mapu" tries again; once the folder opens the sentence goes.
    xdgOpen.exitWith(0);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.arguments().size() == 2 && !d->isBusy(); }, 10000));
    EXPECT_EQ(d->errorText(), std::nullopt);
    EXPECT_EQ(xdgOpen.arguments().last(), QUrl::fromLocalFile(files.dir.path()).toString(QUrl::FullyEncoded));
    d->closeButton()->click();
    ASSERT_TRUE(settled());
}

}  // namespace
