/*
 * Covers the life of deck files in the library folder: saving, listing, falling back to a backup,
 * and deleting. Tests write through the store or put raw files beside it, then compare the listed
 * titles, the notices and the files left on disk. A save moves the previous version to a .bak
 * file, and many cases build on that by saving twice. Where only disk contents should count, a
 * second store is opened on the same folder.
 */
#include "data/file_system_error.h"
#include "domain/format_error.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Cards are the same for every call, so decks differ only in id, title and time. Tests that do not
// care about order leave the time at its default.
SkribDocument deck(const QString& id, const QString& title, const char* updatedAt = "2025-03-02T09:00:00Z") {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = title;
    d.updatedAt = samples::time(updatedAt);
    return d;
}

QStringList titles(const QList<SkribDocument>& documents) {
    QStringList out;
    for (const SkribDocument& d : documents) out.append(d.title);
    return out;
}

class LibraryStoreDecksTest : public LibraryStoreTest {};

TEST_F(LibraryStoreDecksTest, FirstStartCreatesTheFolderAndListsNothing) {
    // Having a store is not enough to make the folder; the first listing does it.
    EXPECT_FALSE(QDir(folder_.path()).exists());
    EXPECT_TRUE(await(store_->list()).isEmpty());
    EXPECT_TRUE(QDir(folder_.path()).exists());
    EXPECT_TRUE(store_->warnings().isEmpty());
}

TEST_F(LibraryStoreDecksTest, SavedDecksAreListedNewestFirstAndKeepTheirTimes) {
    await(store_->save(deck("a", "Stari", "2025-01-01T00:00:00Z")));
    // The fraction checks that microseconds survive the round trip through the file.
    await(store_->save(deck("b", "Novi", "2025-04-01T00:00:00.123456Z")));
    await(store_->save(deck("c", "Srednji", "2025-02-01T00:00:00Z")));
    const QList<SkribDocument> listed = await(folder_.openStore()->list());
    EXPECT_EQ(titles(listed), (QStringList{"Novi", "Srednji", "Stari"}));
    EXPECT_EQ(listed[0].updatedAt, samples::time("2025-04-01T00:00:00.123456Z"));
    EXPECT_EQ(listed[0].createdAt, samples::time("2025-03-01T08:15:00Z"));
}

TEST_F(LibraryStoreDecksTest, SavingTwiceKeepsThePreviousVersionAsBackup) {
    await(store_->save(deck("a", "Prva")));
    await(store_->save(deck("a", "Druga")));
    EXPECT_EQ(SkribDocument::decode(folder_.contents("a.skribbet")).title, "Druga");
    EXPECT_EQ(SkribDocument::decode(folder_.contents("a.skribbet.bak")).title, "Prva");
    EXPECT_FALSE(folder_.exists("a.skribbet.tmp"));
}

// Listing again reads only what changed, and sees every change: the store's own writes, and
// files rewritten in place from outside with the same length, soon or late after a listing.
TEST_F(LibraryStoreDecksTest, ListingAgainSeesEveryChangeOfTheFiles) {
    // Without a pause, the rewrite can fall within the same file time step as the listing before
    // it; with 150 ms it comes clearly later. Both must be noticed.
    for (const int pauseMs : {0, 150}) {
        SCOPED_TRACE(pauseMs);
        folder_.put("a.skribbet", deck("a", "Skup A").encode());
        QThread::msleep(pauseMs);
        EXPECT_EQ(titles(await(store_->list())), QStringList{"Skup A"});
        const QByteArray same = deck("a", "Skup B").encode();
        // Guards the premise of the test: with equal lengths the file size cannot give the change
        // away.
        ASSERT_EQ(same.size(), deck("a", "Skup A").encode().size());
        QThread::msleep(pauseMs);
        folder_.put("a.skribbet", same);  // in place: same file, same length
        EXPECT_EQ(titles(await(store_->list())), QStringList{"Skup B"});

        // This save pushes the outside version, Skup B, into the backup. That is why Skup B
        // returns once the main file is removed.
        await(store_->save(deck("a", "Spremljena")));
        EXPECT_EQ(titles(await(store_->list())), QStringList{"Spremljena"});
        folder_.remove("a.skribbet");
        EXPECT_EQ(titles(await(store_->list())), QStringList{"Skup B"}) << "the backup is listed";
        folder_.remove("a.skribbet.bak");
        // With file and backup both gone nothing is left to list, which also gives the second pass
        // a clean start.
        EXPECT_TRUE(await(store_->list()).isEmpty());
    }
}

TEST_F(LibraryStoreDecksTest, InvalidDecksAndIdsAreRefusedBeforeAnyFileIsTouched) {
    SkribDocument empty = deck("a", "Prazan");
    empty.cards.clear();
    EXPECT_THROW(await(store_->save(empty)), FormatError);
    // Caught by hand because the message text is checked too, which EXPECT_THROW alone does not
    // allow.
    try {
        await(store_->deleteDocument("../outside"));
        FAIL() << "no failure";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Neispravan identifikator.");
    }
    // The folder is made on first use, so its absence shows that both calls were refused before
    // reaching the disk.
    EXPECT_FALSE(QDir(folder_.path()).exists());
}

// What the listing makes of a deck file and its backup.
struct DamageCase {
    const char* name;
    bool file;           // a.skribbet present
    bool fileGood;       // ...and readable
    bool backup;         // a.skribbet.bak present
    bool backupGood;
    const char* listed;  // title listed, or nullptr
    const char* notice;  // the one notice, or nullptr
};
// Cases are named in test names and failure output by their name.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Adds the case table to the deck fixture, so each case runs with its own store and folder.
class LibraryStoreDamageTest : public LibraryStoreDecksTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(LibraryStoreDamageTest, ListsWhatCanBeReadAndSaysWhatWasRecovered) {
    const DamageCase& c = GetParam();
    // The first 300 bytes of a real deck, as a write cut short would leave it. The damaged backup
    // below is instead JSON text that breaks off after a key.
    const QByteArray damaged = deck("a", "Nova").encode().left(300);
    if (c.file) folder_.put("a.skribbet", c.fileGood ? deck("a", "Nova").encode() : damaged);
    if (c.backup) folder_.put("a.skribbet.bak", c.backupGood ? deck("a", "Stara").encode() : QByteArray("{\"format\":"));
    const QByteArray before = folder_.contents("a.skribbet");

    // The second pass lists unchanged files again. It must give the same single notice, neither
    // dropped because nothing changed nor added to the one from the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        const QList<SkribDocument> listed = await(store_->list());
        EXPECT_EQ(titles(listed), c.listed ? QStringList{c.listed} : QStringList{});
        EXPECT_EQ(store_->warnings(), c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList{});
    }
    // Nothing is written back or removed by reading.
    EXPECT_EQ(folder_.contents("a.skribbet"), before);
    EXPECT_EQ(folder_.exists("a.skribbet.bak"), c.backup);
}

// A backup beside a good file brings no notice. When neither copy can be read, the notice names
// the deck file, even in the case where only the backup exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryStoreDamageTest,
    ::testing::Values(
        DamageCase{"good", true, true, true, true, "Nova", nullptr},
        // Removed by another program: the older copy comes back, and the learner hears of it.
        DamageCase{"missingFileGoodBackup", false, false, true, true, "Stara", "Vraćena prethodna kopija skupa Stara."},
        DamageCase{"damagedFileGoodBackup", true, false, true, true, "Stara", "Vraćena prethodna kopija skupa Stara."},
        DamageCase{"damagedFileNoBackup", true, false, false, false, nullptr, "Oštećen skup: a.skribbet. Datoteka je sačuvana."},
        DamageCase{"bothDamaged", true, false, true, false, nullptr, "Oštećen skup: a.skribbet. Datoteka je sačuvana."},
        DamageCase{"missingFileDamagedBackup", false, false, true, false, nullptr, "Oštećen skup: a.skribbet. Datoteka je sačuvana."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryStoreDecksTest, OversizedDeckIsNotReadAndGivesANotice) {
    // The file has to exist before it can be resized. Growing it by resize leaves a hole instead
    // of writing 32 MiB.
    folder_.put("big.skribbet", QByteArray());
    ASSERT_TRUE(QFile::resize(folder_.file("big.skribbet"), 32 * 1024 * 1024 + 1));  // sparse, over 32 MiB
    folder_.put("big.skribbet.bak", deck("big", "Manji").encode());
    // The size limit counts as damage: the backup is listed and the notice is the one for a
    // recovered copy.
    EXPECT_EQ(titles(await(store_->list())), QStringList{"Manji"});
    EXPECT_EQ(store_->warnings(), QStringList{"Vraćena prethodna kopija skupa Manji."});
}

TEST_F(LibraryStoreDecksTest, EveryDamagedFileGetsItsOwnNoticeAndStaysOnDisk) {
    folder_.put("x.skribbet", "not a deck");
    // Starts with the signature of a ZIP entry but has no archive behind it, so a check of the
    // first bytes alone would let it through.
    folder_.put("y.skribbet", "PK\x03\x04 broken");
    await(store_->save(deck("z", "Dobar")));
    EXPECT_EQ(titles(await(store_->list())), QStringList{"Dobar"});
    EXPECT_EQ(store_->warnings(), (QStringList{"Oštećen skup: x.skribbet. Datoteka je sačuvana.",
                                               "Oštećen skup: y.skribbet. Datoteka je sačuvana."}));
    EXPECT_TRUE(folder_.exists("x.skribbet"));
    EXPECT_TRUE(folder_.exists("y.skribbet"));

    // The notices are cleared by the next listing.
    folder_.remove("x.skribbet");
    folder_.remove("y.skribbet");
    await(store_->list());
    EXPECT_TRUE(store_->warnings().isEmpty());
}

TEST_F(LibraryStoreDecksTest, OnlyDeckFilesDirectlyInTheFolderAreListed) {
    // The bytes are a valid deck, so whatever is skipped below is skipped for its name or place
    // and not for its content.
    const QByteArray bytes = deck("a", "Skriveni").encode();
    folder_.put("a.skribbet.tmp", bytes);
    // The suffix is matched with its case, so capitals do not make a deck file.
    folder_.put("b.SKRIBBET", bytes);
    folder_.put("c.skribbet.txt", bytes);
    QDir(folder_.path()).mkpath("sub");
    folder_.put("sub/d.skribbet", bytes);
    // A folder with a deck's suffix must be neither listed nor reported as damaged.
    QDir(folder_.path()).mkpath("folder.skribbet");
    EXPECT_TRUE(await(store_->list()).isEmpty());
    EXPECT_TRUE(store_->warnings().isEmpty());
}

TEST_F(LibraryStoreDecksTest, EachIdIsListedOnceAndTheFileNamedAfterItWins) {
    // Dated January, while the copy under another name is from June. The name of the file
    // therefore decides before the time does.
    await(store_->save(deck("a", "Pravi", "2025-01-01T00:00:00Z")));
    // Copies under other names, one of them newer.
    folder_.put("a-copy.skribbet", deck("a", "Kopija", "2025-06-01T00:00:00Z").encode());
    // A backup with no main file beside it, whose name sorts before a.skribbet, so being met first
    // must not let it win either.
    folder_.put("0-copy.skribbet.bak", deck("a", "Stara kopija").encode());
    // A deck stored only under a foreign name is listed under its own id.
    folder_.put("stranac.skribbet", deck("b", "Stranac").encode());

    const QList<SkribDocument> listed = await(store_->list());
    ASSERT_EQ(listed.size(), 2);
    // Stranac carries the default time in March and Pravi is from January, so the order is newest
    // first.
    EXPECT_EQ(titles(listed), (QStringList{"Stranac", "Pravi"}));
    EXPECT_EQ(listed[0].id, "b");
}

TEST_F(LibraryStoreDecksTest, DeleteRemovesEveryFileOfTheDeckSoItNeverComesBack) {
    // Two saves leave a deck file and its backup, and the two session saves below do the same for
    // the session. Deletion thus has every kind of file to clear, including a leftover .tmp.
    await(store_->save(deck("a", "Prva")));
    await(store_->save(deck("a", "Druga")));
    folder_.put("a.skribbet.tmp", "partial");
    await(store_->saveSession(StudySession::start(deck("a", "Druga"))));
    await(store_->saveSession(StudySession::start(deck("a", "Druga"))));
    // Foreign names that hold the same deck id. Left behind, either could be listed as deck a
    // again, since a deck is listed under its own id whatever its file is called.
    folder_.put("stranac.skribbet", deck("a", "Kopija").encode());
    folder_.put("stara.skribbet.bak", deck("a", "Stara kopija").encode());
    await(store_->save(deck("b", "Ostaje")));
    await(store_->list());
    // A copy made after the listing is found too.
    folder_.put("nova-kopija.skribbet", deck("a", "Nova kopija").encode());

    await(store_->deleteDocument("a"));
    // Checks the whole folder rather than single names, so any leftover file of deck a would show.
    EXPECT_EQ(folder_.names(), (QStringList{"b.skribbet", "library_index.json"}));
    EXPECT_EQ(titles(await(folder_.openStore()->list())), QStringList{"Ostaje"});
}

// Stops a removal of the file at its path while it lives (an immutable file cannot be unlinked).
class Undeletable {
public:
    // Setting the flag needs both a privilege and a file system that supports it, so callers must
    // ask active() before relying on it.
    explicit Undeletable(const QString& path) : path_(path) { set(FS_IMMUTABLE_FL); }
    // Clears the flag again, as the file could not be removed with the test folder otherwise.
    ~Undeletable() { set(0); }
    bool active() const { return active_; }

private:
    // Replaces the file's whole set of flags, so 0 clears them all. A failed open or ioctl is not
    // reported; after construction it shows only as active() being false.
    void set(long flags) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
        if (fd < 0) return;
        // True only if the call succeeded and a flag was set, so clearing leaves it false.
        active_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && flags != 0;
        ::close(fd);
    }
    QString path_;
    bool active_ = false;
};

TEST_F(LibraryStoreDecksTest, DeleteCutOffHalfwayNeverBringsBackAnOlderVersion) {
    await(store_->save(deck("a", "Starija")));
    await(store_->save(deck("a", "Novija")));
    // Made after the second save, since only that one creates the backup. As a local it is
    // destroyed when the test body ends, before the fixture's folder goes.
    Undeletable stuck(folder_.file("a.skribbet.bak"));
    if (!stuck.active()) GTEST_SKIP() << "the file system cannot hold a file against removal here";

    EXPECT_THROW(await(store_->deleteDocument("a")), FileSystemError);
    // The backup goes before the file, so what is left is the deck as it was.
    EXPECT_EQ(titles(await(store_->list())), QStringList{"Novija"});
}

TEST_F(LibraryStoreDecksTest, DeleteKeepsDamagedFilesThatDoNotHoldTheDeck) {
    await(store_->save(deck("a", "Briše se")));
    // Its content cannot be decoded, so nothing ties it to deck a, and deleting that deck must
    // leave it alone.
    folder_.put("x.skribbet", "damaged");
    await(store_->deleteDocument("a"));
    EXPECT_TRUE(folder_.exists("x.skribbet"));
    EXPECT_FALSE(folder_.exists("a.skribbet"));
}

TEST_F(LibraryStoreDecksTest, DiskFailuresPassThrough) {
    // Placed next to the library folder, not in it. The path below then runs through a regular
    // file, where no folder can be made.
    folder_.put("../blocker", "a regular file where a folder is needed");
    FileLibraryRepository store(folder_.file("../blocker/library"));
    EXPECT_THROW(await(store.list()), FileSystemError);
    // Saving is tried as well because it has to make the folder by itself when no listing has
    // succeeded before it.
    EXPECT_THROW(await(store.save(deck("a", "Nigdje"))), FileSystemError);
}

}  // namespace
