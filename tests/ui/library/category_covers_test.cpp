/*
 * Checks how a category cover is picked, first on the bare list of offered pictures and then
 * through the dialogs a user clicks. The list test builds its tree and decks in memory and
 * compares labels, so scope and order read as plain text. The screen tests go from the
 * new-category button to the category dialog and on to a second overlay, then read the outcome
 * from the dialog, the message bars or the store. Steps that depend on later turns of the event
 * loop wait first. The last test holds back the picker's answer until the dialog is gone.
 */
#include "ui/library/library_fixture.h"

#include "ui/cards/image_crop_dialog.h"
#include "ui/library/category_covers.h"
#include "ui/library/category_dialog.h"
#include "support/picture_builder.h"

namespace {

// A real PNG of 40 x 30 pixels from the seed.
QByteArray png(int seed) {
    return pictures::encoded(pictures::noise(40, 30, quint32(seed)), "PNG");
}

// A deck with a cover and three cards with a picture on each side.
SkribDocument pictured(const QString& id, const QString& title, int seed) {
    SkribDocument d = deck(id, title);
    // The cards from deck() are dropped so that the number of pictures is known: one cover and 3 x
    // 2 card sides make seven.
    d.cards.clear();
    d.thumbnail = SharedBytes(png(seed));
    d.thumbnailMime = "image/png";
    for (int i = 0; i < 3; ++i) {
        SkribCard c = samples::card(QString("%1-c%2").arg(id).arg(i), "P", "O");
        // Seeds stay distinct inside one deck: seed 5 gives 5 for the cover, 15 to 17 for
        // questions and 25 to 27 for answers.
        c.question.image = SharedBytes(png(seed + 10 + i));
        c.question.mime = "image/png";
        c.answer.image = SharedBytes(png(seed + 20 + i));
        c.answer.mime = "image/png";
        d.cards.append(c);
    }
    return d;
}

QStringList labels(const QList<ThumbnailChoice>& choices) {
    QStringList out;
    for (const ThumbnailChoice& c : choices) out << c.label;
    return out;
}

TEST(CategoryCoverChoices, ScopeAndOrderOfThePictures) {
    LibraryOrganization tree;
    LibraryCategory::Fields f;
    f.id = "area";
    f.thumbnail = SharedBytes(png(1));
    f.thumbnailMime = "image/png";
    tree.categories = {LibraryCategory("Biologija", 0, f), category("other", "Povijest", std::nullopt)};
    // Only "in" gets an entry; a deck without one, such as "out", counts as unfiled.
    tree.documentCategories.set("in", "area");
    SkribDocument inside = pictured("in", "Stanica", 5);
    SkribDocument unfiled = pictured("out", "Ratovi", 50);
    // With its cards gone this deck offers just its cover, so its title must be the last label of
    // the whole library.
    unfiled.cards.clear();
    const QList<SkribDocument> decks{inside, unfiled};

    // The category's own cover leads, then the deck's cover, then the cards. A card label is the
    // deck title and a number from 1, and it appears twice because question and answer both have a
    // picture: 1 + 1 + 6 = 8 labels.
    EXPECT_EQ(labels(category_covers::thumbnailChoices(tree, decks, QString("area"))),
              (QStringList{"Biologija", "Stanica", "Stanica · 1", "Stanica · 1", "Stanica · 2", "Stanica · 2",
                           "Stanica · 3", "Stanica · 3"}));
    EXPECT_EQ(labels(category_covers::thumbnailChoices(tree, decks, std::nullopt)).last(), "Ratovi")
        << "the whole library includes unfiled decks";
    // A category without a cover or decks yields an empty list, not the pictures of its
    // neighbours.
    EXPECT_TRUE(category_covers::thumbnailChoices(tree, decks, QString("other")).isEmpty());

    QList<SkribDocument> many;
    for (int i = 0; i < 20; ++i) many << pictured(QString("d%1").arg(i), QString("S%1").arg(i), i);
    const auto capped = category_covers::thumbnailChoices(tree, many, std::nullopt);
    // Uncapped there would be 1 + 20 x 7 = 141 choices. The area's cover and decks S0 to S13 fill
    // 1 + 14 x 7 = 99 places, which leaves one for S14.
    EXPECT_EQ(capped.size(), 100);
    // The area's cover, then seven pictures per deck: the hundredth is the fifteenth deck's cover.
    EXPECT_EQ(capped.last().label, "S14") << "the first hundred in order";
}

class CategoryCoverTest : public LibraryScreenTest {};

TEST_F(CategoryCoverTest, ACoverFromTheContentPassesTheCropAndIsSavedThenRemoved) {
    storeDeck(pictured("deck-p", "Stanica", 3));
    open();
    QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    CategoryDialog* d = dialog<CategoryDialog>();
    type(d->nameField(), "Biologija");
    QTest::mouseClick(d->findChild<QPushButton*>("cover-from-content"), Qt::LeftButton);
    // The choices open as an overlay above the category dialog, so a topmost overlay other than d
    // means they are up.
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() != d; }));
    QWidget* first = ModalOverlay::topmost()->findChild<QWidget*>("thumbnail-choice-0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), "category-cover-choices"));
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ImageCropDialog*>(ModalOverlay::topmost()) != nullptr; }));
    auto* crop = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
    // A click on a disabled button does nothing, so the test waits until the preview is there and
    // the crop can be applied.
    ASSERT_TRUE(pumpUntil([&] { return crop->hasPreview() && crop->applyButton()->isEnabled(); }, 60000));
    QTest::mouseClick(crop->applyButton(), Qt::LeftButton);
    // The cropped picture reaches the dialog later than the click; saving before that would store
    // the category without it.
    ASSERT_TRUE(pumpUntil([&] { return !d->cover().image.isNull(); }, 60000));
    EXPECT_TRUE(d->findChild<QPushButton*>("cover-remove")->isVisible());
    QTest::mouseClick(d->findChild<QPushButton*>("category-save"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // Stops here if the category was not stored, because the next line dereferences the result.
    ASSERT_TRUE(storedCategory("Biologija"));
    EXPECT_TRUE(storedCategory("Biologija")->hasCover());

    tile("Biologija")->trigger("rename");
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    // The dialog is looked up again because d points to the one that was saved and closed. Removal
    // is checked twice: the button hides at once, and the stored cover is gone after saving.
    QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("cover-remove"), Qt::LeftButton);
    EXPECT_FALSE(dialog<CategoryDialog>()->findChild<QPushButton*>("cover-remove")->isVisible());
    QTest::mouseClick(dialog<CategoryDialog>()->findChild<QPushButton*>("category-save"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(storedCategory("Biologija")->hasCover());
}

TEST_F(CategoryCoverTest, AScopeWithoutPicturesSaysSoAndTheDialogStaysOpen) {
    open();
    // Created before the click so that the message it causes is recorded.
    BarLog bars(win.get());
    QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    CategoryDialog* d = dialog<CategoryDialog>();
    QTest::mouseClick(d->findChild<QPushButton*>("cover-from-content"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }));
    EXPECT_EQ(bars.texts(), QStringList{"U tom sadržaju još nema slika."});
    // With nothing to choose from, no overlay is left above the category dialog and the user can
    // try another source.
    EXPECT_EQ(ModalOverlay::topmost(), d);
}

TEST_F(CategoryCoverTest, AWebAddressThatIsNotHttpShowsTheDownloadsSentence) {
    open();
    BarLog bars(win.get());
    QTest::mouseClick(pageButton("library-new-category"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog<CategoryDialog>());
    CategoryDialog* d = dialog<CategoryDialog>();
    QTest::mouseClick(d->findChild<QPushButton*>("cover-from-web"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() != d; }));
    auto* address = ModalOverlay::topmost()->findChild<QLineEdit*>("image-url");
    ASSERT_NE(address, nullptr);
    // Combines surrounding spaces with a scheme other than http; neither may lead to a cover.
    QTest::keyClicks(address, "  ftp://example.org/a.png ");
    QTest::keyClick(address, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !bars.texts().isEmpty(); }, 60000));
    EXPECT_FALSE(bars.texts().first().isEmpty());
    // There is no further wait here, so the address overlay must already be closed when the
    // message shows.
    EXPECT_EQ(ModalOverlay::topmost(), d);
    EXPECT_TRUE(d->cover().image.isNull());
}

}  // namespace

namespace {

// The library with a file picker that waits until the test answers it.
class HeldCoverTest : public HomeScreenTest<FakeHost, HeldPicker> {};

TEST_F(HeldCoverTest, APictureChosenAfterTheDialogClosedIsNotCropped) {
    showHome(1280, 900);
    home->controller().select(Destination::Library);
    QPushButton* create = nullptr;
    // Several widgets may share this object name, so the search takes a visible one and repeats
    // until the library page shows it.
    ASSERT_TRUE(pumpUntil([&] {
        for (QPushButton* b : home->findChildren<QPushButton*>("library-new-category"))
            if (b->isVisible()) create = b;
        return create != nullptr;
    }));
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([] { return qobject_cast<CategoryDialog*>(ModalOverlay::topmost()) != nullptr; }));
    QPointer<CategoryDialog> d = qobject_cast<CategoryDialog*>(ModalOverlay::topmost());
    QTest::mouseClick(d->findChild<QPushButton*>("cover-from-file"), Qt::LeftButton);
    // The request must be pending before the dialog goes away, or the late answer would not be
    // exercised.
    ASSERT_TRUE(pumpUntil([&] { return picker->opened == 1; }));
    d->done(false);
    delete d.data();  // gone now, not on a later turn of the event loop

    // A real picture is written and closed before the answer, so a missing crop dialog cannot be
    // put down to an unreadable file.
    const QString path = files.dir.filePath("cover.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(3));
    f.close();
    picker->answer(path);
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr) << "no crop dialog for a dialog that is gone";
}

}  // namespace
