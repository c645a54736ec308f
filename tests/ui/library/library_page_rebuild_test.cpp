#include "ui/library/library_fixture.h"

#include "support/scoped_time_zone.h"

namespace {

// The library page is drawn only while it is seen, and a redraw makes tiles only for decks that changed.
class LibraryPageRebuildTest : public LibraryScreenTest {
protected:
    const ScopedTimeZone zagreb{"Europe/Zagreb"};

    void SetUp() override {
        LibraryScreenTest::SetUp();
        for (const auto& [id, title] : {std::pair{"deck-a", "Anatomija"}, {"deck-b", "Botanika"}, {"deck-c", "Citologija"}})
        {
            SkribDocument d = deck(id, title);
            d.updatedAt = samples::time("2025-03-02T09:00:00Z");
            storeDeck(d);
        }
    }

    SkribDocument stored(const QString& id) {
        for (const SkribDocument& d : store->list().result())
            if (d.id == id) return d;
        ADD_FAILURE() << "no stored deck " << id.toStdString();
        return {};
    }
    void select(int destination) {
        home->controller().selectIndex(destination);
        ASSERT_TRUE(settled());
    }
    void reload() {
        home->library().reload();
        ASSERT_TRUE(settled());
    }
};

TEST_F(LibraryPageRebuildTest, HiddenPageWaitsAndCatchesUpWhenShown) {
    open();
    ASSERT_EQ(deckTitles(), (QStringList{"Anatomija", "Botanika", "Citologija"}));
    const int rebuilds = page()->rebuildCount();
    const int made = page()->deckTilesMade();

    // Switching between the other destinations, and a reload, while the library is hidden.
    for (int destination : {0, 1, 3, 0})
        select(destination);
    ASSERT_FALSE(page()->isVisible());
    SkribDocument renamed = stored("deck-b");
    renamed.title = "Botanika II";
    storeDeck(renamed);
    reload();
    EXPECT_EQ(page()->rebuildCount(), rebuilds);
    EXPECT_EQ(page()->deckTilesMade(), made);

    // Shown again: drawn once, new only where the deck changed, and up to date in its first frame.
    home->controller().select(Destination::Library);
    EXPECT_EQ(page()->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(deckTitles(), (QStringList{"Anatomija", "Botanika II", "Citologija"}));
    ASSERT_TRUE(settled());
    EXPECT_EQ(page()->deckTilesMade(), made + 1);
    EXPECT_EQ(deckTitles(), (QStringList{"Anatomija", "Botanika II", "Citologija"}));
}

TEST_F(LibraryPageRebuildTest, ShownPageRemakesOnlyTheTilesThatChanged) {
    open();
    const QPointer<DeckTile> a = deckTile("Anatomija");
    const QPointer<DeckTile> b = deckTile("Botanika");
    const QPointer<DeckTile> c = deckTile("Citologija");
    ASSERT_TRUE(a && b && c);

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList titles;
        QStringList linesOfB;
    };
    const QList<Step> steps = {
        {"nothing changed", [] {}, {"Anatomija", "Botanika", "Citologija"}, {"2 kartice", "Izmjena: 2.3.2025."}},
        {"progress of one deck",
         [&] {
             const SkribDocument d = stored("deck-b");
             store->saveSession(StudySession(d.id, skribDocumentRevision(d), 2, {}, {})).waitForFinished();
         },
         {"Anatomija", "Botanika", "Citologija"},
         {"2 kartice", "Izmjena: 2.3.2025.", "2 / 2 naučeno • Završeno"}},
        {"cards of one deck",
         [&] {
             SkribDocument d = stored("deck-b");
             d.cards.removeLast();
             storeDeck(d);
         },
         {"Anatomija", "Botanika", "Citologija"},
         {"1 kartica", "Izmjena: 2.3.2025."}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int made = page()->deckTilesMade();
        step.change();
        reload();
        EXPECT_EQ(deckTitles(), step.titles);
        ASSERT_NE(deckTile("Botanika"), nullptr);
        EXPECT_EQ(deckTile("Botanika")->lines(), step.linesOfB);
        // The other two tiles are the very same widgets, shown in the new body.
        EXPECT_EQ(deckTile("Anatomija"), a.data());
        EXPECT_EQ(deckTile("Citologija"), c.data());
        EXPECT_EQ(page()->deckTilesMade(), made + (std::string(step.what) == "nothing changed" ? 0 : 1));
    }
    EXPECT_TRUE(a && c);
    EXPECT_FALSE(b);  // replaced, and gone with the old body

    // A deck gone from the level takes its tile with it.
    store->deleteDocument("deck-a").waitForFinished();
    reload();
    EXPECT_EQ(deckTitles(), (QStringList{"Botanika", "Citologija"}));
    EXPECT_FALSE(a);
    EXPECT_EQ(deckTile("Citologija"), c.data());
}

}  // namespace
