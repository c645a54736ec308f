/*
 * Checks how one side of a card is shown, from cutting its text into pieces up to the finished
 * widget with text, audio control and picture. The first two tests call the text functions
 * directly; the others put a SideContent into a window, let the layout settle and read geometry or
 * the pixels of a screenshot. Audio controls come from a factory shared by the whole class
 * SideContent, so a test that needs one installs it before building its content, and the fixture
 * clears it afterwards.
 */
#include "support/ui_test_support.h"

#include "support/pump_events.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/formatted_side_text.h"
#include "ui/cards/side_content.h"

#include <QBuffer>
#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

class SideContentTest : public UiTest {
protected:
    void TearDown() override {
        // The factory outlives the test that set it; left in place, it would give later tests an
        // audio button they did not ask for.
        SideContent::setAudioControlFactory({});
        UiTest::TearDown();
    }
    static SharedBytes png(int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return SharedBytes(bytes);
    }
    // Has to run before the SideContent under test is made. The button ignores the sound itself
    // and shows only the label it was given, so the bytes in these tests need not be playable.
    static void installAudioButton() {
        SideContent::setAudioControlFactory([](const SharedBytes&, const QString&, const QString& label, QWidget* parent) {
            auto* button = Theme::outlinedButton(QStringLiteral("Reproduciraj: ") + label, parent);
            button->setObjectName(QStringLiteral("audio"));
            return button;
        });
    }
    // The layout hands the content over to the window, which then owns it. Call it once per test
    // at most, since Qt refuses a second layout on the same widget.
    SideContent* show(SideContent* content, int width = 600) {
        auto* column = new QVBoxLayout(win.get());
        column->addWidget(content);
        column->addStretch(1);
        win->resize(width, 800);
        // One turn may not be enough: a layout pass can change a height and so post the next
        // layout request. Sizes are read only after three turns.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return content;
    }
    void SetUp() override {
        UiTest::SetUp();
        win = window(600, 800);
    }
    std::unique_ptr<QWidget> win;
};

TEST(SideTextPieces, CutsAtSpanAndComposingEnds) {
    using P = SideTextPiece;
    struct Case {
        const char* name;
        QString text;
        BoldRanges ranges;
        // A start of -1 means that nothing is being composed, whatever the end says; equal start
        // and end count as nothing too.
        int composingStart, composingEnd;
        QList<P> expected;
    };
    // Pieces are start, end (exclusive), bold, composing. In the composing case bold covers 1 to 3
    // and composing 2 to 5, so the text is cut at 1, 2, 3 and 5. That gives five pieces, of which
    // only 2 to 3 is both. Empty text yields no piece, even with a range present.
    const Case cases[] = {
        {"empty", QString(), {{0, 0}}, -1, -1, {}},
        {"plain", QStringLiteral("abc"), {}, -1, -1, {P{0, 3, false, false}}},
        {"one span", QStringLiteral("abcdef"), {{1, 3}}, -1, -1,
         {P{0, 1, false, false}, P{1, 3, true, false}, P{3, 6, false, false}}},
        {"spans at both ends", QStringLiteral("abcdef"), {{0, 2}, {4, 6}}, -1, -1,
         {P{0, 2, true, false}, P{2, 4, false, false}, P{4, 6, true, false}}},
        {"composing across a span", QStringLiteral("abcdef"), {{1, 3}}, 2, 5,
         {P{0, 1, false, false}, P{1, 2, true, false}, P{2, 3, true, true}, P{3, 5, false, true}, P{5, 6, false, false}}},
        {"collapsed composing", QStringLiteral("abcdef"), {}, 2, 2, {P{0, 6, false, false}}},
        {"no composing", QStringLiteral("abcdef"), {}, -1, 3, {P{0, 6, false, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sideTextPieces(c.text, c.ranges, c.composingStart, c.composingEnd), c.expected) << c.name;
}

TEST(FormattedSideText, WritesTheTextUnchangedWithBoldPiecesAndNoMarkup) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat style;
    style.setFontPointSize(20);
    const QString text = QStringLiteral("<b>ne</b> čitaj 😀 kao HTML");
    // Ranges count QString positions: the literal markup with its space takes 0 to 9, so 10 to 15
    // is exactly the five letters of the next word. The emoji, which takes two positions, comes
    // after the range.
    formattedSideText(cursor, text, {{10, 15}}, style);
    // The tags must still be there as characters, which shows that the text was never parsed as
    // HTML.
    EXPECT_EQ(doc.toRawText(), text);
    QList<std::pair<QString, bool>> fragments;
    // A fragment is a run of characters with one format, so the number of fragments shows where
    // the format changes.
    for (QTextBlock::iterator it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        fragments.append({f.text(), f.charFormat().fontWeight() == 700});
        EXPECT_EQ(f.charFormat().fontPointSize(), 20);
    }
    const QList<std::pair<QString, bool>> expected = {
        {QStringLiteral("<b>ne</b> "), false}, {QStringLiteral("čitaj"), true}, {QStringLiteral(" 😀 kao HTML"), false}};
    EXPECT_EQ(fragments, expected);
}

TEST_F(SideContentTest, TextOnlySideIsTheTextAloneSelectableInTheHeadlineSize) {
    CardSide side;
    side.text = QStringLiteral("Glavni grad Hrvatske?");
    SideContent* content = show(new SideContent(side, QStringLiteral("Pitanje")));
    QTextEdit* text = content->textView();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(content->picture(), nullptr);
    EXPECT_EQ(content->audioControl(), nullptr);
    EXPECT_EQ(text->document()->toRawText(), side.text);
    // Top at 0 and equal heights mean that a missing picture or audio control leaves no gap
    // behind.
    EXPECT_EQ(text->geometry().top(), 0);
    EXPECT_EQ(content->height(), text->height());
    EXPECT_EQ(text->width(), content->width());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The size used when the side sets none of its own; the next test overrides it.
    EXPECT_EQ(text->font().pixelSize(), 24);
}

TEST_F(SideContentTest, FontSizeOfTheSideWins) {
    CardSide side;
    side.text = QStringLiteral("Veliko");
    side.fontSize = 40.0;
    SideContent* content = show(new SideContent(side, QStringLiteral("Pitanje")));
    EXPECT_EQ(content->textView()->font().pixelSize(), 40);
    EXPECT_GE(content->textView()->height(), 40);
}

TEST_F(SideContentTest, AudioAndPictureWithoutTextKeepTheirGaps) {
    installAudioButton();
    CardSide side;
    side.audio = SharedBytes(QByteArray("RIFF...."));
    side.audioType = QStringLiteral("audio/wav");
    side.image = png(400, 300);
    side.boldRanges = {{0, 3}};  // ranges without text show nothing
    SideContent* content = show(new SideContent(side, QStringLiteral("Odgovor")));
    QWidget* audio = content->audioControl();
    QWidget* picture = content->picture();
    ASSERT_TRUE(audio && picture);
    EXPECT_EQ(content->textView(), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(audio)->text(), QStringLiteral("Reproduciraj: Odgovor"));
    // QRect::bottom is the last row inside the rectangle, hence the extra 1. An audio control in
    // rows 0 to 39 puts the picture at 76, since 76 - 39 - 1 = 36.
    EXPECT_EQ(picture->geometry().top() - audio->geometry().bottom() - 1, 16 + 20);
    // The area for the picture is 260 high and as wide as the content, although the image itself
    // measures 400 x 300.
    EXPECT_EQ(picture->height(), 260);
    EXPECT_EQ(picture->width(), content->width());
    EXPECT_EQ(picture->accessibleName(), QStringLiteral("Odgovor — priložena slika"));
}

TEST_F(SideContentTest, DamagedPictureIsReplacedByASentence) {
    CardSide side;
    side.text = QStringLiteral("Tekst ostaje");
    // A correct eight-byte PNG signature followed by ten bytes that form no chunk, so the data
    // looks like a PNG at its start but cannot be decoded.
    side.image = SharedBytes(QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    SideContent* content = show(new SideContent(side, QStringLiteral("Pitanje")));
    auto* picture = qobject_cast<BoundedImage*>(content->picture());
    ASSERT_NE(picture, nullptr);
    // Ready means that decoding has ended, with or without a picture; the events pumped next let
    // the layout take up the error label.
    ASSERT_TRUE(pumpUntil([&] { return picture->isReady(); }));
    pumpEvents();
    auto* error = qobject_cast<QLabel*>(picture->errorWidget());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Sliku nije moguće prikazati."));
    EXPECT_EQ(content->textView()->document()->toRawText(), QStringLiteral("Tekst ostaje"));
    EXPECT_EQ(picture->geometry().top() - content->textView()->geometry().bottom() - 1, 20);
    // Once the picture has failed, its area shrinks to the height of the sentence.
    EXPECT_EQ(picture->height(), error->sizeHint().height());
}

TEST_F(SideContentTest, AnswerPanelTurnsTextAndOutlinedButtonsWhiteOnGreen) {
    installAudioButton();
    CardSide side;
    side.text = QStringLiteral("Zagreb");
    side.audio = SharedBytes(QByteArray("RIFF...."));
    auto* column = new QVBoxLayout(win.get());
    auto* plain = new SideContent(side, QStringLiteral("Odgovor"));
    // The panel gets a SideContent of its own, built from the same side as the plain one, so any
    // difference in colour comes from the panel. The 24 is the padding checked below.
    auto* panel = new AnswerPanel(new SideContent(side, QStringLiteral("Odgovor")), 24);
    column->addWidget(plain);
    column->addWidget(panel);
    column->addStretch(1);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();

    SideContent* inside = panel->content();
    EXPECT_EQ(inside->geometry().topLeft(), QPoint(24, 24));
    const QImage shot = win->grab().toImage();
    EXPECT_TRUE(saveScreenshot(shot, QStringLiteral("answer-panel")));
    // Maps a widget into the window's coordinates, which are those of the screenshot.
    auto region = [&](QWidget* w) { return QRect(w->mapTo(win.get(), QPoint(0, 0)), w->size()); };
    const QColor white(Qt::white), green(0x04, 0xB4, 0x00), blue(0x08, 0x7C, 0xB8);
    // The point lies 20 pixels in, within the padding of 24, so it hits the background and no
    // content.
    EXPECT_EQ(shot.pixelColor(region(panel).topLeft() + QPoint(20, 20)).rgb(), green.rgb());
    // Edges of letters are blended with the background, so the test counts pixels close to a
    // colour and asks for more than a few. No pixel near the theme's blue may be left in the text.
    EXPECT_GT(countNear(shot, region(inside->textView()), white, 30), 20);
    EXPECT_EQ(countNear(shot, region(inside->textView()), blue, 30), 0);
    EXPECT_GT(countNear(shot, region(inside->audioControl()), white, 30), 20);
    // The same side outside the panel keeps the theme's colours.
    EXPECT_GT(countNear(shot, region(plain->textView()), blue, 30), 20);
    EXPECT_GT(countNear(shot, region(plain->audioControl()), blue, 30), 20);
}

}  // namespace

TEST_F(SideContentTest, TextMeasuredWhileHiddenIsLaidOutForTheWidthItShowsAt) {
    CardSide side;
    side.text = QStringLiteral("Odgovor koji je dovoljno dug da se na uskom stupcu prelomi u više redaka teksta.");
    SideContent* content = show(new SideContent(side, QStringLiteral("Odgovor")));
    QTextEdit* view = content->textView();
    // Taken while visible at the window's width; the later checks must come back to this value.
    const int shownHeight = view->height();
    win->hide();
    // A list measures its hidden rows at a new width before they show again at theirs.
    const int narrow = view->heightForWidth(120);
    EXPECT_GT(narrow, shownHeight);
    win->show();
    pumpEvents();
    // Measuring at 120 must not leave the document wrapped for that width: once shown, it is laid
    // out for the viewport again.
    EXPECT_EQ(view->document()->textWidth(), view->viewport()->width());
    EXPECT_EQ(int(std::ceil(view->document()->size().height())), shownHeight);
    // Asking for the height at the current width has to agree with the layout on screen.
    EXPECT_EQ(view->heightForWidth(view->width()), shownHeight);
}
