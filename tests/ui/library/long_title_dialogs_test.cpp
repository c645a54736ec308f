/*
 * Opens the move, share and import dialogs with a deck title and a topic name that are single
 * endless words, and checks that nothing is cut off or pushed out of reach. SetUp() stores the
 * data and opens the window at the size of the case; the test then runs the case's own opening
 * steps and measures the overlay on top. A second suite reuses the same fixture for the import
 * dialog alone, to check that it scrolls.
 */
#include "ui/library/library_fixture.h"

#include "support/screenshot.h"
#include "support/window_fit.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/elided_text.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>

namespace {

// Text that a widget draws past its own right edge, where it is cut: a wrapped label breaks only
// between words, so one long word runs out of it; an eliding text must end every line inside.
QStringList cutAcross(const QWidget* root) {
    QStringList found;
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        // Only labels that wrap are measured here; hidden and empty ones draw nothing that could
        // be cut.
        if (!l->isVisibleTo(root) || !l->wordWrap() || l->text().isEmpty()) continue;
        const int width = l->contentsRect().width() - 2 * l->margin();
        // Lays the text out again with the label's font and the same word wrapping, which gives
        // the width of each line; the label itself does not report it.
        QTextLayout layout(l->text(), l->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set first, since it decides where the line breaks. A word that
            // is too long stays whole, and naturalTextWidth() then exceeds the width.
            line.setLineWidth(width);
            // Text widths are fractional, so half a pixel is allowed for rounding.
            if (line.naturalTextWidth() > width + 0.5) {
                found << QStringLiteral("runs out across: %1").arg(window_fit::describe(l));
                // One report per label is enough; endLayout() still runs after the loop.
                break;
            }
        }
        layout.endLayout();
    }
    for (const ElidedText* e : root->findChildren<ElidedText*>()) {
        if (!e->isVisibleTo(root)) continue;
        const QFontMetrics metrics(e->font());
        for (const QString& line : e->shownLines())
            if (metrics.horizontalAdvance(line) > e->width())
                found << QStringLiteral("runs out across: ElidedText %1 \"%2\"").arg(e->objectName(), line.left(40));
        // Needing more height than it has means that lines are lost at the bottom, even when each
        // one fits across.
        if (e->heightForWidth(e->width()) > e->height())
            found << QStringLiteral("cut down: ElidedText %1 \"%2\"").arg(e->objectName(), e->text().left(40));
    }
    return found;
}

// One run of the suite: the window size, the steps that open the dialog, and the words its title
// has to begin with.
struct LongTitleCase {
    const char* name;
    int width, height;
    // A plain function pointer, which lambdas without captures convert to. The fixture is only
    // declared here, because its own definition needs this struct as its parameter type.
    void (*open)(class LongTitleDialogsTest&);
    const char* titleStart;  // what the dialog's title shows first
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const LongTitleCase& c, std::ostream* os) { *os << c.name; }

// A deck titled with one word of 200 letters, filed in a topic named with one word of 100: the
// dialogs that name them still fit the window, show their title's start and keep their actions
// in reach.
class LongTitleDialogsTest : public LibraryScreenTest, public ::testing::WithParamInterface<LongTitleCase> {
public:
    using LibraryScreenTest::deckTile;
    using LibraryScreenTest::enter;
    using LibraryScreenTest::storedTree;
    using LibraryScreenTest::tile;
    using HomeScreenTest::home;
    using HomeScreenTest::store;

    // Without a space there is no place for word wrapping to break.
    static QString longTitle() { return QString(200, QLatin1Char('w')); }
    static QString longName() { return QString(100, QLatin1Char('m')); }

    void SetUp() override {
        LibraryScreenTest::SetUp();
        // Biologija holds the long topic and six short ones, and the long topic holds six decks,
        // so the dialogs have lists to show beside the long names.
        LibraryOrganization tree;
        tree.categories = {category("bio", "Biologija", std::nullopt), category("dugo", longName(), "bio")};
        for (int i = 0; i < 6; ++i)
            tree.categories << category(QStringLiteral("t%1").arg(i), QStringLiteral("Tema %1").arg(i), "bio");
        store->saveOrganization(tree).waitForFinished();
        storeDeck(deck("deck-long", longTitle()), QStringLiteral("dugo"));
        for (int i = 0; i < 5; ++i)
            storeDeck(deck(QStringLiteral("deck-%1").arg(i), QStringLiteral("Skup %1").arg(i)), QStringLiteral("dugo"));
        const LongTitleCase& c = GetParam();
        // Opened last, so the page finds the tree and the decks already stored.
        open(c.width, c.height);
    }

    void openLongTopic() {
        enter(QStringLiteral("Biologija"));
        // A fatal failure in the first enter() leaves only that function, so it is checked before
        // going deeper.
        if (HasFatalFailure()) return;
        enter(longName());
    }
    static void waitForOverlay() {
        // The overlay can exist before it is visible, so both are awaited; the extra pump handles
        // events still queued before anything is measured.
        ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() && ModalOverlay::topmost()->isVisible(); }, 10000));
        pumpEvents();
    }
};

// The steps are lambdas outside the fixture, so every helper they call through t must be public
// there, hence its using lines.
const LongTitleCase kLongTitleCases[] = {
    {"deck_move_smallest", 480, 560, [](LongTitleDialogsTest& t) {
         t.openLongTopic();
         QTest::mouseClick(t.deckTile(LongTitleDialogsTest::longTitle())->button(QStringLiteral("deck-move")), Qt::LeftButton);
         t.waitForOverlay();
     }, "Premjesti „www"},
    {"deck_move_small", 800, 600, [](LongTitleDialogsTest& t) {
         t.openLongTopic();
         QTest::mouseClick(t.deckTile(LongTitleDialogsTest::longTitle())->button(QStringLiteral("deck-move")), Qt::LeftButton);
         t.waitForOverlay();
     }, "Premjesti „www"},
    {"pack_share_smallest", 480, 560, [](LongTitleDialogsTest& t) {
         t.enter(QStringLiteral("Biologija"));
         ASSERT_TRUE(t.tile(LongTitleDialogsTest::longName())->trigger(QStringLiteral("share")));
         t.waitForOverlay();
     }, "Podijeli"},
    {"pack_share_small", 800, 600, [](LongTitleDialogsTest& t) {
         // At this width the title must also show the start of the name; the 480 wide case asks
         // only for its first word.
         t.enter(QStringLiteral("Biologija"));
         ASSERT_TRUE(t.tile(LongTitleDialogsTest::longName())->trigger(QStringLiteral("share")));
         t.waitForOverlay();
     }, "Podijeli „mmm"},
    {"pack_import_smallest", 480, 560, [](LongTitleDialogsTest& t) {
         // The topic's pack, its decks listed, and the error of a cleared name shown.
         const LibraryPack pack = LibraryPack::select(
             t.storedTree(), t.store->list().result(), QStringLiteral("dugo"),
             {QStringLiteral("deck-long"), QStringLiteral("deck-0"), QStringLiteral("deck-1"), QStringLiteral("deck-2"),
              QStringLiteral("deck-3"), QStringLiteral("deck-4")});
         (void)packImportDialog(t.home, pack, t.storedTree());
         t.waitForOverlay();
         // The call above drops its result, so the dialog is reached as the topmost overlay.
         auto* d = qobject_cast<PackImportDialog*>(ModalOverlay::topmost());
         ASSERT_NE(d, nullptr);
         QTest::mouseClick(d->findChild<QToolButton*>("pack-content-preview"), Qt::LeftButton);
         // Importing with an empty name is refused and leaves the dialog open with its error line,
         // on top of the unfolded deck list.
         d->nameField()->clear();
         QTest::mouseClick(d->importButton(), Qt::LeftButton);
         pumpEvents();
     }, "Uvezi paket područja"},
};

TEST_P(LongTitleDialogsTest, FitsTheWindowAndShowsItsTitleStart) {
    const LongTitleCase& c = GetParam();
    c.open(*this);
    // An ASSERT inside the opening steps returns only from the lambda, so the failure has to be
    // picked up here.
    ASSERT_FALSE(HasFatalFailure());
    ModalOverlay* dialog = ModalOverlay::topmost();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("long-title-") + QString::fromLatin1(c.name)));
    QWidget* panel = dialog->panel();
    EXPECT_TRUE(dialog->rect().contains(panel->geometry())) << "the dialog lies inside the window";

    QStringList faults = window_fit::faults(dialog);
    // Both kinds of fault go into one list, so a failure names them all at once.
    faults << cutAcross(panel);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // The title is drawn from its start, whole or ending in an ellipsis.
    QWidget* title = panel->findChild<QWidget*>("dialog-title");
    ASSERT_NE(title, nullptr);
    QString shown;
    // An ElidedText counts with the lines it really shows, not with its full text.
    if (auto* e = qobject_cast<ElidedText*>(title)) shown = e->shownLines().join(QLatin1Char(' '));
    else if (auto* l = qobject_cast<QLabel*>(title)) shown = l->text();
    // U+200B is a zero width space: unseen on screen, but inside a long word it would make
    // startsWith() fail.
    shown.remove(QChar(0x200B));
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.titleStart))) << shown.left(40).toStdString();

    // Every action is in reach inside the dialog.
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        // Buttons whose name starts with "choice-" are left out; the remaining visible ones must
        // lie wholly inside the panel.
        if (!b->isVisibleTo(panel) || b->objectName().startsWith(QLatin1String("choice-"))) continue;
        EXPECT_TRUE(panel->rect().contains(QRect(b->mapTo(panel, QPoint(0, 0)), b->size())))
            << b->text().toStdString();
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(LongTitles, LongTitleDialogsTest, ::testing::ValuesIn(kLongTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pack import dialog scrolls its content as one in a low window instead of squeezing it: the
// name field keeps its height and the last deck of the list can be scrolled into view.
using PackImportScrollTest = LongTitleDialogsTest;

TEST_P(PackImportScrollTest, ScrollsInsteadOfSqueezing) {
    GetParam().open(*this);
    ASSERT_FALSE(HasFatalFailure());
    auto* d = qobject_cast<PackImportDialog*>(ModalOverlay::topmost());
    ASSERT_NE(d, nullptr);
    QLineEdit* name = d->nameField();
    EXPECT_GE(name->height(), name->sizeHint().height()) << "the name field is not squashed";
    // Left by the opening steps, which cleared the name and pressed import; the error line takes
    // up height as well.
    EXPECT_EQ(d->nameError(), "Upiši naziv područja.");

    QScrollArea* scroll = nullptr;
    // Climbs from the name field to the nearest scroll area, so finding one also shows that the
    // field scrolls with the rest.
    for (QWidget* w = name->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "too much for the window: it scrolls";
    const QList<QLabel*> titles = d->findChildren<QLabel*>("pack-content-title");
    // One title for each deck of the pack: deck-long and deck-0 to deck-4.
    ASSERT_EQ(titles.size(), 6);
    QLabel* last = titles.last();
    // With margins of 0 it scrolls just far enough; the position is mapped only after the pump,
    // once the move has taken effect.
    scroll->ensureWidgetVisible(last, 0, 0);
    pumpEvents();
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "the last deck scrolls into view";
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("long-title-pack-import-scrolled")));
}

// Index 4 is pack_import_smallest. The test needs a PackImportDialog, so a case inserted before it
// means changing this index.
INSTANTIATE_TEST_SUITE_P(LongTitles, PackImportScrollTest, ::testing::Values(kLongTitleCases[4]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
