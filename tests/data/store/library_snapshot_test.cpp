/*
 * Checks that one snapshot call returns decks, study sessions, folder organization and notices as
 * they stood at a single point in the order of calls. Each test drives the fixture's store through
 * futures. Files the store did not write go straight into the folder, so damage and blocked paths
 * are real ones on disk.
 */
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

SkribDocument deck(const QString& id, const char* updatedAt) {
    SkribDocument d = samples::deck(3);
    d.id = id;
    d.title = id;
    d.updatedAt = samples::time(updatedAt);
    return d;
}

class LibrarySnapshotTest : public LibraryStoreTest {};

TEST_F(LibrarySnapshotTest, ReadsDecksTreeSessionsAndNoticesTogether) {
    const SkribDocument older = deck("deck-a", "2025-01-01T00:00:00Z");
    const SkribDocument newer = deck("deck-b", "2025-02-01T00:00:00Z");
    await(store_->save(older));
    await(store_->save(newer));
    // The session belongs to the older deck, so the check on the session keys also shows that
    // deck-b, which was never studied, gets no entry.
    const StudySession studied = StudySession::start(older).reveal().answer(true);
    await(store_->saveSession(studied));
    await(store_->organization());  // the index exists, so reading it does not list the decks again
    folder_.put("broken.skribbet", "not an archive");

    const LibrarySnapshot s = await(store_->snapshot());
    ASSERT_EQ(s.documents.size(), 2);
    EXPECT_EQ(s.documents[0].id, "deck-b") << "newest first";
    EXPECT_EQ(s.sessions.keys(), QList<QString>{"deck-a"});
    ASSERT_TRUE(s.sessions.contains("deck-a"));
    EXPECT_EQ(*s.sessions.constFind("deck-a"), studied);
    EXPECT_TRUE(s.organization.categories.isEmpty());
    EXPECT_EQ(s.warnings, QStringList{"Oštećen skup: broken.skribbet. Datoteka je sačuvana."});
}

TEST_F(LibrarySnapshotTest, WritesCalledBeforeAndAfterAreNotMixedIn) {
    await(store_->save(deck("deck-a", "2025-01-01T00:00:00Z")));
    // Called one after another without waiting: the snapshot sees exactly the writes before it.
    QFuture<void> saved = store_->save(deck("deck-b", "2025-02-01T00:00:00Z"));
    QFuture<LibrarySnapshot> snapshot = store_->snapshot();
    // Queued while the snapshot may still be running. Had it slipped in first, the snapshot would
    // hold one deck instead of two.
    QFuture<void> deleted = store_->deleteDocument("deck-a");
    await(saved);
    await(deleted);
    const LibrarySnapshot s = await(snapshot);
    ASSERT_EQ(s.documents.size(), 2);
    EXPECT_EQ(await(store_->snapshot()).documents.size(), 1);
}

TEST_F(LibrarySnapshotTest, FailsWhenTheFolderCannotBeMade) {
    // A regular file cannot have children, so making a library folder below it fails whatever
    // rights the test runs with.
    folder_.put("blocker", "a file");
    FileLibraryRepository store(folder_.file("blocker") + "/library");
    EXPECT_ANY_THROW(store.snapshot().waitForFinished());
}

}  // namespace
