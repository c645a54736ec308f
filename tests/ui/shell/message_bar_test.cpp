/*
 * Checks the short messages shown along a window's bottom edge. showMessage and showError find the
 * one MessageBarHost of the widget's window, which shows a text at once if it is free and queues
 * it otherwise. Each bar closes after its own time, 4000 ms for a message and 6000 for an error,
 * and the next follows. The tests read the host's state right after a request, then let the event
 * loop run until the text changes.
 */
#include "support/ui_test_support.h"

#include "domain/format_error.h"
#include "data/failure_sentence.h"
#include "ui/shell/message_bar_host.h"

#include <QSignalSpy>

#include <stdexcept>

namespace {

class MessageBarTest : public UiTest {};

TEST_F(MessageBarTest, ErrorBarShowsTheTextAloneForSixSecondsThenCloses) {
    auto win = window();
    // A FormatError's own text is shown to the user; other exceptions are replaced by a general
    // sentence, as the next test shows.
    showError(win.get(), FormatError(QStringLiteral("Upiši naslov (najviše 200 znakova).")));
    MessageBarHost* host = MessageBarHost::of(win.get());
    EXPECT_EQ(host->currentText(), QStringLiteral("Upiši naslov (najviše 200 znakova)."));
    EXPECT_EQ(host->currentDurationMs(), 6000);
    auto* label = find<QLabel>(win.get(), QStringLiteral("message-bar-text"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Upiši naslov (najviše 200 znakova)."));
    // The bar holds the text only: no action or close button.
    EXPECT_TRUE(host->findChildren<QPushButton*>().isEmpty());
    // Along the window's bottom edge, across its width.
    EXPECT_EQ(host->geometry().bottom(), win->height() - 1);
    EXPECT_EQ(host->width(), win->width());
    // An empty text means that no bar shows and none has followed.
    ASSERT_TRUE(pumpUntil([&] { return host->currentText().isEmpty(); }));
    EXPECT_FALSE(host->isVisible());
}

TEST_F(MessageBarTest, BarsShowOneAtATimeInTheOrderRequested) {
    auto win = window();
    MessageBarHost* host = MessageBarHost::of(win.get());
    // Attached before the first request, because that bar shows immediately and must be counted.
    QSignalSpy shown(host, &MessageBarHost::barShown);
    showError(win.get(), std::runtime_error("first"));
    showMessage(win.get(), QStringLiteral("Dokument je izvezen."));
    showError(win.get(), FormatError(QStringLiteral("Treća poruka.")));

    EXPECT_EQ(host->currentText(), kGenericFailureSentence);
    // The bar on screen is not counted: three requests leave two waiting.
    EXPECT_EQ(host->pendingCount(), 2);
    // Waits for a change, not for the expected text, so a bar out of order fails the next check.
    ASSERT_TRUE(pumpUntil([&] { return host->currentText() != kGenericFailureSentence; }));
    EXPECT_EQ(host->currentText(), QStringLiteral("Dokument je izvezen."));
    EXPECT_EQ(host->currentDurationMs(), 4000);
    ASSERT_TRUE(pumpUntil([&] { return host->currentText() != QStringLiteral("Dokument je izvezen."); }));
    EXPECT_EQ(host->currentText(), QStringLiteral("Treća poruka."));
    EXPECT_EQ(host->currentDurationMs(), 6000);
    ASSERT_TRUE(pumpUntil([&] { return host->currentText().isEmpty(); }));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0][0].toString(), kGenericFailureSentence);
    EXPECT_EQ(shown[1][0].toString(), QStringLiteral("Dokument je izvezen."));
    EXPECT_EQ(shown[2][0].toString(), QStringLiteral("Treća poruka."));
}

TEST_F(MessageBarTest, BarsOfOneWindowShareOneQueueAndOutsideTextStaysPlain) {
    auto win = window();
    auto* page = new QWidget(win.get());
    auto* nested = new QWidget(page);
    showMessage(page, QStringLiteral("<b>Skup</b> <img src=x>"));
    showMessage(nested, QStringLiteral("drugi"));
    // Asked from two levels down, the search must still end at the window's host.
    MessageBarHost* host = MessageBarHost::of(nested);
    EXPECT_EQ(host, MessageBarHost::of(win.get()));
    EXPECT_EQ(host->pendingCount(), 1);
    auto* label = find<QLabel>(win.get(), QStringLiteral("message-bar-text"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Skup</b> <img src=x>"));
}

TEST_F(MessageBarTest, BarStaysAboveAPageAddedWhileItShows) {
    auto win = window();
    showMessage(win.get(), QStringLiteral("Poruka"));
    // Qt stacks a new child above its siblings, so this page would cover the bar unless the bar is
    // raised again.
    auto* cover = new QWidget(win.get());
    cover->setGeometry(win->rect());
    cover->show();
    MessageBarHost* host = MessageBarHost::of(win.get());
    auto barOnTop = [&] {
        QWidget* top = win->childAt(host->geometry().center());
        // childAt returns the deepest widget at the point, which may be the bar's label and not
        // the bar.
        return top == host || host->isAncestorOf(top);
    };
    ASSERT_TRUE(pumpUntil(barOnTop));
}

}  // namespace
