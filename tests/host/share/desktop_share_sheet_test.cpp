#include "platform/desktop_share_sheet.h"
#include "support/child_processes.h"
#include "support/pump_events.h"
#include "support/screenshot.h"
#include "support/stand_in_program.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

// The real sheet over a window on the offscreen platform.
class DesktopShareSheetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QWidget window;
    // A child of the window, which deletes it. A test that deletes the sheet itself does so while
    // the window lives, and Qt then takes it off the window's list of children.
    DesktopShareSheet* sheet = new DesktopShareSheet(&window);
    QString deck;

    void SetUp() override {
        // The spaces and the semicolon would split this path into several commands if it ever went
        // through a shell.
        deck = dir.filePath("Biologija; rm -rf x.skribbet");
        QFile f(deck);
        f.open(QIODevice::WriteOnly);
        f.write("PK");
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void fillWith(const QString& title) {
        // The title is copied into the handler, but deck is read through this when the request is
        // filled. A test that wants another file must therefore change deck before that.
        sheet->setDataRequestedHandler([this, title](ShareDataRequest& request) {
            request.data().title = title;
            request.data().applicationName = "Veltrimo";
            request.data().description = "Skup kartica ili paket područja";
            request.data().setStorageItems({deck}, true);
        });
    }
};

TEST_F(DesktopShareSheetTest, OffersTheFileToTheDesktopsTargets) {
    // The title carries markup, which must be shown as plain characters and not as bold text.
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
    // The clipboard holds the file in two forms: the general list of URLs, and the form file
    // managers read, where a first line "copy" is followed by the encoded URL.
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(deck)});
    EXPECT_EQ(copied->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(deck).toEncoded());
}

TEST_F(DesktopShareSheetTest, SendsTheFileAsAnAttachmentWithEachValueItsOwnArgument) {
    ChildProcessWatch children;
    StandInPath path;
    StandInProgram xdgEmail("xdg-email", path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(xdgEmail.isValid() && xdgMime.isValid());
    // The sheet starts the mail opener only when xdg-mime names a handler for mailto links.
    xdgMime.print("thunderbird.desktop");

    fillWith("Biologija $(touch pwned)");
    sheet->show();
    QTest::mouseClick(sheet->target("share-email"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !sheet->isVisible(); }, 30000));
    EXPECT_EQ(xdgMime.runs(), (QList<QStringList>{{"query", "default", "x-scheme-handler/mailto"}}));
    // Compares the whole argument list. The title arrives as one argument with its $( ) unchanged,
    // so nothing expanded or split it on the way.
    EXPECT_EQ(xdgEmail.runs(), (QList<QStringList>{{"--subject", "Biologija $(touch pwned)", "--attach", deck}}));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_EQ(sheet->shownFailure(), "");
    EXPECT_TRUE(children.allEnded());
}

// The widest line of `text` as a word-wrapped label lays it out at `width`.
qreal widestLine(const QString& text, const QFont& font, int width) {
    qreal widest = 0;
    // QTextLayout does not break lines at a newline character, so each paragraph is laid out by
    // itself.
    for (const QString& paragraph : text.split('\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks only between words. A word wider than the label stays on one line and makes the
        // result larger than the width, which is how a text that does not fit shows up.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what fills the line with text, so it has to come before the
            // measuring.
            line.setLineWidth(width);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return widest;
}

TEST_F(DesktopShareSheetTest, ALongTitleAndFileNameStayInsideThePanel) {
    QString word;
    while (word.size() < 200) word += "Fotosinteza";
    // The loop stops at 19 times 11 letters, 209, and this cuts the word to exactly 200. Without a
    // space in it, the title offers no place to wrap.
    word.truncate(200);
    deck = dir.filePath(word.left(80) + ".skribbet");
    // SetUp created a file under the old name only, so the renamed deck needs its own.
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    fillWith(word);
    sheet->show();
    pumpEvents();
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), "share-sheet-long-title"));

    auto* panel = sheet->findChild<QWidget*>("share-sheet-panel");
    auto* title = sheet->findChild<QLabel*>("share-sheet-title");
    auto* text = sheet->findChild<QLabel*>("share-sheet-text");
    ASSERT_TRUE(panel && title && text);
    for (QLabel* label : {title, text}) {
        // The label's position is mapped to the panel's coordinates, since the two need not be
        // direct parent and child.
        EXPECT_TRUE(panel->rect().contains(QRect(label->mapTo(panel, QPoint(0, 0)), label->size())))
            << label->objectName().toStdString();
    }
    // The title is one line, cut with an ellipsis where the panel ends.
    EXPECT_TRUE(sheet->shownTitle().endsWith(QChar(0x2026))) << sheet->shownTitle().toStdString();
    // Without the ellipsis, what is left must be an unchanged beginning of the title.
    EXPECT_TRUE(word.startsWith(sheet->shownTitle().chopped(1)));
    EXPECT_LE(title->fontMetrics().horizontalAdvance(sheet->shownTitle()), title->contentsRect().width());
    // The file name is shown whole, broken over lines that each fit.
    EXPECT_TRUE(sheet->shownText().startsWith(word.left(80) + ".skribbet\n"));
    // Measures the label's own text with its own font and inner width, so the result follows what
    // is really drawn.
    EXPECT_LE(widestLine(text->text(), text->font(), text->contentsRect().width()), text->contentsRect().width());
}

// A target whose program cannot take the file says so; the sheet stays open with the file where it is.
struct OpenerCase {
    const char* name;
    const char* target;
    const char* opener;
    bool handlerNamed;  // the desktop names a program for the target's kind
    // False removes the opener from the path, so that starting it fails.
    bool present;
    // The exit code of the opener. It decides the outcome only if the program ends within the
    // settle time.
    int status;
    bool staysOpen;  // runs until the test lets it end, as a mail program or file manager does
    // How long the sheet waits for a running opener before it counts the file as taken. With 0 ms
    // a program that stays open is taken at once; with an hour the exit code decides.
    std::chrono::milliseconds settle;
    // The expected outcome: true when the sheet should close, false when it should stay open with
    // a failure text.
    bool took;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class SheetTarget : public DesktopShareSheetTest, public ::testing::WithParamInterface<OpenerCase> {};

constexpr auto kAlwaysEnds = 1h;  // longer than any stand-in that ends by itself runs

TEST_P(SheetTarget, SaysWhenItsProgramCannotTakeTheFile) {
    const OpenerCase& c = GetParam();
    ChildProcessWatch children;
    StandInPath path;
    StandInProgram opener(c.opener, path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(opener.isValid() && xdgMime.isValid());
    if (c.handlerNamed) xdgMime.print("handler.desktop");
    opener.exitWith(c.status);
    if (!c.present) opener.remove();
    if (c.staysOpen) opener.holdRuns();
    sheet->setOpenerSettle(c.settle);
    fillWith("Biologija");
    sheet->show();

    QTest::mouseClick(sheet->target(c.target), Qt::LeftButton);
    // The other targets are locked from the click until the answer. After a failure they are free
    // again, as checked below.
    EXPECT_FALSE(sheet->target("share-copy")->isEnabled()) << "no second target while one runs";
    if (c.took) {
        ASSERT_TRUE(pumpUntil([&] { return !sheet->isVisible(); }, 30000));
        EXPECT_EQ(sheet->shownFailure(), "");
    } else {
        ASSERT_TRUE(pumpUntil([&] { return !sheet->shownFailure().isEmpty(); }, 30000));
        EXPECT_TRUE(sheet->isVisible());
        // The folder sentence is followed by the path of the file, so the user can still find it
        // without a file manager.
        const QString expected = QString(c.target) == "share-email"
                                     ? DesktopShareSheet::kNoMailProgram
                                     : DesktopShareSheet::kNoFileManager + "\n" + deck;
        EXPECT_EQ(sheet->shownFailure(), expected);
        auto* title = sheet->findChild<QLabel*>("share-sheet-title");
        auto* text = sheet->findChild<QLabel*>("share-sheet-text");
        auto* failure = sheet->findChild<QLabel*>("share-failure");
        ASSERT_TRUE(title && text && failure);
        EXPECT_TRUE(failure->isVisible());
        // Each text is as tall as its lines, so no gap opens between them.
        EXPECT_EQ(title->height(), title->sizeHint().height());
        // The text wraps, so its right height depends on its width; a plain size hint would not do
        // here.
        EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
        EXPECT_EQ(failure->height(), failure->heightForWidth(failure->width()));
        EXPECT_TRUE(sheet->target("share-copy")->isEnabled()) << "another target can still take the file";
        EXPECT_TRUE(QFile::exists(deck));
    }
    // No run is expected when the opener is missing, and none when no handler was named, even
    // though the opener is there.
    const bool started = c.present && c.handlerNamed;
    ASSERT_TRUE(pumpUntil([&] { return opener.runs().size() == (started ? 1 : 0); }, 10000));
    pumpEvents();
    if (!c.took) {
        EXPECT_TRUE(saveScreenshot(window.grab().toImage(), QString("share-sheet-") + c.name));
    }
    // The test is over for the program that stays open too.
    opener.endRuns();
    EXPECT_TRUE(children.allEnded());
}

// Taken means ended with status 0 or still running after the settle time. FolderOpens ends with 0,
// MailProgramStaysOpen outlasts 0 ms; MailProgramFails ends with 3 inside the hour. In the two
// rows without a named handler the opener would stay open and count as taken, so starting it by
// mistake would close the sheet and fail the test.
INSTANTIATE_TEST_SUITE_P(
    Targets, SheetTarget,
    ::testing::Values(
        OpenerCase{"NoMailProgram", "share-email", "xdg-email", false, true, 3, true, 0ms, false},
        OpenerCase{"MailProgramFails", "share-email", "xdg-email", true, true, 3, false, kAlwaysEnds, false},
        OpenerCase{"NoMailOpener", "share-email", "xdg-email", true, false, 0, false, kAlwaysEnds, false},
        OpenerCase{"MailProgramStaysOpen", "share-email", "xdg-email", true, true, 0, true, 0ms, true},
        // No file manager answers on the session bus here, so the folder goes to xdg-open.
        OpenerCase{"NoFileManager", "share-folder", "xdg-open", false, true, 3, true, 0ms, false},
        OpenerCase{"FolderOpenerFails", "share-folder", "xdg-open", true, true, 4, false, kAlwaysEnds, false},
        OpenerCase{"FolderOpens", "share-folder", "xdg-open", true, true, 0, false, kAlwaysEnds, true},
        OpenerCase{"FileManagerStaysOpen", "share-folder", "xdg-open", true, true, 0, true, 0ms, true}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

// A program that outlives the settle time counts as having taken the file and the sheet closes;
// should it fail after all, or fail once the sheet was closed by hand, the sheet's sentence goes to
// the target-failed handler (the application shows it), since the sheet can no longer say it.
struct LateCase {
    const char* name;
    const char* target;
    const char* opener;
    bool closedByHand;  // Escape before the answer came
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateTarget : public DesktopShareSheetTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateTarget, AFailureAfterTheSheetMovedOnIsReported) {
    const LateCase& c = GetParam();
    StandInPath path;
    StandInProgram opener(c.opener, path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(opener.isValid() && xdgMime.isValid());
    xdgMime.print("handler.desktop");
    opener.exitWith(3);
    // Held with a settle time of 0, the opener is still running when the sheet makes up its mind,
    // so the sheet closes first and the status 3 comes later.
    if (!c.closedByHand) {
        opener.holdRuns();
        sheet->setOpenerSettle(0ms);
    }
    QStringList reported;
    sheet->setTargetFailedHandler([&](const QString& sentence) { reported << sentence; });
    fillWith("Biologija");
    sheet->show();

    QTest::mouseClick(sheet->target(c.target), Qt::LeftButton);
    if (c.closedByHand) {
        // Sent without waiting for the opener, so the sheet is closed by the user and not by an
        // answer.
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_FALSE(sheet->isVisible());
    } else {
        ASSERT_TRUE(pumpUntil([&] { return !sheet->isVisible(); }, 30000)) << "still running counts as taken";
        EXPECT_EQ(reported, QStringList{});
        // The run must be recorded before it is released; this makes sure that the program has
        // really started.
        ASSERT_TRUE(pumpUntil([&] { return opener.runs().size() == 1; }, 30000));
        opener.releaseRuns();
    }
    ASSERT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }, 30000));
    const QString expected = QString(c.target) == "share-email" ? DesktopShareSheet::kNoMailProgram
                                                                : DesktopShareSheet::kNoFileManager + "\n" + deck;
    // Exactly one report, with the same sentence the open sheet would have shown.
    EXPECT_EQ(reported, QStringList{expected});
    EXPECT_EQ(sheet->shownFailure(), "") << "the closed sheet shows nothing of it";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LateTarget,
    ::testing::Values(LateCase{"MailProgramFailsAfterTheSettleTime", "share-email", "xdg-email", false},
                      LateCase{"FolderOpenerFailsAfterTheSettleTime", "share-folder", "xdg-open", false},
                      LateCase{"MailProgramFailsOnceTheSheetWasClosed", "share-email", "xdg-email", true}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// The window may go, and the sheet with it, while a target's program is still being started: its
// answer, when it comes, finds no sheet to tell and touches nothing of it.
TEST_F(DesktopShareSheetTest, ATargetsAnswerAfterTheSheetIsGoneIsDropped) {
    StandInPath path;
    StandInProgram xdgEmail("xdg-email", path);
    StandInProgram xdgMime("xdg-mime", path);
    ASSERT_TRUE(xdgEmail.isValid() && xdgMime.isValid());
    xdgMime.print("handler.desktop");
    xdgEmail.exitWith(3);
    xdgEmail.holdRuns();
    // With an hour to settle, the sheet is still waiting for the held program when it is deleted
    // below.
    sheet->setOpenerSettle(kAlwaysEnds);
    QStringList reported;
    sheet->setTargetFailedHandler([&](const QString& sentence) { reported << sentence; });
    fillWith("Biologija");
    sheet->show();

    QTest::mouseClick(sheet->target("share-email"), Qt::LeftButton);
    // Only once the program runs is there an answer on its way that can outlive the sheet.
    ASSERT_TRUE(pumpUntil([&] { return xdgEmail.runs().size() == 1; }, 30000));
    delete sheet;
    // Leaves no pointer to the deleted sheet in the fixture.
    sheet = nullptr;
    xdgEmail.releaseRuns();
    // The sheet starts its programs on the shared pool: once that is idle the answer has come.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    // Delivers whatever the pool thread queued for this thread. Without it the list would be empty
    // simply because nothing had been handled yet.
    pumpEvents();
    EXPECT_EQ(reported, QStringList{});
}

TEST_F(DesktopShareSheetTest, AFailedPackageShowsItsTextInPlaceOfTheTargets) {
    // The handler gives a failure text instead of a file, so nothing is left to send and only the
    // close button may remain.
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
    // Escape closes the sheet in this state too.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
