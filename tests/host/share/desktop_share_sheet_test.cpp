#include "platform/desktop_share_sheet.h"
#include "support/pump_events.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The real sheet over a window on the offscreen platform.
class DesktopShareSheetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QWidget window;
    DesktopShareSheet* sheet = new DesktopShareSheet(&window);
    QString deck;

    void SetUp() override {
        deck = dir.filePath("Biologija; rm -rf x.skribbet");
        QFile f(deck);
        f.open(QIODevice::WriteOnly);
        f.write("PK");
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void fillWith(const QString& title) {
        sheet->setDataRequestedHandler([this, title](ShareDataRequest& request) {
            request.data().title = title;
            request.data().applicationName = "Veltrimo";
            request.data().description = "Skup kartica ili paket područja";
            request.data().setStorageItems({deck}, true);
        });
    }
};

TEST_F(DesktopShareSheetTest, OffersTheFileToTheDesktopsTargets) {
    fillWith("Biologija <b>1</b>");
    sheet->show();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->shownTitle(), "Biologija <b>1</b>");
    EXPECT_TRUE(sheet->shownText().startsWith("Biologija; rm -rf x.skribbet\n"));
    for (const char* name : {"share-email", "share-copy", "share-folder", "share-close"})
        EXPECT_TRUE(sheet->target(name)->isVisible()) << name;
    pumpEvents();
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), "share-sheet"));

    QTest::mouseClick(sheet->target("share-copy"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(deck)});
    EXPECT_EQ(copied->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(deck).toEncoded());
}

TEST_F(DesktopShareSheetTest, SendsTheFileAsAnAttachmentWithEachValueItsOwnArgument) {
    // A stand-in for xdg-email on the path records what it was given, one argument a line.
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    const QString log = dir.filePath("email.log");
    QFile script(bin + "/xdg-email");
    script.open(QIODevice::WriteOnly);
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);

    fillWith("Biologija $(touch pwned)");
    sheet->show();
    QTest::mouseClick(sheet->target("share-email"), Qt::LeftButton);
    qputenv("PATH", path);
    ASSERT_TRUE(pumpUntil([&] { return QFile(log).size() > 0; }, 10000));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--subject", "Biologija $(touch pwned)", "--attach", deck}));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(DesktopShareSheetTest, AFailedPackageShowsItsTextInPlaceOfTheTargets) {
    sheet->setDataRequestedHandler([](ShareDataRequest& request) {
        request.failWithDisplayText("Prilog nije dostupan. Pokušajte ponovno u aplikaciji Veltrimo.");
    });
    sheet->show();
    EXPECT_EQ(sheet->shownText(), "Prilog nije dostupan. Pokušajte ponovno u aplikaciji Veltrimo.");
    EXPECT_FALSE(sheet->target("share-email")->isVisible());
    EXPECT_FALSE(sheet->target("share-copy")->isVisible());
    EXPECT_FALSE(sheet->target("share-folder")->isVisible());
    EXPECT_TRUE(sheet->target("share-close")->isVisible());
    pumpEvents();
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), "share-sheet-failed"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
