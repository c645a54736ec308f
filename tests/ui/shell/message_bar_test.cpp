#include "support/ui_test_support.h"

#include "domain/format_error.h"
#include "ui/shell/message_bar_host.h"

#include <QSignalSpy>

#include <filesystem>
#include <stdexcept>

namespace {

class MessageBarTest : public UiTest {};

const QString generic =
    QStringLiteral("Radnja nije uspjela. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.");

struct DerivedFormatError : FormatError {
    using FormatError::FormatError;
};

template <typename E>
std::exception_ptr thrown(E e) {
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

// A failure raised while `inner` is handled, wrapping it (std::throw_with_nested).
template <typename E>
std::exception_ptr wrapped(E inner) {
    try {
        try {
            throw inner;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        return std::current_exception();
    }
}

TEST_F(MessageBarTest, FormatErrorsShowTheirOwnSentenceEverythingElseTheGenericOne) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    const Case cases[] = {
        {"format error", thrown(FormatError(QStringLiteral("Upiši naslov (najviše 200 znakova)."))),
         QStringLiteral("Upiši naslov (najviše 200 znakova).")},
        {"derived format error", thrown(DerivedFormatError(QStringLiteral("Skup je oštećen."))),
         QStringLiteral("Skup je oštećen.")},
        {"file-system error",
         thrown(std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device))),
         generic},
        {"wrapped format error", wrapped(FormatError(QStringLiteral("Odabrana kategorija ne postoji."))),
         QStringLiteral("Odabrana kategorija ne postoji.")},
        {"wrapped other exception", wrapped(std::runtime_error("boom")), generic},
        {"other exception", thrown(std::runtime_error("boom")), generic},
        {"not an exception", thrown(42), generic},
        {"nothing", nullptr, generic},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText(c.error), c.expected) << c.name;
    EXPECT_EQ(errorText(DerivedFormatError(QStringLiteral("Skup je oštećen."))), QStringLiteral("Skup je oštećen."));
    EXPECT_EQ(errorText(std::logic_error("x")), generic);
    try {
        std::rethrow_exception(wrapped(FormatError(QStringLiteral("Skup je oštećen."))));
    } catch (const std::exception& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Skup je oštećen."));
    }
}

TEST_F(MessageBarTest, ErrorBarShowsTheTextAloneForSixSecondsThenCloses) {
    auto win = window();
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
    ASSERT_TRUE(pumpUntil([&] { return host->currentText().isEmpty(); }));
    EXPECT_FALSE(host->isVisible());
}

TEST_F(MessageBarTest, BarsShowOneAtATimeInTheOrderRequested) {
    auto win = window();
    MessageBarHost* host = MessageBarHost::of(win.get());
    QSignalSpy shown(host, &MessageBarHost::barShown);
    showError(win.get(), std::runtime_error("first"));
    showMessage(win.get(), QStringLiteral("Dokument je izvezen."));
    showError(win.get(), FormatError(QStringLiteral("Treća poruka.")));

    EXPECT_EQ(host->currentText(), generic);
    EXPECT_EQ(host->pendingCount(), 2);
    ASSERT_TRUE(pumpUntil([&] { return host->currentText() != generic; }));
    EXPECT_EQ(host->currentText(), QStringLiteral("Dokument je izvezen."));
    EXPECT_EQ(host->currentDurationMs(), 4000);
    ASSERT_TRUE(pumpUntil([&] { return host->currentText() != QStringLiteral("Dokument je izvezen."); }));
    EXPECT_EQ(host->currentText(), QStringLiteral("Treća poruka."));
    EXPECT_EQ(host->currentDurationMs(), 6000);
    ASSERT_TRUE(pumpUntil([&] { return host->currentText().isEmpty(); }));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0][0].toString(), generic);
    EXPECT_EQ(shown[1][0].toString(), QStringLiteral("Dokument je izvezen."));
    EXPECT_EQ(shown[2][0].toString(), QStringLiteral("Treća poruka."));
}

TEST_F(MessageBarTest, BarsOfOneWindowShareOneQueueAndOutsideTextStaysPlain) {
    auto win = window();
    auto* page = new QWidget(win.get());
    auto* nested = new QWidget(page);
    showMessage(page, QStringLiteral("<b>Skup</b> <img src=x>"));
    showMessage(nested, QStringLiteral("drugi"));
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
    auto* cover = new QWidget(win.get());
    cover->setGeometry(win->rect());
    cover->show();
    MessageBarHost* host = MessageBarHost::of(win.get());
    auto barOnTop = [&] {
        QWidget* top = win->childAt(host->geometry().center());
        return top == host || host->isAncestorOf(top);
    };
    ASSERT_TRUE(pumpUntil(barOnTop));
}

}  // namespace
