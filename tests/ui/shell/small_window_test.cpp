/*
 * Opens each listed screen and dialog in two small windows and the usual one, and looks for
 * anything that does not fit. SetUp stores a library with names that no line can break, then opens
 * the home screen at the case's size. The case's opener brings up its target by clicks or direct
 * calls and waits until it shows. One shared test body then saves a picture and collects the
 * faults found in the whole window. Some openers also make checks of their own that need the
 * screen's inner parts.
 */
#include "ui/library/library_fixture.h"

#include "support/window_fit.h"
#include "support/window_sizes.h"
#include "support/ai_draft_samples.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/ai/ai_leave_dialog.h"
#include "ui/ai/ai_reply_dialog.h"
#include "ui/ai/ai_text_source_dialog.h"
#include "ui/editor/editor_page.h"
#include "ui/editor/image_url_dialog.h"
#include "ui/library/category_dialog.h"
#include "ui/library/desktop_share_dialog.h"
#include "ui/library/pack_import_dialog.h"
#include "ui/library/pack_share_dialog.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/study/study_page.h"

#include "support/fake_media_host.h"
#include "support/picture_builder.h"
#include "ui/cards/bounded_image.h"
#include "ui/introduction/introduction_screen.h"
#include "ui/media/audio_control.h"
#include "ui/media/record_audio_dialog.h"
#include "ui/media/recording_controller.h"

#include <QAbstractAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// One screen the user can reach, opened on the home screen's library.
struct Screen {
    const char* name;
    // A plain function pointer, so the openers capture nothing and reach the fixture through their
    // argument. The class is only declared here, because its own parameter type contains Screen.
    void (*open)(class SmallWindowTest&);
};

// Makes test output show the screen's name instead of the struct's bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

using SmallWindowCase = std::tuple<Screen, ScreenWindow>;

// The home screen in a small window, on a library of one area with a topic and a subtopic holding
// 25 decks, the first with a long title and the second with a title of one word of 200 letters, and
// a second topic whose name is one word of 100 letters.
class SmallWindowTest : public LibraryScreenTest, public ::testing::WithParamInterface<SmallWindowCase> {
public:
    static constexpr int kDecks = 25;
    // For the screens' openers below.
    using HomeScreenTest::home;
    using HomeScreenTest::win;
    using LibraryScreenTest::enter;
    using LibraryScreenTest::pageButton;
    using LibraryScreenTest::storedTree;
    using LibraryScreenTest::tile;
    using HomeScreenTest::store;
    // A topic name of 100 letters and no space, which no line can break.
    static QString longName() { return QString(100, QLatin1Char('m')); }

    // The base class prepares the store first; the tree and decks are saved before open(), so the
    // home screen finds them when it loads.
    void SetUp() override {
        LibraryScreenTest::SetUp();
        LibraryOrganization tree;
        // The last argument is the parent's id, empty for the top. "organeli" lies three levels
        // deep, while "dugo" sits beside "stanica" under "bio" and gets no decks.
        tree.categories = {category("bio", "Biologija i srodne prirodne znanosti", std::nullopt),
                           category("stanica", "Građa stanice", "bio"), category("organeli", "Organeli", "stanica"),
                           category("dugo", longName(), "bio")};
        store->saveOrganization(tree).waitForFinished();
        for (int i = 0; i < kDecks; ++i) {
            const QString title = i == 0   ? QStringLiteral("Stanično disanje, fotosinteza i kruženje tvari u prirodi")
                                  : i == 1 ? QString(200, QLatin1Char('w'))
                                           : QStringLiteral("Skup %1").arg(i + 1);
            // Decks go round the three places in turn: 9 in "bio", 8 in each of the others. The
            // second deck, d-02 with the 200-letter title, lands in "stanica", and the dialog for
            // moving it relies on that.
            const char* const places[] = {"bio", "stanica", "organeli"};
            storeDeck(deck(QStringLiteral("d-%1").arg(i + 1, 2, 10, QLatin1Char('0')), title),
                      QString::fromLatin1(places[i % 3]));
        }
        const auto [screen, size] = GetParam();
        open(size.width, size.height);
    }

    // Switches the home screen and waits until it has settled. A failed assertion ends only this
    // function, so a caller that goes on must check for it.
    void destination(Destination shown) {
        home->controller().select(shown);
        ASSERT_TRUE(settled());
        pumpEvents();
    }
    void learning(const char* mode) {
        destination(Destination::Learning);
        // Without this, a failed switch would lead to a search for the button on the wrong page.
        if (HasFatalFailure()) return;
        QPushButton* segment = nullptr;
        // Hidden buttons may carry the same name, so only a visible one is accepted.
        for (QPushButton* b : home->findChildren<QPushButton*>(QString::fromLatin1(mode)))
            if (b->isVisible()) segment = b;
        ASSERT_NE(segment, nullptr) << mode;
        QTest::mouseClick(segment, Qt::LeftButton);
        ASSERT_TRUE(settled());
        pumpEvents();
    }
    // result() blocks until the list has been read, so callers get a finished list.
    QList<SkribDocument> decks() { return store->list().result(); }
    // Looks the deck up by its id, so the order of the list does not matter; if it is absent, an
    // empty document comes back.
    SkribDocument firstDeck() {
        for (const SkribDocument& d : decks())
            if (d.id == QLatin1String("d-01")) return d;
        return {};
    }
    // Waits for a page pushed over the home screen.
    template <typename Page>
    void waitForPage() {
        // The page is looked up anew on every round, since it may not exist when the wait begins.
        ASSERT_TRUE(pumpUntil([&] {
            Page* page = win->findChild<Page*>();
            return page && page->isVisible();
        }));
        pumpEvents();
    }
    void dialogOpen() {
        // topmost() is null until a dialog is up, hence the check before its visibility is asked.
        ASSERT_TRUE(pumpUntil([] { return ModalOverlay::topmost() && ModalOverlay::topmost()->isVisible(); }));
        pumpEvents();
    }
};

// The names become parts of test names, so they must be unique within the table and use only
// letters, digits and underscores.
const Screen kScreens[] = {
    {"home", [](SmallWindowTest& t) { t.destination(Destination::Home); }},
    {"learning_standard", [](SmallWindowTest& t) { t.learning("deck-view-standard"); }},
    {"learning_compact", [](SmallWindowTest& t) { t.learning("deck-view-compact"); }},
    {"learning_details", [](SmallWindowTest& t) { t.learning("deck-view-details"); }},
    {"library", [](SmallWindowTest& t) { t.destination(Destination::Library); }},
    {"library_topic",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
     }},
    {"library_long_name",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
         // The long-named topic lies under the first one, so it takes two steps to reach.
         t.enter(SmallWindowTest::longName());
     }},
    {"move_dialog",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
         CategoryTile* tile = t.tile(QStringLiteral("Građa stanice"));
         ASSERT_NE(tile, nullptr);
         ASSERT_TRUE(tile->trigger(QStringLiteral("move")));
         t.dialogOpen();
     }},
    {"delete_long_name_dialog",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
         CategoryTile* tile = t.tile(SmallWindowTest::longName());
         ASSERT_NE(tile, nullptr);
         ASSERT_TRUE(tile->trigger(QStringLiteral("delete")));
         t.dialogOpen();
     }},
    {"progress", [](SmallWindowTest& t) { t.destination(Destination::Progress); }},
    {"ai", [](SmallWindowTest& t) { t.destination(Destination::Ai); }},
    {"ai_draft",
     [](SmallWindowTest& t) {
         AiCardsProject project = sampleProject();
         // Saved and waited for before the AI destination is chosen, so the draft is there when
         // that page opens.
         t.store->saveAiCardsProject(project).waitForFinished();
         t.destination(Destination::Ai);
         // A visible review is not enough: until it holds cards there would be little on it to
         // check.
         ASSERT_TRUE(pumpUntil([&] {
             auto* review = t.win->findChild<AiDraftReview*>();
             return review && review->isVisible() && !review->findChildren<AiDraftCard*>().isEmpty();
         }));
         pumpEvents();
     }},
    {"more", [](SmallWindowTest& t) { t.destination(Destination::More); }},
    {"editor",
     [](SmallWindowTest& t) {
         t.home->edit(t.firstDeck());
         t.waitForPage<EditorPage>();
     }},
    {"editor_new_category_dialog",
     [](SmallWindowTest& t) {
         t.home->edit(t.firstDeck());
         t.waitForPage<EditorPage>();
         // The dialog belongs to the editor, so the page must be up before its button can be
         // found.
         QTest::mouseClick(t.win->findChild<QPushButton*>("create-category-1"), Qt::LeftButton);
         t.dialogOpen();
     }},
    {"study",
     [](SmallWindowTest& t) {
         t.home->study(t.firstDeck());
         t.waitForPage<StudyPage>();
         // The card moves into place once the page is shown.
         ASSERT_TRUE(pumpUntil([&] {
             // While moving, the card can lie partly outside its parent, which would look like a
             // fault. geometry() is in the parent's coordinates, so it compares directly with the
             // parent's rect.
             auto* card = t.win->findChild<QWidget*>("study-card-motion");
             return card && card->parentWidget() && card->parentWidget()->rect().contains(card->geometry());
         }));
     }},
    {"category_dialog",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         QTest::mouseClick(t.pageButton(QStringLiteral("library-new-category")), Qt::LeftButton);
         t.dialogOpen();
     }},
    {"pack_import_dialog",
     [](SmallWindowTest& t) {
         // The lambda is called on the spot to gather the ids of all decks, so the pack takes in
         // everything offered for "bio".
         const LibraryPack pack = LibraryPack::select(t.storedTree(), t.decks(), QStringLiteral("bio"), [&] {
             QSet<QString> all;
             for (const SkribDocument& d : t.decks()) all << d.id;
             return all;
         }());
         (void)packImportDialog(t.home, pack, t.storedTree());
         t.dialogOpen();
         // Opens the list of contents, so the dialog is checked at its fuller size.
         QTest::mouseClick(ModalOverlay::topmost()->findChild<QToolButton*>("pack-content-preview"), Qt::LeftButton);
         pumpEvents();
     }},
    {"pack_share_dialog",
     [](SmallWindowTest& t) {
         (void)packShareDialog(t.home, t.storedTree(), t.decks(), QStringLiteral("bio"));
         t.dialogOpen();
     }},
    {"share_dialog",
     [](SmallWindowTest& t) {
         DesktopShareDialog::Actions actions;
         actions.fileName = QStringLiteral("Stanično disanje, fotosinteza i kruženje tvari u prirodi.skribbet");
         // The actions return finished futures and do nothing else: the dialog gets valid
         // callbacks, and no file or folder is touched.
         actions.onSave = [] { return QtFuture::makeReadyFuture(std::optional<QString>()); };
         actions.onOpenFolder = [](const QString&) {
             return QtFuture::makeReadyFuture(QFuture<void>(QtFuture::makeReadyFuture()));
         };
         actions.onShare = [] { return QtFuture::makeReadyFuture(); };
         (void)showShareDialog(t.home, actions);
         t.dialogOpen();
     }},
    {"confirm_dialog",
     [](SmallWindowTest& t) {
         (void)confirm(t.home, QStringLiteral("Obrisati skup?"),
                       QStringLiteral("Skup „Stanično disanje, fotosinteza i kruženje tvari u prirodi” i njegov "
                                      "napredak bit će obrisani iz ove aplikacije."));
         // The answer is not waited for, so the question stays on screen for the check.
         t.dialogOpen();
     }},
    {"ai_leave_dialog",
     [](SmallWindowTest& t) {
         (new AiLeaveDialog(t.home))->open();
         // open() returns while the dialog stays up, which leaves this wait free to run.
         t.dialogOpen();
     }},
    {"ai_text_source_dialog",
     [](SmallWindowTest& t) {
         (new AiTextSourceDialog(t.home))->open();
         t.dialogOpen();
     }},
    {"ai_reply_dialog",
     [](SmallWindowTest& t) {
         (new AiReplyDialog(QStringLiteral("Odgovor iz ChatGPT-a"), t.home))->open();
         t.dialogOpen();
     }},
    {"image_url_dialog",
     [](SmallWindowTest& t) {
         (void)imageUrlDialog(t.home);
         t.dialogOpen();
     }},
    // Dialogs that name a deck titled with one word of 200 letters, or a category of 100, opened as
    // the user opens them.
    {"deck_move_long_title_dialog",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
         // The deck with the 200-letter title is stored one level further down, in this topic.
         t.enter(QStringLiteral("Građa stanice"));
         DeckTile* tile = nullptr;
         // Tiles of other levels may still exist but be hidden, so the title alone does not
         // decide.
         for (DeckTile* d : t.home->findChildren<DeckTile*>())
             if (d->isVisible() && d->title() == QString(200, QLatin1Char('w'))) tile = d;
         ASSERT_NE(tile, nullptr);
         QTest::mouseClick(tile->button(QStringLiteral("deck-move")), Qt::LeftButton);
         t.dialogOpen();
     }},
    {"pack_share_long_name_dialog",
     [](SmallWindowTest& t) {
         t.destination(Destination::Library);
         t.enter(QStringLiteral("Biologija i srodne prirodne znanosti"));
         CategoryTile* tile = t.tile(SmallWindowTest::longName());
         ASSERT_NE(tile, nullptr);
         ASSERT_TRUE(tile->trigger(QStringLiteral("share")));
         t.dialogOpen();
     }},
    {"pack_import_long_title_dialog",
     [](SmallWindowTest& t) {
         // The pack of the topic of 100 letters, holding the deck with the long title, its list of
         // decks open.
         LibraryOrganization tree = t.storedTree();
         // Changes only this local tree: d-02 moves to "dugo" for the pack, while the store keeps
         // it in "stanica". The dialog is then given the stored tree as the library to import
         // into.
         tree.documentCategories.set(QStringLiteral("d-02"), QStringLiteral("dugo"));
         const LibraryPack pack = LibraryPack::select(tree, t.decks(), QStringLiteral("dugo"), {QStringLiteral("d-02")});
         (void)packImportDialog(t.home, pack, t.storedTree());
         t.dialogOpen();
         QTest::mouseClick(ModalOverlay::topmost()->findChild<QToolButton*>("pack-content-preview"), Qt::LeftButton);
         pumpEvents();
     }},
};

TEST_P(SmallWindowTest, ShowsEveryTextWholeAndEveryControlWithinReach) {
    const auto [screen, size] = GetParam();
    screen.open(*this);
    // An assertion that fails in the opener returns only from the opener. Stopping here keeps a
    // screen that never opened from being judged.
    ASSERT_FALSE(HasFatalFailure());
    // Saved before the faults are collected, so a failing case has its picture.
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("small-window-") + QString::fromLatin1(screen.name)));
    // Searches from the window down, so a dialog is checked together with the page behind it.
    const QStringList faults = window_fit::faults(win.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// ---- Screens whose pictures and growing parts must leave room for their controls ----

// A deck whose first question has a picture and two lines of text.
SkribDocument pictureDeck() {
    SkribDocument d = deck(QStringLiteral("d-picture"), QStringLiteral("Anatomija"));
    d.cards[0].question.text = QStringLiteral("Koja je ovo kost?\nPrisjeti se imena.");
    // Real PNG bytes, so the picture goes through decoding and has a size of its own, 1600 by
    // 1200, that must be fitted to the card. The type set below has to match this encoding.
    d.cards[0].question.image = SharedBytes(pictures::encoded(pictures::gradient(1600, 1200), "PNG"));
    d.cards[0].question.mime = QStringLiteral("image/png");
    return d;
}

// A table of its own for screens whose parts grow with their content: pictures, long sides and a
// finished recording.
const Screen kFitScreens[] = {
    {"introduction_again",
     [](SmallWindowTest& t) {
         t.destination(Destination::More);
         t.home->showIntroductionAgain();
         t.waitForPage<IntroductionScreen>();
     }},
    {"study_picture_question",
     [](SmallWindowTest& t) {
         const SkribDocument d = pictureDeck();
         // The deck is new to the library, so it is stored before it is studied.
         t.store->save(d).waitForFinished();
         t.home->study(d);
         t.waitForPage<StudyPage>();
         // The picture becomes ready some time after the page shows and can change the card's
         // height, so both are awaited together.
         ASSERT_TRUE(pumpUntil([&] {
             auto* picture = t.win->findChild<BoundedImage*>(QStringLiteral("side-picture"));
             auto* card = t.win->findChild<QWidget*>("study-card-motion");
             return picture && picture->isReady() && card && card->parentWidget() &&
                    card->parentWidget()->rect().contains(card->geometry());
         }));
         // Once the card has risen into place.
         ASSERT_TRUE(pumpUntil([&] {
             // The card may already lie inside its parent while still moving, so the position
             // measured below holds only once the animation has stopped.
             auto* movement = t.win->findChild<QAbstractAnimation*>(QStringLiteral("study-movement"));
             return movement && movement->state() == QAbstractAnimation::Stopped;
         }));
         pumpEvents();
         // "Prikaži odgovor" stands whole on screen without scrolling.
         auto* list = t.win->findChild<QScrollArea*>(QStringLiteral("study-question-list"));
         auto* reveal = t.win->findChild<QPushButton*>(QStringLiteral("study-reveal"));
         ASSERT_TRUE(list && reveal);
         // The button's place in the coordinates of the visible part of the list. With a viewport
         // 400 high, a button at y 360 and 48 high would end at 408 and fail.
         const QRect shown(reveal->mapTo(list->viewport(), QPoint()), reveal->size());
         EXPECT_TRUE(list->viewport()->rect().contains(shown))
             << shown.y() << "+" << shown.height() << " in " << list->viewport()->height() << ", scrolled "
             << list->verticalScrollBar()->value() << ", picture "
             << t.win->findChild<BoundedImage*>(QStringLiteral("side-picture"))->height();
     }},
    {"editor_long_side",
     [](SmallWindowTest& t) {
         // Changes a copy and hands it straight to the editor; the stored deck keeps its short
         // text. Five lines make the field grow.
         SkribDocument d = t.firstDeck();
         d.cards[0].question.text = QStringLiteral("Prvi red\nDrugi red\nTreći red\nČetvrti red\nPeti red");
         t.home->edit(d);
         t.waitForPage<EditorPage>();
     }},
    {"record_dialog_recorded",
     [](SmallWindowTest& t) {
         // The fake host is shared by all tests in the process, so what an earlier case left is
         // cleared first.
         FakeMediaHost::instance().reset();
         (void)recordAudio(t.home);
         t.dialogOpen();
         auto* dialog = qobject_cast<RecordAudioDialog*>(ModalOverlay::topmost());
         ASSERT_NE(dialog, nullptr);
         // Records twice, since "Snimi ponovno" replaces the first take. The same button starts
         // and stops, so each round clicks it twice.
         for (int take = 0; take < 2; ++take) {
             QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
             // The second click must come after recording has begun, or it would not be a stop.
             ASSERT_TRUE(pumpUntil([&] { return dialog->controller()->recording(); }));
             QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
             // The player has to exist and the controller be idle before the next take starts or
             // the layout is measured.
             ASSERT_TRUE(pumpUntil([&] { return dialog->audioControl() && !dialog->controller()->busy(); }));
         }
         pumpEvents();
         // No scroll bar inside the dialog: the player and "Snimi ponovno" show whole.
         auto* body = dialog->findChild<QScrollArea*>();
         ASSERT_NE(body, nullptr);
         EXPECT_FALSE(body->verticalScrollBar()->isVisible());
     }},
};

// Four screens in three windows give 12 cases, each with a freshly filled library.
INSTANTIATE_TEST_SUITE_P(FitScreens, SmallWindowTest,
                         ::testing::Combine(::testing::ValuesIn(kFitScreens),
                                            ::testing::Values(kSmallWindows[0], kSmallWindows[1], kScreenWindows[0])),
                         [](const auto& info) {
                             // Turned into std::string first, because two C strings cannot be
                             // joined with +.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The small windows, and the usual one, which must hold whole as well.
const ScreenWindow kWalkWindows[] = {kSmallWindows[0], kSmallWindows[1], kScreenWindows[0]};

// 28 screens in three windows give 84 cases. The separate prefix keeps them apart from the group
// above, though both run the same test body.
INSTANTIATE_TEST_SUITE_P(Screens, SmallWindowTest, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kWalkWindows)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
