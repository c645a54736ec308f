/*
 * Drives the share dialog through sharing, failing, timing out and saving, with the test playing
 * the host. open() gives the dialog actions that return unfinished futures and keeps their
 * promises in the fixture; a test waits for a request, finishes `sharing` or `saving`, and checks
 * what the dialog shows. The dialog shares by itself shortly after it opens, so `sharing` is null
 * until that request has come and tests wait for it first. Other tests put a page and a sheet
 * around the dialog to follow Escape and the focus, and the last one checks errorCodeIn alone.
 */
#include "ui/library/desktop_share_dialog.h"

#include "core/channel_error.h"
#include "data/broadcast_event.h"
#include "data/ports/share_refused.h"
#include "support/ui_test_support.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/focus_visibility.h"

#include <QPromise>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// The dialog over a window, with actions the test answers by hand.
class ShareDialogTest : public UiTest {
protected:
    std::unique_ptr<QWidget> win;
    // The dialog gets a pointer to this, so TearDown destroys the window and the dialog in it
    // while this still lives.
    BroadcastTextEvent errors;
    std::shared_ptr<QPromise<void>> sharing;
    std::shared_ptr<QPromise<std::optional<QString>>> saving;
    int shares = 0;
    QStringList revealed;
    bool revealFails = false;
    // Belongs to the dialog opened last and finishes when that dialog ends, whether by a key, a
    // button or the loss of its window.
    QFuture<void> closed;

    void SetUp() override {
        UiTest::SetUp();
        // A share the test leaves unanswered stays so for as long as it needs, however slow the machine.
        DesktopShareDialog::setShareTimeoutForTests(3'600'000);
        win = window(900, 700);
    }
    void TearDown() override {
        // The time-out is static and would carry over into later tests. The loop after it relies
        // on done() taking the overlay off the top; otherwise it would not end.
        DesktopShareDialog::setShareTimeoutForTests(DesktopShareDialog::kShareTimeoutMs);
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }
    // Opens the dialog and returns it at once, before it has asked to share. The check inside is
    // an EXPECT because GoogleTest's ASSERT macros work only in functions returning void.
    DesktopShareDialog* open() {
        DesktopShareDialog::Actions actions;
        actions.fileName = "Biologija.skribbet";
        actions.onShare = [this] {
            ++shares;
            // A new promise for each request, so a second share does not meet one that is already
            // finished.
            sharing = std::make_shared<QPromise<void>>();
            sharing->start();
            return sharing->future();
        };
        actions.onSave = [this] {
            saving = std::make_shared<QPromise<std::optional<QString>>>();
            saving->start();
            return saving->future();
        };
        actions.onOpenFolder = [this](const QString& path) {
            revealed << path;
            // revealFails is read at each call, so a test can flip it while the dialog is open.
            // The future is nested: the outer one is the quick answer to the request, the inner
            // one the outcome known later. A failure here is set on the outer one.
            return revealFails ? QtFuture::makeExceptionalFuture<QFuture<void>>(
                                     std::make_exception_ptr(std::runtime_error("no")))
                               : QtFuture::makeReadyFuture(QFuture<void>(QtFuture::makeReadyFuture()));
        };
        actions.errors = &errors;
        closed = showShareDialog(win.get(), actions);
        auto* d = qobject_cast<DesktopShareDialog*>(ModalOverlay::topmost());
        EXPECT_NE(d, nullptr);
        return d;
    }
    // Needs a share under way, as `sharing` is null before the first. The exception must be set
    // before finish(), since a finished future takes no more changes.
    void fail(const QString& code, const QString& message) {
        sharing->setException(std::make_exception_ptr(ShareRefused(ChannelError(code, message))));
        sharing->finish();
    }
    static bool buttonsEnabled(DesktopShareDialog* d) {
        return d->closeButton()->isEnabled() && d->shareButton()->isEnabled() && d->saveButton()->isEnabled();
    }
};

TEST_F(ShareDialogTest, SharesAtOnceAndCannotBeClosedUntilTheHostAnswers) {
    DesktopShareDialog* d = open();
    // The request comes from the event loop after opening, not from within open().
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    EXPECT_TRUE(d->isBusy());
    EXPECT_FALSE(buttonsEnabled(d));
    EXPECT_TRUE(d->findChild<QProgressBar*>("share-progress")->isVisible());
    EXPECT_EQ(d->hintText(), "Odaberite aplikaciju i primatelja u prozoru za dijeljenje. Ako aplikacija nije ponuđena "
                             "ili ne prihvaća prilog, koristite Spremi za slanje.");
    // Escape and a press near the overlay's corner both try to dismiss it, and both must be
    // ignored while the share is unanswered.
    QTest::keyClick(d, Qt::Key_Escape);
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    pumpEvents();
    ASSERT_EQ(ModalOverlay::topmost(), d) << "open while busy";
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), "share-dialog-busy"));

    // For a future of void, finishing without an exception is the success answer.
    sharing->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_TRUE(buttonsEnabled(d));
    EXPECT_FALSE(d->errorText());
    // A failure the host reports later replaces the line.
    errors.post("Sustav ne može pripremiti prilog. Pokušajte ponovno ili spremite datoteku za slanje.");
    ASSERT_TRUE(pumpUntil([&] { return d->errorText().has_value(); }));
    EXPECT_EQ(d->errorText(), "Sustav ne može pripremiti prilog. Pokušajte ponovno ili spremite datoteku za slanje.");
    // The same key that was ignored while busy now closes the dialog.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntilFinished(closed));
}

TEST_F(ShareDialogTest, AWindowClosedWhileTheHostIsAskedEndsTheDialogAndNothingRunsOn) {
    // QPointer turns null when the dialog is destroyed with the window; a plain pointer could not
    // be checked after that.
    QPointer<DesktopShareDialog> d = open();
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    win.reset();
    ASSERT_TRUE(pumpUntilFinished(closed)) << "the opener's wait ends with the dialog";
    EXPECT_FALSE(d);
    // The fixture still owns the promise, so the host can answer although the dialog is gone.
    fail("share_failed", "late");  // the answer after the dialog is gone reaches nothing
    pumpEvents();
}

// `shown` is what should follow the fixed sentence; it is empty where no code is expected.
struct FailureCase {
    const char* name;
    const char* code;
    const char* message;
    const char* shown;
};

TEST_F(ShareDialogTest, HostFailuresBecomeTheSentenceWithTheFirstCode) {
    const QString sentence = "Dijeljenje nije dostupno. Možete pokušati ponovno ili spremiti prilog za slanje.";
    // The first row has two codes and the earlier one wins. "x0x8007000Ey" shows that letters may
    // touch the code and that its digits keep their case. "0x8007000" has seven digits, one too
    // few. The busy row has no code, so the sentence stands alone and the host's own message is
    // not shown.
    const FailureCase cases[] = {
        {"code", "share_unavailable", "Dijeljenje 0x80070002: No such file 0xDEADBEEF", "\nKôd pogreške: 0x80070002"},
        {"upper-case digits", "share_unavailable", "x0x8007000Ey", "\nKôd pogreške: 0x8007000E"},
        {"too short", "share_unavailable", "0x8007000", ""},
        {"busy", "share_busy", "Prilog se već priprema.", ""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopShareDialog* d = open();
        // `sharing` is reset at the end of each round, so this waits for the new dialog's request
        // and not for the promise the previous round finished.
        ASSERT_TRUE(pumpUntil([&] { return sharing && d->isBusy(); }));
        fail(c.code, c.message);
        ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
        EXPECT_EQ(d->errorText(), sentence + QString::fromUtf8(c.shown));
        d->done(false);
        pumpEvents();
        sharing.reset();
    }
}

TEST_F(ShareDialogTest, AHostThatNeverAnswersEndsWithTheTimeOutSentence) {
    // Replaces the long time-out from SetUp, and comes before open() because the share starts
    // without a click.
    DesktopShareDialog::setShareTimeoutForTests(200);
    DesktopShareDialog* d = open();
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    // The limit of 20000 is far above the 200 of the time-out, so a slow machine does not fail the
    // test.
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }, 20000));
    EXPECT_EQ(d->errorText(), "Priprema priloga je prekinuta ili traje predugo.");
    EXPECT_TRUE(buttonsEnabled(d));
    // A late answer changes nothing.
    sharing->finish();
    pumpEvents();
    EXPECT_EQ(d->errorText(), "Priprema priloga je prekinuta ili traje predugo.");
}

TEST_F(ShareDialogTest, SaveForSendingThenShowTheFolder) {
    DesktopShareDialog* d = open();
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    sharing->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));

    // Cancelled: no message, nothing changes.
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // The click calls onSave directly, so the promise is there without running the event loop.
    ASSERT_TRUE(saving);
    // An empty optional is a result: the user closed the file dialog. It is handled apart from a
    // failure, which arrives as an exception.
    saving->addResult(std::nullopt);
    saving->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_FALSE(d->errorText());
    EXPECT_EQ(d->saveButton()->text(), "Spremi za slanje");

    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // The second click has put a new promise in `saving`; the cancelled one is finished and could
    // not take this path.
    saving->addResult(QString("/home/ana/Biologija.skribbet"));
    saving->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    // Saving goes straight on to showing the folder: the path was passed on without another click.
    EXPECT_EQ(revealed, QStringList{"/home/ana/Biologija.skribbet"});
    EXPECT_EQ(d->closeButton()->text(), "Zatvori");
    EXPECT_EQ(d->saveButton()->text(), "Otvori mapu");
    EXPECT_EQ(d->findChild<QLabel*>("share-saved-path")->text(), "/home/ana/Biologija.skribbet");
    EXPECT_TRUE(d->hintText().startsWith("Datoteka je spremna za slanje."));

    revealFails = true;
    // The same button now opens the folder instead of saving, so `revealed` grows to two while the
    // saved path stays.
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_EQ(d->errorText(), "Datoteka je spremljena. Mapu možete otvoriti ručno prema putanji iznad.");
    EXPECT_EQ(revealed.size(), 2);
}

TEST_F(ShareDialogTest, AFailedSaveKeepsTheBeforeSaveForm) {
    DesktopShareDialog* d = open();
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    sharing->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // With the save failed there is no path, so the dialog keeps its first captions and the user
    // can save again.
    saving->setException(std::make_exception_ptr(std::runtime_error("disk full")));
    saving->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_EQ(d->errorText(), "Datoteku nije moguće spremiti. Pokušajte drugu mapu.");
    EXPECT_FALSE(d->savedPath());
    EXPECT_EQ(d->closeButton()->text(), "Odustani");
}

// The desktop's share sheet as the host draws it: a layer of its own over the whole window, above
// the dialog that asked for it, with its targets taking the focus and Escape closing it.
class StandInShareSheet : public QWidget {
public:
    explicit StandInShareSheet(QWidget* window) : QWidget(window) {
        auto* column = new QVBoxLayout(this);
        target = new QPushButton("Pošalji e-poštom", this);
        column->addWidget(target);
        // Hidden explicitly, so it stays out of sight until open() is called, even if the window
        // is shown meanwhile.
        hide();
    }
    // raise() puts the sheet above the dialog, which shares its window. The focus comes last, as a
    // widget has to be visible to take it at once.
    void open() {
        setGeometry(parentWidget()->rect());
        show();
        raise();
        target->setFocus(Qt::OtherFocusReason);
    }
    QPushButton* target;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Escape is not passed to the base class, which would ignore it and let it travel on to
        // the parent. Other keys take that way.
        if (event->key() == Qt::Key_Escape) hide();
        else QWidget::keyPressEvent(event);
    }
};

TEST_F(ShareDialogTest, EscapeClosesOnlyTheTopmostOfTheSheetTheDialogAndThePage) {
    auto* page = new QWidget(win.get());
    page->setGeometry(win->rect());
    auto* pageButton = new QPushButton("Podijeli", page);
    int backs = 0;
    addBackShortcuts(page, BackKeys::BackAndEscape, [&] { ++backs; });
    page->show();
    // The page's button has the focus before the dialog opens, so the test can tell whether
    // closing the dialog gives it back.
    pageButton->setFocus(Qt::TabFocusReason);

    DesktopShareDialog* d = open();
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    auto* sheet = new StandInShareSheet(win.get());
    sheet->open();
    // The answer arrives with the sheet still open: the dialog enables its buttons again but must
    // not pull the focus out of the sheet.
    sharing->finish();  // the host answers once its sheet is shown
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    pumpEvents();
    EXPECT_EQ(QApplication::focusWidget(), sheet->target) << "the sheet keeps the focus it took";

    auto escape = [&] {
        // Sent to the native window and not to a chosen widget, so that shortcuts and the focused
        // widget compete for the key as they do for a real one.
        QTest::keyClick(win->windowHandle(), Qt::Key_Escape);
        pumpEvents();
    };
    escape();
    EXPECT_FALSE(sheet->isVisible()) << "the sheet on top closes first";
    EXPECT_EQ(ModalOverlay::topmost(), d) << "the dialog under the sheet stays";
    EXPECT_FALSE(closed.isFinished());
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget())) << "the focus is back in the dialog";

    escape();
    EXPECT_TRUE(closed.isFinished()) << "then the dialog";
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(QApplication::focusWidget(), pageButton);

    escape();
    EXPECT_EQ(backs, 1) << "and only then the page goes back";
}

// Opened by keyboard, the dialog shares at once with its buttons disabled; once the host has
// answered, the focus is on a button again and shows the keyboard's mark.
TEST_F(ShareDialogTest, OpenedByKeyboardItsButtonHasTheFocusAndTheMarkOnceTheShareIsAnswered) {
    auto* opener = Theme::filledButton("Podijeli", win.get());
    opener->show();
    DesktopShareDialog* d = nullptr;
    // The click handler runs inside the key press, so `d` is set as soon as keyClick returns.
    QObject::connect(opener, &QPushButton::clicked, win.get(), [&] { d = open(); });
    // The Tab reason makes this count as keyboard focus, which the mark checked at the end depends
    // on.
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return shares == 1; }));
    sharing->finish();
    ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
    pumpEvents();
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "no button has the focus";
    EXPECT_TRUE(d->isAncestorOf(focused));
    EXPECT_TRUE(FocusVisibility::shows(focused));
}

TEST(ShareErrorCode, FindsTheFirstCodeOfEightDigits) {
    // The first match is returned as written, in lower case. In "0x1234abcg" only seven digits
    // come before the g, so there is no code.
    EXPECT_EQ(errorCodeIn("a 0x1234abcd b 0x99999999"), QString("0x1234abcd"));
    EXPECT_EQ(errorCodeIn("0X12345678"), std::nullopt) << "the x is lower case";
    EXPECT_EQ(errorCodeIn("0x1234abcg"), std::nullopt);
    EXPECT_EQ(errorCodeIn(""), std::nullopt);
}

}  // namespace
