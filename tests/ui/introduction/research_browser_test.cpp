// "Otvori istraživanje" with the real browser hand-off: xdg-open's exit status decides, and the
// address has a context menu with "Kopiraj" for when no browser opens it.
#include "support/pump_events.h"
#include "support/stand_in_program.h"
#include "support/ui_test_support.h"

#include "ui/introduction/research_sheet.h"
#include "ui/shell/browser_opener.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

namespace {

const QString kNoBrowser =
    QStringLiteral("Preglednik nije moguće otvoriti. Poveznicu možeš kopirati iz popisa izvora.");

// Opens the sheet in a window and replaces the program that is handed the addresses. Each test
// compares two records: the arguments the program wrote to a log, and the texts of the message
// bars.
class ResearchBrowser : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(1280, 720);
        MessageBarHost* bars = MessageBarHost::of(win.get());
        // Records each text as its bar appears, so one that has already left still counts and a
        // repeated one shows up twice.
        QObject::connect(bars, &MessageBarHost::barShown, bars, [this](const QString& text) { shown << text; });
        sheet = new ResearchSheet(win.get(), false);
        sheet->open();
        pumpEvents();
    }
    void TearDown() override {
        // The program and the settle time are global to the opener, so they go back to their
        // defaults for the next test.
        browser_opener::setProgram({});
        browser_opener::setSettle({});
        // A test may have closed the sheet already; the QPointer is then null once the sheet is
        // deleted.
        if (sheet) sheet->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    // A stand-in for xdg-open that notes its arguments and ends with `status`.
    void fakeOpener(int status) {
        // One script for each status, all appending to the same log.
        const QString path = dir.filePath(QStringLiteral("xdg-open-%1").arg(status));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes each argument on a line of its own and then ends with the status,
        // "exit 3" for 3.
        file.write("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> '" + QFile::encodeName(log()) +
                   "'\nexit " + QByteArray::number(status) + "\n");
        // Closing writes the buffered text out; Linux also refuses to run a file that is still
        // open for writing.
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        browser_opener::setProgram(path);
    }
    QString log() const { return dir.filePath("arguments.log"); }
    QStringList arguments() const {
        QFile file(log());
        // No log means that the program has not run, which reads as no arguments.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QStringList shown;  // every message bar's text, in order
    std::unique_ptr<QWidget> win;
    QPointer<ResearchSheet> sheet;
};

TEST_F(ResearchBrowser, NoBrowserGivesTheSentenceAndABrowserNone) {
    struct Case {
        int status;
        bool sentence;
    };
    for (const Case c : {Case{3, true}, Case{0, false}, Case{4, true}}) {
        SCOPED_TRACE(c.status);
        fakeOpener(c.status);
        // The log grows with each run, so without this the second case would find two addresses
        // and its wait for one would fail.
        QFile::remove(log());
        QTest::mouseClick(find<QPushButton>(sheet, "introduction-source-1"), Qt::LeftButton);
        // The address as the one argument, exactly as listed.
        ASSERT_TRUE(pumpUntil([&] { return arguments().size() == 1; }));
        EXPECT_EQ(arguments(), QStringList{researchSources()[1].url});
        if (c.sentence) {
            EXPECT_TRUE(pumpUntil([&] { return shown == QStringList{kNoBrowser}; }));
        } else {
            // Nothing signals that a message will not come, so the test gives it a fixed time to
            // appear.
            QTest::qWait(300);
            EXPECT_EQ(shown, QStringList{});
        }
        shown.clear();
    }
}

TEST_F(ResearchBrowser, AMissingOpenerProgramCountsAsNoBrowser) {
    // Here the program cannot even be started, so there is no exit status to go by.
    browser_opener::setProgram(dir.filePath("no-such-program"));
    QTest::mouseClick(find<QPushButton>(sheet, "introduction-source-0"), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return shown == QStringList{kNoBrowser}; }));
}

TEST_F(ResearchBrowser, OnlyWebAddressesAreHandedOver) {
    fakeOpener(0);
    // A local file, a script and a text that a program would read as an option. The last has no
    // scheme at all.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-h"}) {
        QFuture<bool> opened = browser_opener::open(QUrl(QString::fromLatin1(address)), win.get(), kNoBrowser);
        ASSERT_TRUE(pumpUntilFinished(opened)) << address;
        // Checked first because result() needs a result to be there.
        ASSERT_EQ(opened.resultCount(), 1) << address;
        EXPECT_FALSE(opened.result()) << address;
    }
    EXPECT_EQ(arguments(), QStringList{});
}

// xdg-open may stay until the browser it started ends: one that outlives the settle time counts as
// opened, and should it fail after all the sentence is still said, with the sheet closed meanwhile.
TEST_F(ResearchBrowser, AnOpenerThatFailsAfterTheSettleTimeIsStillSaid) {
    StandInProgram xdgOpen("xdg-open");
    ASSERT_TRUE(xdgOpen.isValid());
    xdgOpen.exitWith(3);
    xdgOpen.holdRuns();
    browser_opener::setProgram({});
    // Far shorter than the held run, so the future has to answer while the program is still
    // running.
    browser_opener::setSettle(std::chrono::milliseconds(1));
    QFuture<bool> opened = browser_opener::open(QUrl(researchSources()[1].url), sheet, kNoBrowser);
    ASSERT_TRUE(pumpUntilFinished(opened));
    ASSERT_EQ(opened.resultCount(), 1);
    EXPECT_TRUE(opened.result()) << "the quick answer: still running counts as opened";
    ASSERT_TRUE(pumpUntil([&] { return xdgOpen.runs().size() == 1; }));
    // The sheet was passed as the opener's widget; closing it now shows that the late message does
    // not depend on it.
    sheet->done(false);
    pumpEvents();
    EXPECT_EQ(shown, QStringList{});
    xdgOpen.releaseRuns();
    EXPECT_TRUE(pumpUntil([&] { return shown == QStringList{kNoBrowser}; }));
}

TEST_F(ResearchBrowser, TheAddressMenuCopiesIt) {
    auto* address = find<QLabel>(sheet, "research-url-0");
    QStringList items;
    QObject::connect(sheet, &ResearchSheet::addressMenuShown, sheet, [&](QMenu* menu) {
        for (QAction* action : menu->actions()) items << action->text();
        // Queued, so it runs inside the menu's own event loop, where it picks the first entry and
        // closes the menu. Only then does sendEvent() below return, and the results can be read at
        // once.
        QTimer::singleShot(0, menu, [menu] {
            menu->actions().first()->trigger();
            menu->close();
        });
    });
    // Emptied so that an address left from before cannot satisfy the check.
    QApplication::clipboard()->clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), address->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(address, &event);
    EXPECT_EQ(items, (QStringList{"Kopiraj", "Odaberi sve"}));
    EXPECT_EQ(QApplication::clipboard()->text(), researchSources()[0].url);
}

}  // namespace

// The sign-in's launcher: the same exit status, as a future.
TEST_F(ResearchBrowser, TheFutureFormTellsWhetherTheBrowserOpened) {
    for (const int status : {0, 3}) {
        fakeOpener(status);
        QFuture<bool> opened =
            browser_opener::open(QUrl(QStringLiteral("https://example.org/a?b=c")), win.get(), kNoBrowser);
        ASSERT_TRUE(pumpUntilFinished(opened));
        ASSERT_EQ(opened.resultCount(), 1);
        EXPECT_EQ(opened.result(), status == 0) << status;
    }
    // The log is not removed between the two runs, so it holds the address once for each status,
    // with its query unchanged.
    EXPECT_EQ(arguments(), QStringList({QStringLiteral("https://example.org/a?b=c"),
                                        QStringLiteral("https://example.org/a?b=c")}));
    QFuture<bool> refused = browser_opener::open(QUrl(QStringLiteral("file:///etc/passwd")), win.get(), kNoBrowser);
    ASSERT_TRUE(pumpUntilFinished(refused));
    EXPECT_FALSE(refused.result());
}
