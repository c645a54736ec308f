// After a storage fault the library heals: a good backup is never replaced by a damaged file, what
// a failed or cut-off write left behind goes, a full disk that has room again takes the next
// writes, and a library folder removed under the program is never silently replaced by an empty one.
#include "data/file_system_error.h"
#include "data/store/library_repository.h"
#include "support/document_samples.h"
#include "support/full_disk.h"
#include "support/library_folder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

SkribDocument deck(const QString& id, const QString& title) {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = title;
    return d;
}

LibraryOrganization organizationNamed(const QString& name) {
    LibraryCategory::Fields f;
    f.id = QStringLiteral("area");
    f.createdAt = samples::time("2025-01-01T00:00:00Z");
    f.updatedAt = f.createdAt;
    LibraryOrganization o;
    o.categories.append(LibraryCategory(name, 0, f));
    return o;
}

AiCardsProject draftNamed(const QString& title) {
    AiCardsProject p;
    p.title = title;
    return p;
}

class LibraryStoreFaultsTest : public LibraryStoreTest {};

// Each file the store writes, written in versions 1, 2, 3, ..., each different from the one before.
struct StoredFile {
    const char* name;
    const char* file;
    std::function<void(FileLibraryRepository&, int version)> write;
};
void PrintTo(const StoredFile& c, std::ostream* os) { *os << c.name; }

class LibraryStoreBackupTest : public LibraryStoreFaultsTest, public ::testing::WithParamInterface<StoredFile> {};

TEST_P(LibraryStoreBackupTest, AGoodBackupIsNeverReplacedByADamagedFile) {
    const StoredFile& c = GetParam();
    const QString backup = QString::fromUtf8(c.file) + ".bak";
    c.write(*store_, 1);
    c.write(*store_, 2);
    const QByteArray second = folder_.contents(c.file);
    c.write(*store_, 3);
    const QByteArray third = folder_.contents(c.file);
    // A good file becomes the backup.
    ASSERT_EQ(folder_.contents(backup), second);

    // Damaged by another program (or a disk that went bad), then written again.
    folder_.put(c.file, "{\"format\":");
    c.write(*store_, 4);
    EXPECT_EQ(folder_.contents(backup), second) << "the damaged file took the backup's place";
    EXPECT_NE(folder_.contents(c.file), third);
    const QByteArray fourth = folder_.contents(c.file);
    c.write(*store_, 5);
    EXPECT_EQ(folder_.contents(backup), fourth);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LibraryStoreBackupTest,
    ::testing::Values(
        StoredFile{"deck", "a.skribbet",
                   [](FileLibraryRepository& s, int v) { await(s.save(deck("a", QString::number(v)))); }},
        // Listed between the saves: what the listing read of the file stands for the check.
        StoredFile{"listedDeck", "a.skribbet",
                   [](FileLibraryRepository& s, int v) {
                       await(s.save(deck("a", QString::number(v))));
                       await(s.list());
                   }},
        StoredFile{"index", "library_index.json",
                   [](FileLibraryRepository& s, int v) {
                       await(s.saveOrganization(organizationNamed(QString::number(v))));
                   }},
        StoredFile{"session", "deck-1.session.json",
                   [](FileLibraryRepository& s, int v) {
                       // Each version one more card answered, as a study run goes on.
                       StudySession session = StudySession::start(samples::deck(8));
                       for (int i = 0; i < v; ++i) session = session.reveal().answer(true);
                       await(s.saveSession(session));
                   }},
        StoredFile{"draft", "ai_cards_draft.json",
                   [](FileLibraryRepository& s, int v) {
                       AiCardsProject p = draftNamed(QString::number(v));
                       await(s.saveAiCardsProject(p));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryStoreFaultsTest, TheListingRemovesWhatCutOffWritesLeftAndNothingElse) {
    await(store_->save(deck("a", "Prvi")));
    const QStringList leftovers = {"a.skribbet.tmp",         "a.session.json.tmp",      "b.skribbet.tmp",
                                   "library_index.json.tmp", "ai_cards_draft.json.tmp", ".pack_import.json.tmp"};
    // Not the store's: other names, or names that no deck id gives.
    const QStringList foreign = {"notes.txt.tmp", "a b.skribbet.tmp", "a.skribbet.bak.tmp",
                                 "library_index.json.tmp.tmp", "a.tmp"};
    for (const QString& name : leftovers + foreign) folder_.put(name, "half a file");

    EXPECT_EQ(await(store_->list()).size(), 1);
    EXPECT_TRUE(store_->warnings().isEmpty());
    QStringList expected = foreign + QStringList{"a.skribbet"};
    expected.sort();
    EXPECT_EQ(folder_.names(), expected);
}

// A save that fills the disk fails, the learner frees room, and the next study step and the next
// save go through with nothing of the failed one left over.
TEST_F(LibraryStoreFaultsTest, AfterAFullDiskHasRoomAgainTheNextWritesSucceed) {
    const SkribDocument small = deck("small", "Mali");
    await(store_->save(small));
    await(store_->saveSession(StudySession::start(small)));
    SkribDocument large = deck("large", "Veliki");
    large.cards[0].question.image = SharedBytes(samples::png(4 * FullDisk::kRoom, 3));
    large.cards[0].question.mime = QStringLiteral("image/png");
    {
        const FullDisk full;
        ASSERT_TRUE(full.armed());
        EXPECT_THROW(await(store_->save(large)), FileSystemError);
        EXPECT_FALSE(folder_.exists("large.skribbet.tmp")) << "the failed save left its temporary file";
    }
    // Room again: the study step and the save.
    const StudySession step = StudySession::start(small).reveal();
    EXPECT_NO_THROW(await(store_->saveSession(step)));
    EXPECT_NO_THROW(await(store_->save(large)));
    EXPECT_EQ(await(store_->list()).size(), 2);
    EXPECT_EQ(await(store_->session(small)), step);
    EXPECT_EQ(folder_.names(),
              (QStringList{"large.skribbet", "small.session.json", "small.session.json.bak", "small.skribbet"}));
}

TEST_F(LibraryStoreFaultsTest, AFolderRemovedWhileTheProgramRunsIsNotReplacedByAnEmptyLibrary) {
    const SkribDocument kept = deck("a", "Prvi");
    await(store_->save(kept));
    ASSERT_EQ(await(store_->snapshot()).documents.size(), 1);
    ASSERT_TRUE(QDir(folder_.path()).removeRecursively());

    const QString sentence = LibraryFolderGoneError(folder_.path()).message();
    EXPECT_TRUE(sentence.contains(folder_.path()));
    const std::function<void()> operations[] = {
        [&] { await(store_->snapshot()); },
        [&] { await(store_->list()); },
        [&] { await(store_->organization()); },
        [&] { await(store_->save(kept)); },
        [&] { await(store_->saveSession(StudySession::start(kept))); },
        [&] { await(store_->saveOrganization(LibraryOrganization())); },
        [&] {
            AiCardsProject p = draftNamed("Nacrt");
            await(store_->saveAiCardsProject(p));
        },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "went through in a folder that is gone";
        } catch (const LibraryFolderGoneError& e) {
            EXPECT_EQ(e.message(), sentence);
        }
        EXPECT_FALSE(QDir(folder_.path()).exists()) << "an empty library was made in its place";
    }

    // Put back, the library is there again.
    ASSERT_TRUE(QDir().mkpath(folder_.path()));
    folder_.put("a.skribbet", kept.encode());
    EXPECT_EQ(await(store_->list()), QList<SkribDocument>{kept});
    // Started afresh without it, the program begins a new library.
    ASSERT_TRUE(QDir(folder_.path()).removeRecursively());
    auto fresh = folder_.openStore();
    EXPECT_TRUE(await(fresh->snapshot()).documents.isEmpty());
    EXPECT_TRUE(folder_.exists("library_index.json"));
}

}  // namespace
