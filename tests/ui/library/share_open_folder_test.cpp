#include "ui/library/library_fixture.h"

#include "support/child_processes.h"
#include "support/stand_in_program.h"
#include "ui/library/desktop_share_dialog.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The share dialog of a deck tile, saved for sending. No file manager answers on the session bus
// here, so the folder goes to the stand-in xdg-open; the PATH holds the stand-ins alone.
class ShareOpenFolderTest : public LibraryScreenTest {
protected:
    ChildProcessWatch children;
    StandInPath path;
    StandInProgram xdgOpen{"xdg-open", path};
    StandInProgram xdgMime{"xdg-mime", path};

    void SetUp() override {
        LibraryScreenTest::SetUp();
        ASSERT_TRUE(xdgOpen.isValid() && xdgMime.isValid());
        store->save(deck("deck-a", "Anatomija")).waitForFinished();
    }

    DesktopShareDialog* saveForSending(const QString& file) {
        open();
        DeckTile* tile = deckTile("Anatomija");
        if (!tile) return nullptr;
        QTest::mouseClick(tile->button("deck-share"), Qt::LeftButton);
        if (!waitForDialog<DesktopShareDialog>()) return nullptr;
        DesktopShareDialog* d = dialog<DesktopShareDialog>();
        if (!pumpUntil([&] { return !d->isBusy(); }, 60000)) return nullptr;
        picker->saveAnswer = file;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        if (!pumpUntil([&] { return d->savedPath() && !d->isBusy(); }, 60000)) return nullptr;
        return d;
    }
};

TEST_F(ShareOpenFolderTest, AFolderThatCannotBeOpenedIsSaidAndThePathStays) {
    // Nothing is set up for folders, and an xdg-open started anyway would take long to give up: the
    // failure is said all the same.
    xdgOpen.exitWith(3);
    xdgOpen.holdRuns();
    const QString file = files.dir.filePath("Anatomija.skribbet");
    DesktopShareDialog* d = saveForSending(file);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(xdgMime.runs().size(), 1) << "the save shows the folder at once";
    EXPECT_EQ(xdgOpen.runs().size(), 0);
    EXPECT_EQ(d->errorText(), "Datoteka je spremljena. Mapu možete otvoriti ručno prema putanji iznad.");
    auto* pathLabel = d->findChild<QLabel*>("share-saved-path");
    auto* errorLabel = d->findChild<QLabel*>("share-error");
    ASSERT_TRUE(pathLabel && errorLabel);
    EXPECT_EQ(pathLabel->text(), file);
    pumpEvents();
    ASSERT_TRUE(pathLabel->isVisible() && errorLabel->isVisible());
    EXPECT_LT(pathLabel->mapTo(d, QPoint(0, pathLabel->height())).y(), errorLabel->mapTo(d, QPoint(0, 0)).y())
        << "the sentence points up at the path";
    EXPECT_EQ(d->saveButton()->text(), "Otvori mapu");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // "Otvori mapu" tries again; once the folder opens the sentence goes.
    xdgOpen.releaseRuns();
    xdgMime.print("pcmanfm.desktop");
    xdgOpen.exitWith(0);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.runs().size() == 1 && !d->isBusy(); }, 60000));
    EXPECT_EQ(d->errorText(), std::nullopt);
    EXPECT_EQ(xdgOpen.arguments().last(), QUrl::fromLocalFile(files.dir.path()).toString(QUrl::FullyEncoded));
    d->closeButton()->click();
    ASSERT_TRUE(settled());
    xdgOpen.endRuns();
    EXPECT_TRUE(children.allEnded());
}

}  // namespace
