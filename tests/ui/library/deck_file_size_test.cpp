#include "ui/home/home_test_support.h"

#include "ui/home/home_controller.h"
#include "ui/library/deck_labels.h"
#include "ui/shell/elided_text.h"

#include <QFileInfo>
#include <QScrollArea>

namespace {

class DeckFileSizeTest : public HomeScreenTest<> {};

// The details card shows the size of the deck's file, even where the file is not what encoding the
// deck again would give (a file in the old form).
TEST_F(DeckFileSizeTest, DetailsShowTheSizeOfTheDecksFile) {
    SkribDocument d = samples::deck(40);
    d.id = "deck-a";
    d.title = "Anatomija";
    folder.put("deck-a.skribbet", d.encodeLegacy());
    const qint64 fileSize = QFileInfo(folder.file("deck-a.skribbet")).size();
    const QString shown = deck_labels::size(fileSize);
    ASSERT_NE(shown, deck_labels::size(encodeSkribArchive(d).size()));

    showHome(1280, 800);
    home->controller().select(Destination::Learning);
    pumpEvents();
    QWidget* page = home->tabScroll(1)->widget();
    auto* details = page->findChild<QPushButton*>("deck-view-details");
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details, Qt::LeftButton);
    ElidedText* facts = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        facts = page->findChild<ElidedText*>("deck-facts");
        return facts && facts->isVisible();
    }));
    EXPECT_TRUE(facts->text().contains(QStringLiteral(" • ") + shown + QStringLiteral(" • ")))
        << facts->text().toStdString() << " / " << shown.toStdString();
}

}  // namespace
