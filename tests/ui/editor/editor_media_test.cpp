/*
 * Drives the editor by clicks and keys on its widgets and then reads both the deck held by the
 * controller and what the widgets show. A picked file takes several turns of the event loop: the
 * click leaves a request in the fake picker, the test answers it with a path, a modal dialog comes
 * to the top, and its button applies the result once it is enabled. The tests therefore wait for
 * each stage before acting on the next, and read the stored side or cover only when the work is
 * done. The rest covers covers taken from a card or a web address, the panels made for a long
 * deck, and screenshots whose pixels are checked against flat-coloured pictures.
 */
#include "ui/editor/editor_test_support.h"

#include "support/picture_builder.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/editor/card_image_dialog.h"
#include "ui/editor/deck_details_section.h"
#include "ui/editor/image_url_dialog.h"
#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_dialog.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The two fills are flat and differ from each other, so one pixel from the middle of a picture is
// enough to tell that it was drawn and which of the two it is.
const QColor kAnswerGreen(0x30, 0x90, 0x60);
const QColor kCoverRed(0xC0, 0x40, 0x30);

// What a picture of the window shows at the middle of one of its widgets, as "#rrggbb"; empty
// when the widget is hidden or its middle lies outside the picture.
QString shownAtMiddle(const QImage& shot, const QWidget* window, const QWidget* widget) {
    // An empty result equals no colour name, so a picture that is absent or hidden fails the
    // caller's comparison instead of crashing the test.
    if (!widget || !widget->isVisible()) return {};
    const QPoint middle = widget->mapTo(window, widget->rect().center());
    // Widget positions are in logical pixels and the grabbed image in device pixels. At a ratio of
    // 2, a middle at (100, 50) is read from pixel (200, 100).
    const QPoint pixel = (QPointF(middle) * shot.devicePixelRatio()).toPoint();
    if (!shot.rect().contains(pixel)) return {};
    return shot.pixelColor(pixel).name();
}

// A three-card deck with pictures, clips and bold text, as a person would make it.
SkribDocument illustratedDeck() {
    SkribDocument d = samples::deck(3);
    d.title = QStringLiteral("Stanica i njezini dijelovi");
    d.description = QStringLiteral("Osnove biologije stanice za prvi razred.");
    d.author = QStringLiteral("Ana Horvat");
    d.thumbnail = SharedBytes(pictures::encoded(pictures::filled(660, 420, kCoverRed), "PNG"));
    d.thumbnailMime = QStringLiteral("image/png");
    d.cards[0].question.text = QStringLiteral("Što je mitohondrij?");
    // Bold ranges are a start and an end that is left out: 7 to 18 covers the eleven letters of
    // "mitohondrij" and not the question mark at 18. The screenshot test probes positions 8 and 2
    // of this text, so change them together.
    d.cards[0].question.boldRanges = {{7, 18}};
    d.cards[0].answer.text = QStringLiteral("Elektrana stanice");
    d.cards[0].answer.image = SharedBytes(pictures::encoded(pictures::filled(640, 400, kAnswerGreen), "PNG"));
    d.cards[0].answer.mime = QStringLiteral("image/png");
    d.cards[1].question.text = QStringLiteral("Poslušaj i imenuj organel.");
    d.cards[1].question.audio = SharedBytes(FakeMediaHost::wav(2500));
    d.cards[1].question.audioType = QStringLiteral("audio/wav");
    d.cards[1].answer.text = QStringLiteral("Ribosom");
    d.cards[1].answer.boldRanges = {{0, 7}};
    d.cards[2].question.image = SharedBytes(pictures::encoded(pictures::gradient(800, 600), "PNG"));
    d.cards[2].question.mime = QStringLiteral("image/png");
    // This side has a picture and no text, so the deck also holds a side that is a picture alone.
    d.cards[2].question.text = QString();
    d.cards[2].answer.text = QStringLiteral("Jezgra");
    d.cards[2].answer.audio = SharedBytes(FakeMediaHost::wav(1200));
    d.cards[2].answer.audioType = QStringLiteral("audio/wav");
    return d;
}

// Gives the path of the written file, or an empty string when it can't be opened. The file is
// closed as the function returns, so its bytes are flushed before the caller passes the path on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// ---- Media of a side ----

TEST_F(EditorTest, APickedPictureGoesThroughTheCropDialogOntoTheSide) {
    open(samples::deck(2));
    // side(true) is the answer and side(false) the question, which is why the stored side is read
    // from `answer` below.
    SideEditor* side = panel(0)->side(true);
    EXPECT_EQ(side->pickImageButton()->text(), "Dodaj sliku (neobvezno)");
    EXPECT_FALSE(side->removeImageButton()->isVisible());
    const QByteArray png = pictures::encoded(pictures::gradient(300, 200), "PNG");
    QTest::mouseClick(side->pickImageButton(), Qt::LeftButton);
    // The picker can be answered only once it holds a request, and that may come some turns after
    // the click.
    ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
    picker->answer(writeFile(temp, "slika.png", png));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ImageCropDialog*>(ModalOverlay::topmost()); }));
    auto* crop = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
    // A click on a disabled button does nothing, so the test waits until the dialog lets the crop
    // be applied.
    ASSERT_TRUE(pumpUntil([&] { return crop->applyButton()->isEnabled(); }, 20000));
    // The controller counts as busy for as long as the dialog is open, which makes the wait for it
    // to be free a sign that the crop has been stored.
    EXPECT_TRUE(controller().isBusy());
    QTest::mouseClick(crop->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !controller().isBusy(); }, 20000));

    const CardSide& stored = controller().cards()[0]->answer;
    // The crop was applied untouched, and the picked file is expected back byte for byte, not
    // encoded again.
    EXPECT_EQ(stored.image.bytes(), png);
    EXPECT_EQ(stored.mime, QStringLiteral("image/png"));
    EXPECT_EQ(stored.text, "Odgovor 1") << "the rest of the side stays";
    EXPECT_TRUE(controller().isDirty());
    ASSERT_NE(side->picture(), nullptr);
    EXPECT_EQ(side->pickImageButton()->text(), "Promijeni sliku");
    EXPECT_TRUE(side->removeImageButton()->isVisible());

    // Removal takes effect within the click: the checks follow without any wait. The type has to
    // go along with the bytes.
    QTest::mouseClick(side->removeImageButton(), Qt::LeftButton);
    EXPECT_TRUE(controller().cards()[0]->answer.image.isNull());
    EXPECT_FALSE(controller().cards()[0]->answer.mime.has_value());
    EXPECT_EQ(side->picture(), nullptr);
}

TEST_F(EditorTest, APickedFileThatIsNoPictureIsRefusedWithItsSentence) {
    open(samples::deck(2));
    QTest::mouseClick(panel(1)->side(false)->pickImageButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
    // The name ends in .png but the content is text, so a check of the name alone would let this
    // file through.
    picker->answer(writeFile(temp, "nije.png", "plain text, not a picture"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(barText(page), "Odaberi PNG, JPEG ili WebP sliku do 25 MB.");
    EXPECT_FALSE(controller().isDirty());
    EXPECT_TRUE(controller().cards()[1]->question.image.isNull());
}

TEST_F(EditorTest, APickedClipIsTrimmedThenPlayableAndRemovable) {
    open(samples::deck(2));
    SideEditor* side = panel(0)->side(false);
    EXPECT_EQ(side->audioControl(), nullptr);
    EXPECT_EQ(side->pickAudioButton()->text(), "Dodaj zvučni zapis (neobvezno)");
    // These bytes only feed the file. The stored clip is checked for being there, not for being
    // equal to them.
    const QByteArray wav = FakeMediaHost::wav(3000);
    QTest::mouseClick(side->pickAudioButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
    picker->answer(writeFile(temp, "zvuk.wav", wav));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<AudioEditDialog*>(ModalOverlay::topmost()); }));
    auto* dialog = qobject_cast<AudioEditDialog*>(ModalOverlay::topmost());
    ASSERT_TRUE(pumpUntil([&] { return dialog->saveButton()->isEnabled(); }));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !controller().isBusy(); }));

    const CardSide& stored = controller().cards()[0]->question;
    ASSERT_FALSE(stored.audio.isNull());
    ASSERT_NE(side->audioControl(), nullptr);
    // The control is expected to play from the very buffer the card stores, not from a copy with
    // equal content.
    EXPECT_TRUE(side->audioControl()->bytes().sameBuffer(stored.audio));
    EXPECT_EQ(side->pickAudioButton()->text(), "Promijeni zvučni zapis");
    EXPECT_TRUE(side->editAudioButton()->isVisible());

    QTest::mouseClick(side->removeAudioButton(), Qt::LeftButton);
    EXPECT_TRUE(controller().cards()[0]->question.audio.isNull());
    EXPECT_EQ(side->audioControl(), nullptr);
    EXPECT_FALSE(side->editAudioButton()->isVisible());
}

TEST_F(EditorTest, RecordingStopsThePlayingClipBeforeTheDialogOpens) {
    SkribDocument d = samples::deck(2);
    d.cards[0].answer.audio = SharedBytes(FakeMediaHost::wav(2000));
    d.cards[0].answer.audioType = QStringLiteral("audio/wav");
    open(d);
    AudioControl* control = panel(0)->side(true)->audioControl();
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control->button(), Qt::LeftButton);
    // Playing must really have begun, or the later checks that nothing plays would pass without
    // proving anything.
    ASSERT_TRUE(pumpUntil([&] { return media.playingId == control->id(); }));
    // The recording is started on another card than the one playing, so the stop has to reach
    // beyond a single panel.
    QTest::mouseClick(panel(1)->side(false)->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() != nullptr; }));
    // Both ends are checked: the active clip known to the cards and the one the fake media host is
    // playing.
    EXPECT_FALSE(CardAudio::active().value().has_value());
    EXPECT_FALSE(media.playingId.has_value());
    ModalOverlay::topmost()->done(false);
    pumpEvents();
    EXPECT_FALSE(controller().isDirty()) << "a cancelled recording changes nothing";
}

// ---- Cover ----

TEST_F(EditorTest, ACoverFromACardIsCroppedAndRemovable) {
    SkribDocument d = samples::deck(2);
    const QByteArray png = pictures::encoded(pictures::gradient(400, 300), "PNG");
    // The only picture in the deck, hence a single tile in the chooser; index 1 is shown to the
    // user as card 2.
    d.cards[1].answer.image = SharedBytes(png);
    d.cards[1].answer.mime = QStringLiteral("image/png");
    open(d);
    EXPECT_FALSE(page->details()->removeCoverButton()->isVisible());
    QTest::mouseClick(page->details()->coverFromCardButton(), Qt::LeftButton);
    auto* chooser = qobject_cast<CardImageDialog*>(ModalOverlay::topmost());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title(), "Slika iz kartice");
    ASSERT_EQ(chooser->tiles().size(), 1);
    EXPECT_EQ(chooser->tiles()[0]->accessibleName(), "Kartica 2 · odgovor");
    QTest::mouseClick(chooser->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ImageCropDialog*>(ModalOverlay::topmost()); }));
    auto* crop = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
    ASSERT_TRUE(pumpUntil([&] { return crop->applyButton()->isEnabled(); }, 20000));
    QTest::mouseClick(crop->applyButton(), Qt::LeftButton);
    // Waits for the cover itself, as that is what the next checks read.
    ASSERT_TRUE(pumpUntil([&] { return !controller().deck().thumbnail.isNull(); }, 20000));
    EXPECT_EQ(controller().deck().thumbnail.bytes(), png);
    EXPECT_TRUE(page->details()->removeCoverButton()->isVisible());
    ASSERT_NE(page->details()->cover(), nullptr);

    QTest::mouseClick(page->details()->removeCoverButton(), Qt::LeftButton);
    EXPECT_TRUE(controller().deck().thumbnail.isNull());
    // Saving after the removal shows that the stored deck has lost its cover too, not only the one
    // being edited. The decks are read once the page has closed.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_TRUE(decks()[0].thumbnail.isNull());
}

TEST_F(EditorTest, ABlankWebAddressStartsNoDownload) {
    open(samples::deck(2));
    QTest::mouseClick(page->details()->coverFromWebButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<ImageUrlDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Slika s weba");
    QTest::keyClicks(dialog->addressField(), "   ");
    QTest::keyClick(dialog->addressField(), Qt::Key_Return);
    // Gives a download the chance to start before the checks that none did.
    pumpEvents();
    EXPECT_EQ(ModalOverlay::topmost(), nullptr);
    EXPECT_FALSE(controller().isBusy());
    EXPECT_FALSE(controller().isDirty());
}

TEST_F(EditorTest, AnAddressThatIsNotHttpsIsRefusedAndTheCoverStays) {
    open(samples::deck(2));
    QTest::mouseClick(page->details()->coverFromWebButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<ImageUrlDialog*>(ModalOverlay::topmost());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->addressField(), "file:///etc/passwd");
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    // The message is awaited first, because an editor that has not yet begun the work could pass
    // for idle. Only the presence of a message is checked, not its wording.
    ASSERT_TRUE(pumpUntil([&] { return !barText(page).isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller().deck().thumbnail.isNull());
    EXPECT_FALSE(controller().isDirty());
}

// ---- Long decks and the look of the page ----

TEST_F(EditorTest, ALongDeckMakesPanelsOnlyAsTheyComeIntoView) {
    open(samples::deck(400));
    LazyCardList* list = page->cardList();
    // The cards begin below the deck's details: only those within a screen below the view are made.
    QWidget* viewport = page->scrollArea()->viewport();
    // The lowest place a panel may start, in the list's own coordinates: two viewport heights
    // below the top of the view, so one screen past its foot. With a viewport 600 high and the
    // list starting 900 below its top, this is 1200 - 900 = 300.
    const int reach = list->mapFrom(viewport, QPoint(0, 2 * viewport->height())).y();
    for (int i = 0; i < list->count(); ++i)
        if (list->builtPanel(i)) {
            EXPECT_LT(list->cardRect(i).top(), reach) << "card " << i;
        }
    EXPECT_LT(list->builtCount(), 4);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // The list's top within the scrolled content is also the scroll value that brings the list to
    // the top of the view.
    bar->setValue(list->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y());
    pumpEvents();
    const int first = list->builtCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 12);
    EXPECT_NE(list->builtPanel(0), nullptr);
    // Jumps to the end in one step, so the cards in the middle are never near the view and card
    // 200 must still have no panel.
    bar->setValue(bar->maximum());
    pumpEvents();
    EXPECT_NE(list->builtPanel(399), nullptr) << "the last card, now in view";
    EXPECT_EQ(list->builtPanel(200), nullptr) << "nor were those in between made";
    EXPECT_LT(list->builtCount(), 30);
}

// The parameter is the size of the window, so the same page is drawn both wide and narrow.
class EditorScreenshotTest : public EditorTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(EditorScreenshotTest, AThreeCardDeckWithPicturesAudioAndBoldText) {
    const QSize size = GetParam();
    const SkribDocument d = illustratedDeck();
    open(d, std::nullopt, size.width(), size.height());
    // Down to the cards, once the pictures have been decoded.
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // Leaves 120 pixels of the page above the list in view.
    bar->setValue(page->cardList()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y() - 120);
    pumpEvents();
    ASSERT_TRUE(pumpUntil([&] {
        // The images are looked up anew at each try, so those made meanwhile are waited for as
        // well. Qt also calls a widget visible when it is scrolled out of the viewport, so the
        // wait is not limited to what is on screen.
        for (BoundedImage* image : page->findChildren<BoundedImage*>())
            if (image->isVisible() && !image->isReady()) return false;
        return true;
    }, 20000));
    pumpEvents();
    CardPanel* first = page->cardList()->builtPanel(0);
    ASSERT_NE(first, nullptr);
    // What the picture shows: the first card's heading and its question with the bold word, in view.
    const QWidget* viewport = page->scrollArea()->viewport();
    // Being visible is not enough for a widget in a scroll area: its whole rectangle must also lie
    // inside the viewport.
    const auto inView = [viewport](const QWidget* w) {
        return w->isVisible() && viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    EXPECT_EQ(first->header()->text(), QStringLiteral("Kartica 1"));
    EXPECT_TRUE(inView(first->header()));
    QPlainTextEdit* question = first->side(false)->field()->editor();
    EXPECT_EQ(question->toPlainText(), d.cards[0].question.text);
    EXPECT_TRUE(inView(question));
    const QTextBlock line = question->document()->firstBlock();
    // Reads the formats laid over the text for drawing, not the document's own character formats.
    // Positions count from the start of the block, which here is the start of the text, and a
    // range of start 7 and length 11 covers 7 to 17.
    const auto boldAt = [&line](int position) {
        for (const QTextLayout::FormatRange& range : line.layout()->formats())
            if (position >= range.start && position < range.start + range.length)
                return range.format.fontWeight() >= QFont::Bold;
        return false;
    };
    EXPECT_TRUE(boldAt(8)) << "the bold span is drawn bold";
    EXPECT_FALSE(boldAt(2));
    EXPECT_TRUE(saveScreenshot(win->grab().toImage(), QStringLiteral("editor-cards")));
    // Further down: the first answer's picture and the second card's clip.
    const int listTop = page->cardList()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y();
    // Puts the top of the second card 330 pixels below the top of the view, so the end of the
    // first card, with its picture, stays in sight above it. With the list at 900 and the card at
    // 800 within it, the value is 1370 and the card starts at 1700.
    bar->setValue(listTop + page->cardList()->cardRect(1).y() - 330);
    pumpEvents();
    // Scrolling may have made further panels, whose pictures have to be decoded before the grab.
    ASSERT_TRUE(pumpUntil([&] {
        for (BoundedImage* image : page->findChildren<BoundedImage*>())
            if (image->isVisible() && !image->isReady()) return false;
        return true;
    }, 20000));
    pumpEvents();
    ASSERT_NE(page->cardList()->builtPanel(1), nullptr);
    EXPECT_NE(page->cardList()->builtPanel(1)->side(false)->audioControl(), nullptr);
    const QImage media = win->grab().toImage();
    // If the picture were scrolled out of the window the left side would be empty, so this checks
    // its place as well as its colour.
    EXPECT_EQ(shownAtMiddle(media, win.get(), page->cardList()->builtPanel(0)->side(true)->picture()), kAnswerGreen.name())
        << "the first answer's picture is drawn";
    EXPECT_TRUE(saveScreenshot(media, QStringLiteral("editor-media")));
    bar->setValue(0);
    pumpEvents();
    // The cover may not exist yet on the first tries, so it is tested for null before it is asked
    // whether it is ready.
    ASSERT_TRUE(pumpUntil([&] { return page->details()->cover() && page->details()->cover()->isReady(); }, 20000));
    page->scrollArea()->ensureWidgetVisible(page->details()->cover());
    pumpEvents();
    const QImage details = win->grab().toImage();
    EXPECT_EQ(shownAtMiddle(details, win.get(), page->details()->cover()), kCoverRed.name()) << "the cover is drawn";
    EXPECT_TRUE(saveScreenshot(details, QStringLiteral("editor-details")));
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorScreenshotTest, ::testing::Values(QSize(1280, 720), QSize(800, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Makes names such as "W1280x720", since GoogleTest accepts only
                             // letters, digits and underscores here and each name must be unique.
                             return "W" + std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
