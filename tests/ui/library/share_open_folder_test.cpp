#include "ui/library/library_fixture.h"

#include "support/child_processes.h"
#include "support/stand_in_program.h"
#include "ui/library/desktop_share_dialog.h"

#include <QDir>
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

    // The dialog asks the host's sheet once it is on screen, a turn of the event loop after it
    // opens: not busy before that means nothing, and a button pressed while it asks does nothing.
    bool sharedAndAnswered(const DesktopShareDialog* d) {
        return pumpUntil([&] { return !host.shared.isEmpty() && !d->isBusy(); }, 60000);
    }

    DesktopShareDialog* saveForSending(const QString& file) {
        open();
        DeckTile* tile = deckTile("Anatomija");
        if (!tile) return nullptr;
        QTest::mouseClick(tile->button("deck-share"), Qt::LeftButton);
        if (!waitForDialog<DesktopShareDialog>()) return nullptr;
        DesktopShareDialog* d = dialog<DesktopShareDialog>();
        if (!sharedAndAnswered(d)) return nullptr;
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

TEST_F(ShareOpenFolderTest, AFolderOpenerThatFailsAfterTheDialogMovedOnIsSaidWithThePath) {
    // xdg-open outlives the settle time, so the folder counts as shown; then it fails after all.
    xdgMime.print("pcmanfm.desktop");
    xdgOpen.exitWith(3);
    xdgOpen.holdRuns();
    const QString file = files.dir.filePath("Anatomija.skribbet");
    DesktopShareDialog* d = saveForSending(file);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->errorText(), std::nullopt) << "the quick answer: the folder may be on its way";
    BarLog bars(win.get());
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.runs().size() == 1; }, 60000));
    xdgOpen.releaseRuns();
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }, 60000));
    EXPECT_EQ(bars.texts(), QStringList{DesktopShareDialog::kFolderFailedLater + QDir::toNativeSeparators(file)});
    d->closeButton()->click();
    ASSERT_TRUE(settled());
}

// The host's sheet reports a target that failed after it closed: the open share dialog shows the
// host's sentence; once the dialog is closed, the window's bar does.
TEST_F(ShareOpenFolderTest, AShareFailureReportedLaterIsNeverDropped) {
    open();
    BarLog bars(win.get());
    DeckTile* tile = deckTile("Anatomija");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile->button("deck-share"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<DesktopShareDialog>());
    DesktopShareDialog* d = dialog<DesktopShareDialog>();
    ASSERT_TRUE(sharedAndAnswered(d));

    host.shareFailed("E-poštu nije moguće otvoriti.");
    ASSERT_TRUE(pumpUntil([&] { return d->errorText() == QString("E-poštu nije moguće otvoriti."); }));
    d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !ModalOverlay::topmost(); })) << "the dialog closes";
    EXPECT_EQ(bars.texts(), QStringList{}) << "said once, in the dialog";

    host.shareFailed("Mapu nije moguće otvoriti.");
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }));
    EXPECT_EQ(bars.texts(), QStringList{"Mapu nije moguće otvoriti."});
}

}  // namespace
