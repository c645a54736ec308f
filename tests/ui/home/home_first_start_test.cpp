// The home screen over a library copied here without the record of its checked files: it shows the
// decks before their media are checked, and updates once the check behind its first read ends.
#include "ui/home/home_test_support.h"

#include <QLabel>
#include <QThread>

namespace {

class HomeFirstStartTest : public HomeScreenTest<> {
protected:
    QStringList shownNotices() const {
        QStringList texts;
        for (const QLabel* label : home->findChildren<QLabel*>(QStringLiteral("storage-notice")))
            if (label->isVisible()) texts << label->text();
        return texts;
    }
    QStringList deckTitles() const {
        QStringList titles;
        for (const SkribDocument& d : home->library().documents()) titles << d.title;
        titles.sort();
        return titles;
    }
};

TEST_F(HomeFirstStartTest, ADeckFailingTheCheckBehindTheFirstReadGoesWithItsNotice) {
    SkribDocument damaged = deck("deck-d", "Slike");
    damaged.cards[0].question.image = SharedBytes(samples::png(200'000, 1));
    damaged.cards[0].question.mime = QStringLiteral("image/png");
    store->save(damaged).waitForFinished();
    store->save(deck("deck-a", "Anatomija")).waitForFinished();
    store->organization().waitForFinished();
    qint64 at = -1;
    for (const SkribDocument& d : store->list().result())
        if (d.id == "deck-d") at = d.cards.value(0).question.image.fileOffset() + 1000;
    ASSERT_GT(at, 1000);
    ASSERT_TRUE(folder.flipByte("deck-d.skribbet", at));
    // A stamp is trusted only once it is older than the file system's time resolution.
    QThread::msleep(250);

    auto copied = folder.openStoreKeepingChecks();
    showHome(1280, 720, std::nullopt, copied.get());
    const QStringList notice{"Oštećen skup: deck-d.skribbet. Datoteka je sačuvana."};
    ASSERT_TRUE(pumpUntil([&] { return shownNotices() == notice; }));
    EXPECT_EQ(deckTitles(), QStringList{"Anatomija"});
    EXPECT_FALSE(home->library().isBusy());
}

}  // namespace
