#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

SkribDocument sizedDeck(const QString& id, const QString& title, int cards = 2, const char* updatedAt = "2025-03-02T09:00:00Z") {
    SkribDocument d = samples::deck(cards);
    d.id = id;
    d.title = title;
    d.updatedAt = samples::time(updatedAt);
    return d;
}

// The snapshot gives each listed deck the length of the file it was read from, so the library
// never encodes a deck again to learn its size.
class LibraryStoreFileSizesTest : public LibraryStoreTest {
protected:
    qint64 sizeOf(const QString& name) const { return QFileInfo(folder_.file(name)).size(); }
};

TEST_F(LibraryStoreFileSizesTest, EachListedDeckHasTheSizeOfItsFile) {
    await(store_->save(sizedDeck("a", "Mali")));
    // Written in the old form, which is longer than what encoding the deck again would give.
    folder_.put("b.skribbet", sizedDeck("b", "Stari oblik", 12).encodeLegacy());
    ASSERT_NE(sizeOf("b.skribbet"), sizedDeck("b", "Stari oblik", 12).encode().size());
    // Only a backup: the deck is read from it.
    folder_.put("c.skribbet.bak", sizedDeck("c", "Samo kopija", 5).encode());
    // A copy under another name loses to the file named after the id, and so does its size.
    folder_.put("a-copy.skribbet", sizedDeck("a", "Kopija", 30, "2025-06-01T00:00:00Z").encode());

    const LibrarySnapshot snapshot = await(store_->snapshot());
    ASSERT_EQ(snapshot.documents.size(), 3);
    const QHash<QString, qint64> expected = {
        {"a", sizeOf("a.skribbet")}, {"b", sizeOf("b.skribbet")}, {"c", sizeOf("c.skribbet.bak")}};
    EXPECT_EQ(snapshot.fileSizes, expected);

    // Saved again with more cards: the next listing has the new file's size; a deleted deck has none.
    await(store_->save(sizedDeck("a", "Mali", 20)));
    await(store_->deleteDocument("c"));
    const LibrarySnapshot again = await(store_->snapshot());
    EXPECT_EQ(again.fileSizes, (QHash<QString, qint64>{{"a", sizeOf("a.skribbet")}, {"b", sizeOf("b.skribbet")}}));
    EXPECT_NE(again.fileSizes.value("a"), expected.value("a"));
}

TEST_F(LibraryStoreFileSizesTest, DamagedFileGivesTheSizeOfTheBackupItWasRestoredFrom) {
    await(store_->save(sizedDeck("a", "Prva", 4)));
    await(store_->save(sizedDeck("a", "Druga", 9)));
    folder_.put("a.skribbet", "not a deck");
    const LibrarySnapshot snapshot = await(store_->snapshot());
    ASSERT_EQ(snapshot.documents.size(), 1);
    EXPECT_EQ(snapshot.documents[0].title, "Prva");
    EXPECT_EQ(snapshot.fileSizes, (QHash<QString, qint64>{{"a", sizeOf("a.skribbet.bak")}}));
}

}  // namespace
