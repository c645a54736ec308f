/*
 * Starts five library actions that ask the user something and checks that the page behind the
 * question is still painted. SetUp stores two decks and writes a pack file; an entry of kOpeners
 * then starts one action and waits until its file dialog or overlay is up. The single
 * parameterised test grabs the window before and during the question, compares the ink in a strip
 * of the page, and then ends the action. The fixture keeps the HoldingPicker it gives the screen,
 * so the openers can wait for a held file dialog and the test can cancel it.
 */
#include "ui/library/library_fixture.h"

#include "domain/library_pack.h"
#include "domain/library_pack_codec.h"
#include "support/screenshot.h"
#include "ui/home/home_content.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/busy_spinner.h"

#include <QHash>
#include <QImage>

namespace {

// File dialogs that stay open until the test answers them, as the user takes their time.
class HoldingPicker : public FakeFilePicker {
public:
    // Null until a file dialog is held and again after cancel(), so the pointer itself is the open
    // or closed state that waiting() reports.
    std::shared_ptr<QPromise<std::optional<QString>>> pending;
    bool holdOpen = true;

    // With holdOpen off, the base class answers and the action runs on to the dialog behind the
    // file choice. A held request skips the base class, so it has to be logged here.
    QFuture<std::optional<QString>> openFile(const QString& title, const QString& filter) override {
        if (!holdOpen) return FakeFilePicker::openFile(title, filter);
        requests << Request{QStringLiteral("open"), title, filter, {}, {}};
        return hold();
    }
    QFuture<std::optional<QString>> saveFile(const QString& title, const QString& proposedName,
                                             const QString& defaultSuffix) override {
        requests << Request{QStringLiteral("save"), title, {}, proposedName, defaultSuffix};
        return hold();
    }
    bool waiting() const { return pending != nullptr; }
    void cancel() {
        if (!pending) return;
        // The member is emptied before the promise finishes: waiting() is already false for
        // whatever runs on the answer, and a request made from there is not overwritten.
        auto p = std::move(pending);
        p->addResult(std::nullopt);
        p->finish();
    }

private:
    // The future is started but not finished, so its waiters stay pending until cancel(). Holding
    // a second request drops the first promise, and Qt then cancels that one's future.
    QFuture<std::optional<QString>> hold() {
        pending = std::make_shared<QPromise<std::optional<QString>>>();
        pending->start();
        return pending->future();
    }
};

// The pixels of `area` that differ from its most common colour: text, pictures, frames. A page
// drawn blank (its background alone, dimmed or not) has none.
int inkIn(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    // QRect's right() and bottom() are inclusive, hence the <=: a rect 160 wide starting at 0 ends
    // at 159.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    int most = 0;
    for (int n : std::as_const(counts)) most = std::max(most, n);
    // Example: a strip of 160 by 100 has 16000 pixels; if 13000 share the commonest colour, the
    // ink is 3000.
    return int(area.width()) * area.height() - most;
}

struct Opener {
    const char* name;
    // Starts the action the way the user does; it leaves a dialog (or a file dialog) open.
    void (*open)(class PageBehindDialogsTest&);
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Opener& o, std::ostream* os) { *os << o.name; }

// While an action of the library asks the user something, the library page it was started from
// stays drawn behind the question.
class PageBehindDialogsTest : public LibraryScreenTest, public ::testing::WithParamInterface<Opener> {
public:
    using LibraryScreenTest::deckTile;
    using LibraryScreenTest::pageButton;
    using LibraryScreenTest::tile;
    using HomeScreenTest::host;

    std::shared_ptr<HoldingPicker> holding = std::make_shared<HoldingPicker>();

    void SetUp() override {
        LibraryScreenTest::SetUp();
        picker = holding;
        LibraryOrganization tree;
        tree.categories = {category("bio", "Biologija", std::nullopt), category("kem", "Kemija", std::nullopt)};
        store->saveOrganization(tree).waitForFinished();
        // deck-a has no category and deck-b lies in "bio", so the openers find both a deck tile
        // and an area tile on the page shown first.
        storeDeck(deck("deck-a", "Anatomija"));
        storeDeck(deck("deck-b", "Botanika"), QStringLiteral("bio"));
        // A pack of the area, as an earlier share saved it.
        const LibraryPack pack =
            LibraryPack::select(storedTree(), store->list().result(), QStringLiteral("bio"), {QStringLiteral("deck-b")});
        packPath = files.dir.filePath(QStringLiteral("Biologija.skribbetpack"));
        QFile out(packPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(LibraryPackCodec::encode(pack));
        out.close();
        open(1280, 720);
    }

    QString packPath;
    // A failed ASSERT leaves only this helper, not the opener that called it; the test looks for
    // it with HasFatalFailure().
    void click(const QString& deckTitle, const QString& button) {
        DeckTile* t = deckTile(deckTitle);
        ASSERT_NE(t, nullptr);
        QTest::mouseClick(t->button(button), Qt::LeftButton);
    }
    void waitForPicker() { ASSERT_TRUE(pumpUntil([&] { return holding->waiting(); })); }
    void waitForOverlay() {
        ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() && ModalOverlay::topmost()->isVisible(); }, 10000));
    }
};

const Opener kOpeners[] = {
    {"export", [](PageBehindDialogsTest& t) {
         t.click(QStringLiteral("Anatomija"), QStringLiteral("deck-export"));
         t.waitForPicker();
     }},
    {"import_picker", [](PageBehindDialogsTest& t) {
         QTest::mouseClick(t.pageButton(QStringLiteral("library-import")), Qt::LeftButton);
         t.waitForPicker();
     }},
    {"pack_import", [](PageBehindDialogsTest& t) {
         // Both are set before the click, so the picker returns the pack's path and the question
         // is the pack dialog. The fixture is new for each test, so nothing needs resetting.
         t.holding->holdOpen = false;
         t.holding->openAnswer = t.packPath;
         QTest::mouseClick(t.pageButton(QStringLiteral("library-import")), Qt::LeftButton);
         t.waitForOverlay();
         ASSERT_NE(qobject_cast<PackImportDialog*>(ModalOverlay::topmost()), nullptr);
     }},
    {"pack_share", [](PageBehindDialogsTest& t) {
         CategoryTile* area = t.tile(QStringLiteral("Biologija"));
         ASSERT_NE(area, nullptr);
         ASSERT_TRUE(area->trigger(QStringLiteral("share")));
         t.waitForOverlay();
         ASSERT_NE(qobject_cast<PackShareDialog*>(ModalOverlay::topmost()), nullptr);
     }},
    {"deck_share", [](PageBehindDialogsTest& t) {
         // The host gives no answer, which keeps the share under way while the window is grabbed;
         // the test completes host.pendingShare at the end.
         t.host.answer = ShareHost::Answer::Never;
         t.click(QStringLiteral("Anatomija"), QStringLiteral("deck-share"));
         t.waitForOverlay();
         ASSERT_NE(qobject_cast<DesktopShareDialog*>(ModalOverlay::topmost()), nullptr);
     }},
};

TEST_P(PageBehindDialogsTest, TheLibraryPageStaysDrawnBehindTheQuestion) {
    pumpEvents();
    const QImage idle = win->grab().toImage();
    auto* content = home->findChild<HomeContent*>();
    ASSERT_NE(content, nullptr);
    // Left of the middle, where no dialog lies: the path, the heading and the tiles' left parts.
    const QRect strip(content->mapTo(win.get(), QPoint(0, 0)), QSize(160, content->height()));
    // Guards the comparison further down: against a nearly blank idle page, half of its ink would
    // prove nothing.
    ASSERT_GT(inkIn(idle, strip), 2000) << "the page as drawn while idle";

    GetParam().open(*this);
    // The opener is a separate function, so its fatal failures do not end this test by themselves.
    ASSERT_FALSE(HasFatalFailure());
    pumpEvents();
    EXPECT_TRUE(home->library().isBusy()) << "the question belongs to a guarded action";
    const QImage asked = win->grab().toImage();
    EXPECT_TRUE(saveScreenshot(asked, QStringLiteral("library-behind-") + QString::fromLatin1(GetParam().name)));
    EXPECT_TRUE(page()->isVisible());
    EXPECT_FALSE(page()->isEnabled()) << "the busy page takes no input";
    EXPECT_TRUE(content->spinner()->isVisible());
    // Half leaves room for what the dimming and the busy state change: with 3000 inked pixels when
    // idle, more than 1500 must remain, while a blank page would have 0.
    EXPECT_GT(inkIn(asked, strip), inkIn(idle, strip) / 2) << "the page is drawn behind the question";

    // The answer ends the action; the page is back, in use again.
    holding->cancel();
    // One ending serves all the openers, as each step does nothing where it does not apply:
    // cancel() for a held file dialog, done(false) for an overlay, success() for an open share.
    // The exchange clears pendingShare before the callback runs.
    if (ModalOverlay* dialog = ModalOverlay::topmost()) dialog->done(false);
    if (host.pendingShare) std::exchange(host.pendingShare, std::nullopt)->success();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page()->isEnabled());
    EXPECT_FALSE(content->spinner()->isVisible());
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Actions, PageBehindDialogsTest, ::testing::ValuesIn(kOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
