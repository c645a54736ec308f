#include "ui/home/home_test_support.h"

#include "panel_samples.h"
#include "support/fake_file_picker.h"
#include "support/screenshot.h"
#include "support/window_system_input.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_cards_page.h"
#include "ui/ai/ai_draft_card.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct WindowSize {
    int width;
    int height;
};
void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// A draft project with a source, four drafts (two of them outside the deck) and long texts, on the
// home screen's AI destination in a window of the given size.
class AiPageLayoutTest : public HomeScreenTest<FakeHost, FakeFilePicker>,
                         public ::testing::WithParamInterface<WindowSize> {
protected:
    void open(WindowSize size) {
        AiCardsProject project = panel_samples::project("manual");
        project.title = "Stanica";
        for (int i = 1; i <= 4; ++i) {
            AiCardDraft d;
            d.question = QString("Što radi organel broj %1 u stanici i zašto je važan za njezin život?").arg(i);
            d.answer = QString("Odgovor %1: ").arg(i) + QString("Organel proizvodi energiju. ").repeated(40);
            d.sourceLabel = "Stanica";
            d.approved = i % 2 == 1;
            project.drafts.append(d);
        }
        store->saveAiCardsProject(project).waitForFinished();

        showHome(size.width, size.height);
        home->controller().select(Destination::Ai);
        ASSERT_TRUE(pumpUntil([&] { return page() && !page()->controller().isLoading(); }));
        // A checked reply waiting in the panel, one card refused, its reasons open.
        QFile reply(files.dir.filePath("odgovor.json"));
        ASSERT_TRUE(reply.open(QIODevice::WriteOnly));
        reply.write(panel_samples::reply(page()->controller().project(), 3, 1).toUtf8());
        reply.close();
        picker->openAnswer = reply.fileName();
        QTest::mouseClick(find<QAbstractButton>(page(), "ai-load-reply"), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return find<QWidget>(page(), "ai-rejected-toggle")->isVisibleTo(page()); }));
        QTest::mouseClick(find<QAbstractButton>(page(), "ai-rejected-toggle"), Qt::LeftButton);
        pumpEvents();
    }
    AiCardsPage* page() const { return home->findChild<AiCardsPage*>(); }
    QScrollArea* scroll() const { return home->tabScroll(4); }
    QWidget* column() const { return home->findChild<QWidget*>("destination-ai-column"); }
    QWidget* mascot() const { return home->findChild<QWidget*>("destination-mascot-4"); }
    // Top of the widget in the coordinates of `to`.
    static int topIn(const QWidget* w, const QWidget* to) { return w->mapTo(to, QPoint(0, 0)).y(); }
    static int bottomIn(const QWidget* w, const QWidget* to) { return topIn(w, to) + w->height(); }
    // The pixels of `area` in the picture nearer the text colour than the field's background.
    static int inkPixels(const QImage& shot, const QRect& area, const QPalette& palette) {
        const QColor ink = palette.color(QPalette::Text);
        const QColor paper = palette.color(QPalette::Base);
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const QRect inside = area.intersected(shot.rect());
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (distance(pixel, ink) < distance(pixel, paper)) ++count;
            }
        return count;
    }
};

TEST_P(AiPageLayoutTest, TheScrollingPageReachesTheMascotAndShowsEveryLineWhole) {
    open(GetParam());
    QWidget* col = column();
    ASSERT_NE(col, nullptr);
    ASSERT_NE(mascot(), nullptr);
    // The column fills the destination; the page above its mascot, 4 px apart, the mascot 4 px off the edge.
    QWidget* viewport = scroll()->viewport();
    QWidget* content = home->findChild<QWidget*>("home-content");
    EXPECT_NEAR(bottomIn(col, content), content->height(), 2) << "the AI column fills the content area's height";
    EXPECT_NEAR(bottomIn(mascot(), col), col->height() - 4, 2);
    EXPECT_NEAR(bottomIn(viewport, col), topIn(mascot(), col) - 4, 4)
        << "the scrolling page ends where its mascot begins";
    EXPECT_LE(mascot()->height(), 0.3 * col->height() + 1);

    // Every line of the page keeps at least the height it asks for; the page scrolls instead.
    for (QWidget* w : page()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page()) || w->objectName().startsWith("qt_")) continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;  // a field's own viewport and bars
        // The lines themselves: leaf widgets (labels, buttons, elided texts) and the text fields.
        if (!qobject_cast<QAbstractScrollArea*>(w) && !w->findChildren<QWidget*>().isEmpty() &&
            !qobject_cast<QAbstractButton*>(w))
            continue;
        // A field with a height of its own scrolls inside it; everything else wants its full hint.
        const int need = qobject_cast<QAbstractScrollArea*>(w) ? w->minimumHeight()
                         : w->hasHeightForWidth()              ? w->heightForWidth(w->width())
                                                               : std::max(w->minimumSizeHint().height(), w->minimumHeight());
        const QLabel* label = qobject_cast<QLabel*>(w);
        const QAbstractButton* button = qobject_cast<QAbstractButton*>(w);
        EXPECT_GE(w->height(), need) << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                                     << (label ? label->text() : button ? button->text() : QString()).toStdString()
                                     << "\"";
    }
    // A draft's question shows three whole lines and its answer five; more text scrolls inside.
    for (AiDraftCard* card : page()->findChildren<AiDraftCard*>()) {
        for (const auto& [field, lines] : {std::pair{card->questionField(), 3}, std::pair{card->answerField(), 5}}) {
            const int whole = lines * QFontMetrics(field->font()).lineSpacing() +
                              2 * int(std::ceil(field->document()->documentMargin()));
            EXPECT_GE(field->viewport()->height(), whole)
                << field->objectName().toStdString() << " " << field->height() << " frame " << field->frameWidth();
        }
    }
    EXPECT_GT(scroll()->verticalScrollBar()->maximum(), 0) << "the drafts are longer than the window";

    if (GetParam().width == 1280) {
        // The first draft in view: its question and answer fields, whole and with their text drawn.
        AiDraftCard* first = page()->findChildren<AiDraftCard*>().value(0);
        scroll()->verticalScrollBar()->setValue(first->mapTo(page(), QPoint()).y() - 40);
        pumpEvents();
        const QImage shot = win->grab().toImage();
        const QRect view(viewport->mapTo(win.get(), QPoint()), viewport->size());
        for (QPlainTextEdit* field : {first->questionField(), first->answerField()}) {
            const QRect shown(field->viewport()->mapTo(win.get(), QPoint()), field->viewport()->size());
            EXPECT_TRUE(view.contains(shown)) << field->objectName().toStdString() << " is not wholly in view";
            EXPECT_GT(inkPixels(shot, shown, field->palette()), 200)
                << field->objectName().toStdString() << " shows no text";
        }
        saveScreenshot(shot, QStringLiteral("ai-page-drafts"));
    }
}

TEST_P(AiPageLayoutTest, TheWheelOverADraftFieldAtItsEndScrollsThePage) {
    open(GetParam());
    AiDraftCard* card = page()->findChildren<AiDraftCard*>().value(0);
    ASSERT_NE(card, nullptr);
    QPlainTextEdit* answer = card->answerField();
    QScrollBar* pageBar = scroll()->verticalScrollBar();
    ASSERT_GT(pageBar->maximum(), 0);
    scroll()->ensureWidgetVisible(answer);
    pumpEvents();
    QScrollBar* fieldBar = answer->verticalScrollBar();

    // One notch, as the window system delivers it to the widget under the pointer.
    const auto wheel = [](QWidget* target, int dy) { window_input::wheel(target, dy / 120); };
    // A field that can still scroll takes the wheel first.
    ASSERT_GT(fieldBar->maximum(), 0) << "the long answer scrolls inside its field";
    fieldBar->setValue(0);
    int before = pageBar->value();
    wheel(answer->viewport(), -120);
    EXPECT_GT(fieldBar->value(), 0) << "the field scrolls while it can";
    EXPECT_EQ(pageBar->value(), before);

    // At its end the wheel goes on to the page, both ways. The field stays under the pointer: the
    // page is scrolled to show it in the middle, where the page can move either way.
    const auto centre = [&](QWidget* w) {
        pageBar->setValue(w->mapTo(page(), QPoint()).y() + w->height() / 2 - scroll()->viewport()->height() / 2);
        pumpEvents();
        return pageBar->value();
    };
    fieldBar->setValue(fieldBar->maximum());
    before = centre(answer);
    ASSERT_TRUE(before > 0 && before < pageBar->maximum()) << before;
    wheel(answer->viewport(), -120);
    EXPECT_GT(pageBar->value(), before) << "downwards at the field's end";
    EXPECT_EQ(fieldBar->value(), fieldBar->maximum());

    fieldBar->setValue(0);
    before = centre(answer);
    wheel(answer->viewport(), 120);
    EXPECT_LT(pageBar->value(), before) << "upwards at the field's start";
    EXPECT_EQ(fieldBar->value(), 0);

    // A question that fits its field has nowhere to scroll: the page moves.
    QPlainTextEdit* question = card->questionField();
    ASSERT_EQ(question->verticalScrollBar()->maximum(), 0);
    before = centre(question);
    wheel(question->viewport(), -120);
    EXPECT_GT(pageBar->value(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AiPageLayoutTest, ::testing::Values(WindowSize{1280, 720}, WindowSize{480, 560}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
