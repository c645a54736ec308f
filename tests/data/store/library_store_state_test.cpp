/*
 * Checks the rest of the store's state beside the decks: the library index in library_index.json,
 * which holds the areas and each deck's filing, and the study session files named after a deck's
 * id. Writes go through the store and are compared with the raw files; damage is planted in the
 * folder, often followed by a newly opened store that must read from disk. Several tests delete
 * library_index.json.bak first and then look for it, because its return shows that the index was
 * written again. An unreadable index falls back to its backup and then to a rebuild from the
 * decks, while an unreadable session falls back to its backup without a notice.
 */
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <optional>

namespace {

// Both times are fixed and equal, so organizations built from the same names compare equal and
// encode to the same bytes.
LibraryCategory area(const QString& id, const QString& name, qint64 order = 0) {
    LibraryCategory::Fields f;
    f.id = id;
    f.createdAt = samples::time("2025-01-01T00:00:00Z");
    f.updatedAt = f.createdAt;
    return LibraryCategory(name, order, f);
}

// An area's id and sort order come from its position: {"Povijest", "Geografija"} gives area-0 and
// area-1, the ids the filing tests use.
LibraryOrganization organizationWith(const QStringList& areaNames) {
    LibraryOrganization o;
    for (int i = 0; i < areaNames.size(); ++i) o.categories.append(area(QStringLiteral("area-%1").arg(i), areaNames[i], i));
    return o;
}

// The title equals the id, so a notice that shows the title of deck "a" reads "a (a.skribbet)".
SkribDocument deck(const QString& id, const QString& category, const char* updatedAt) {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = id;
    d.category = category;
    d.updatedAt = samples::time(updatedAt);
    return d;
}

class LibraryStoreOrganizationTest : public LibraryStoreTest {};

// Reading the organization is enough to create the index file. With neither index nor decks
// nothing was lost, so there is no notice.
TEST_F(LibraryStoreOrganizationTest, FirstStartWritesAnEmptyIndexWithoutNotice) {
    const LibraryOrganization o = await(store_->organization());
    EXPECT_TRUE(o.categories.isEmpty());
    EXPECT_TRUE(o.documentCategories.isEmpty());
    EXPECT_EQ(folder_.contents("library_index.json"),
              R"({"format":"skribbet-library","version":1,"categories":[],"documentCategories":{}})");
    EXPECT_TRUE(store_->warnings().isEmpty());
}

// The second save moves the one-area index to .bak, so restoring gives back "Povijest" alone and
// loses "Geografija". The read also repairs the main file, which must then equal the backup byte
// for byte.
TEST_F(LibraryStoreOrganizationTest, DamagedIndexIsRestoredFromItsBackupAndWrittenBack) {
    const LibraryOrganization first = organizationWith({"Povijest"});
    await(store_->saveOrganization(first));
    await(store_->saveOrganization(organizationWith({"Povijest", "Geografija"})));
    folder_.put("library_index.json", "{\"format\":\"skribbet-libr");

    auto store = folder_.openStore();
    EXPECT_EQ(await(store->organization()), first);
    EXPECT_EQ(store->warnings(), QStringList{"Vraćena je prethodna organizacija biblioteke."});
    EXPECT_EQ(folder_.contents("library_index.json"), first.encode());
    // The damaged text fails the write's check: the good backup stays.
    EXPECT_EQ(folder_.contents("library_index.json.bak"), first.encode());

    // Once written back, the index reads without a notice.
    await(store->list());
    // The listing just before clears the restore notice, so an empty warning list here means that
    // this read raised none of its own.
    EXPECT_EQ(await(store->organization()), first);
    EXPECT_TRUE(store->warnings().isEmpty());
}

// A backup without a main file counts as a plain read, unlike a damaged main file, which brings a
// notice even when the backup is good.
TEST_F(LibraryStoreOrganizationTest, MissingIndexIsReadFromItsBackupSilently) {
    const LibraryOrganization o = organizationWith({"Povijest"});
    folder_.put("library_index.json.bak", o.encode());
    EXPECT_EQ(await(store_->organization()), o);
    EXPECT_TRUE(store_->warnings().isEmpty());
}

// An index that cannot be read, with a backup that cannot help, is rebuilt from the decks.
struct RebuildCase {
    const char* name;
    const char* index;   // nullptr: missing
    const char* backup;  // nullptr: missing
    bool notice;
};
// Cases are named in test names and failure output by their name.
void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class LibraryStoreRebuildTest : public LibraryStoreOrganizationTest, public ::testing::WithParamInterface<RebuildCase> {};

// Category texts are matched without surrounding blanks and without regard to case, so "povijest
// " and " Povijest" share one area. The newest deck of the group gives the spelling, here
// "Povijest" from March. Areas follow their newest deck, which puts Povijest (March) before
// Geografija (February). The blank text " \t" makes no area and leaves its deck unfiled.
TEST_P(LibraryStoreRebuildTest, RebuildsOneAreaPerCategoryTextFromTheNewestDeck) {
    const RebuildCase& c = GetParam();
    await(store_->save(deck("old", "povijest  ", "2025-01-01T00:00:00Z")));
    await(store_->save(deck("geo", "Geografija", "2025-02-01T00:00:00Z")));
    await(store_->save(deck("new", " Povijest", "2025-03-01T00:00:00Z")));
    await(store_->save(deck("none", " \t", "2025-04-01T00:00:00Z")));
    // Put after the saves, so the planted bytes are what the new store finds. A null entry plants
    // nothing.
    if (c.index) folder_.put("library_index.json", c.index);
    if (c.backup) folder_.put("library_index.json.bak", c.backup);
    // Moved on after the decks were saved, so the areas' times can only match if the rebuild
    // stamped them itself and did not take them from the decks.
    folder_.now = samples::time("2025-05-05T05:05:05Z");

    auto store = folder_.openStore();
    const LibraryOrganization o = await(store->organization());
    ASSERT_EQ(o.categories.size(), 2);
    EXPECT_EQ(o.categories[0].name(), "Povijest");
    EXPECT_EQ(o.categories[0].sortOrder(), 0);
    EXPECT_EQ(o.categories[1].name(), "Geografija");
    EXPECT_EQ(o.categories[1].sortOrder(), 1);
    for (const LibraryCategory& a : o.categories) {
        EXPECT_FALSE(a.parentId().has_value());
        EXPECT_EQ(a.createdAt(), folder_.now);
        EXPECT_EQ(a.updatedAt(), folder_.now);
    }
    EXPECT_EQ(o.documentCategories.value("new"), o.categories[0].id());
    EXPECT_EQ(o.documentCategories.value("old"), o.categories[0].id());
    EXPECT_EQ(o.documentCategories.value("geo"), o.categories[1].id());
    EXPECT_FALSE(o.documentCategories.contains("none"));

    // The notice appears when something damaged was found, be it the index or just its backup; an
    // index that was never there is rebuilt silently. The rebuilt tree is also written back, so
    // the next start reads it as usual.
    EXPECT_EQ(store->warnings(), c.notice ? QStringList{"Vraćena je osnovna organizacija biblioteke."} : QStringList{});
    EXPECT_EQ(LibraryOrganization::decode(folder_.contents("library_index.json")), o);
}

// Damage is more than broken JSON. "[]" parses but is no object, version 3 is refused, and
// invalidContent is well formed yet files deck "a" under an area that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryStoreRebuildTest,
    ::testing::Values(RebuildCase{"noIndex", nullptr, nullptr, false},
                      RebuildCase{"damagedNoBackup", "not json", nullptr, true},
                      RebuildCase{"bothDamaged", "[]", R"({"format":"skribbet-library","version":3})", true},
                      RebuildCase{"missingDamagedBackup", nullptr, "{", true},
                      RebuildCase{"invalidContent",
                                  R"({"format":"skribbet-library","version":1,"categories":[],"documentCategories":{"a":"nowhere"}})",
                                  nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The rebuild lists the decks, and a listing starts by clearing warnings. The index notice has to
// survive that and come first, followed by what the listing found. The damaged deck was never
// read, so its notice can give just the file name.
TEST_F(LibraryStoreOrganizationTest, RebuildKeepsTheNoticeBeforeItAndAddsTheListingsNotices) {
    await(store_->save(deck("a", "Povijest", "2025-01-01T00:00:00Z")));
    folder_.put("x.skribbet", "damaged");
    folder_.put("library_index.json", "damaged");
    await(store_->organization());
    EXPECT_EQ(store_->warnings(), (QStringList{"Vraćena je osnovna organizacija biblioteke.",
                                               "Oštećen skup: x.skribbet. Datoteka je sačuvana."}));
}

// Written over by another program after a listing read it: the notice names the deck as the learner knows it.
TEST_F(LibraryStoreOrganizationTest, ADeckDamagedSinceItWasListedIsNamedByItsTitle) {
    // The first listing is what teaches the store the title; the damaged bytes no longer contain
    // it. Compare x.skribbet above, which is named by its file alone.
    await(store_->save(deck("a", "Povijest", "2025-01-01T00:00:00Z")));
    ASSERT_EQ(await(store_->list()).size(), 1);
    folder_.put("a.skribbet", "damaged");
    EXPECT_TRUE(await(store_->list()).isEmpty());
    EXPECT_EQ(store_->warnings(), QStringList{"Oštećen skup: a (a.skribbet). Datoteka je sačuvana."});
}

// With one good save there is no backup yet. A refused write must leave the index bytes as they
// were and must not create a .bak either, so the check has to come before the files are touched.
TEST_F(LibraryStoreOrganizationTest, InvalidOrganizationIsNotWritten) {
    await(store_->saveOrganization(organizationWith({"Povijest"})));
    const QByteArray before = folder_.contents("library_index.json");
    LibraryOrganization bad = organizationWith({"Povijest"});
    bad.documentCategories.set("deck", "unknown");
    EXPECT_EQ(errorOf([&] { await(store_->saveOrganization(bad)); }), "Skup je povezan s nepoznatom kategorijom.");
    EXPECT_EQ(folder_.contents("library_index.json"), before);
    EXPECT_FALSE(folder_.exists("library_index.json.bak"));
}

// No deck file exists here: filing is recorded by id in the index alone, and only the category
// must be known. An unknown category throws and leaves the index bytes unchanged.
TEST_F(LibraryStoreOrganizationTest, AssignFilesAndUnfilesAndRefusesUnknownCategories) {
    await(store_->saveOrganization(organizationWith({"Povijest", "Geografija"})));
    await(store_->assignDocument("deck", QStringLiteral("area-1")));
    EXPECT_EQ(await(store_->organization()).documentCategories.value("deck"), "area-1");

    const QByteArray filed = folder_.contents("library_index.json");
    EXPECT_EQ(errorOf([&] { await(store_->assignDocument("deck", QStringLiteral("gone"))); }),
              "Odabrana kategorija ne postoji.");
    EXPECT_EQ(folder_.contents("library_index.json"), filed);

    await(store_->assignDocument("deck", std::nullopt));
    EXPECT_FALSE(await(store_->organization()).documentCategories.contains("deck"));
    // Unfiling an unfiled deck still writes the index.
    const QByteArray unfiled = folder_.contents("library_index.json");
    // The unfiled index would be rewritten with equal content, so comparing the main file would
    // show nothing. With the backup removed, its return with the earlier bytes proves that a write
    // took place.
    folder_.remove("library_index.json.bak");
    await(store_->assignDocument("other", std::nullopt));
    EXPECT_EQ(folder_.contents("library_index.json.bak"), unfiled);
}

// Saving a deck together with its filing, as one operation of the store.
class LibraryStoreSaveAndFileTest : public LibraryStoreTest {
protected:
    // Gives each test area-0 and area-1 to file under; without them a filing would be refused as
    // an unknown category.
    void SetUp() override { await(store_->saveOrganization(organizationWith({"Povijest", "Geografija"}))); }

    // Gives no value for an unfiled deck, so the result can be compared directly with the optional
    // that was passed to the save.
    std::optional<QString> filing(const QString& id) { return await(store_->organization()).documentCategories.value(id); }
    QString titleOnDisk(const QString& id) { return SkribDocument::decode(folder_.contents(id + ".skribbet")).title; }

    // The failure of `future`: whether it says the deck was written but not filed, and the
    // sentence of the failure itself (of the nested one for a filing failure).
    struct Failure {
        bool notFiled = false;
        QString error;
    };
    // Waiting on the future rethrows the operation's exception here. For a DeckNotFiledError the
    // flag is set first, and then the nested cause is thrown on to errorOf, which turns it into
    // text. The error must carry a nested exception, since rethrow_nested ends the program when
    // there is none. Failures before the deck was written pass straight through with notFiled
    // still false.
    static Failure failureOf(QFuture<void> future) {
        Failure failure;
        failure.error = errorOf([&] {
            try {
                future.waitForFinished();
            } catch (const DeckNotFiledError& e) {
                failure.notFiled = true;
                e.rethrow_nested();
            }
        });
        return failure;
    }
};

struct FilingCase {
    const char* name;
    std::optional<QString> before;  // the deck's filing before the save; none: unfiled
    // The filing asked for in the save; no value means the deck is to end up unfiled.
    std::optional<QString> chosen;
    // Whether the save must rewrite the index, seen by the index backup coming back.
    bool indexWritten;
};

class LibraryStoreFilingTest : public LibraryStoreSaveAndFileTest, public ::testing::WithParamInterface<FilingCase> {};

// The deck is saved and, if the case says so, filed first. The index backup is then removed, so
// that its presence after saveAndFile tells whether that one call wrote the index.
TEST_P(LibraryStoreFilingTest, WritesTheDeckAndItsFiling) {
    const FilingCase& c = GetParam();
    await(store_->save(deck("deck", "", "2025-01-01T00:00:00Z")));
    if (c.before) await(store_->assignDocument("deck", c.before));
    folder_.remove("library_index.json.bak");

    SkribDocument edited = deck("deck", "", "2025-02-01T00:00:00Z");
    edited.title = "Izmijenjen";
    await(store_->saveAndFile(edited, c.chosen));
    EXPECT_EQ(titleOnDisk("deck"), "Izmijenjen");
    EXPECT_EQ(filing("deck"), c.chosen);
    EXPECT_EQ(folder_.exists("library_index.json.bak"), c.indexWritten);
}

// The index is written when the filing changes, including when it is taken away. An unfiled deck
// that stays unfiled leaves it alone, whereas assignDocument with no category writes it even then.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryStoreFilingTest,
                         ::testing::Values(FilingCase{"FilesAnUnfiledDeck", std::nullopt, QStringLiteral("area-1"), true},
                                           FilingCase{"MovesAFiledDeck", QStringLiteral("area-0"), QStringLiteral("area-1"), true},
                                           FilingCase{"UnfilesAFiledDeck", QStringLiteral("area-0"), std::nullopt, true},
                                           FilingCase{"LeavesTheIndexOfAnUnfiledDeckAlone", std::nullopt, std::nullopt, false}),
                         [](const ::testing::TestParamInfo<FilingCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryStoreSaveAndFileTest, AnOperationCalledRightAfterSeesTheDeckFiled) {
    // Called without waiting: the snapshot is queued behind the one operation, never between its steps.
    QFuture<void> saved = store_->saveAndFile(deck("deck", "", "2025-01-01T00:00:00Z"), QStringLiteral("area-1"));
    // Asked for before the save is awaited, so the order of the two rests on the store's queue and
    // not on this test waiting.
    const LibrarySnapshot snapshot = await(store_->snapshot());
    await(saved);
    ASSERT_EQ(snapshot.documents.size(), 1);
    EXPECT_EQ(snapshot.organization.documentCategories.value("deck"), std::optional<QString>("area-1"));
}

// Covers the two ways to fail before the filing step: the deck is refused by its check, or its
// file cannot be written. Both must report notFiled as false, leave no deck file and keep the
// earlier filing under area-0.
TEST_F(LibraryStoreSaveAndFileTest, AnInvalidDeckOrAFailedWriteWritesNothing) {
    await(store_->assignDocument("deck", QStringLiteral("area-0")));
    const QByteArray index = folder_.contents("library_index.json");

    SkribDocument invalid = deck("deck", "", "2025-01-01T00:00:00Z");
    invalid.title = "  ";
    Failure failure = failureOf(store_->saveAndFile(invalid, QStringLiteral("area-1")));
    EXPECT_FALSE(failure.notFiled);
    EXPECT_EQ(failure.error, "Upiši naslov (najviše 200 znakova).");

    // A folder where the deck's temporary file goes.
    ASSERT_TRUE(QDir().mkpath(folder_.file("deck.skribbet.tmp/inside")));
    // The subfolder "inside" keeps the blocking folder from being empty, so it cannot be cleared
    // away like a leftover file or an empty folder, and the write has to fail.
    failure = failureOf(store_->saveAndFile(deck("deck", "", "2025-01-01T00:00:00Z"), QStringLiteral("area-1")));
    EXPECT_FALSE(failure.notFiled);
    // Only the beginning is compared, so the wording of the storage error may vary; the full text
    // is printed if the check fails.
    EXPECT_TRUE(failure.error.startsWith("(other) ")) << failure.error.toStdString();

    EXPECT_FALSE(folder_.exists("deck.skribbet"));
    EXPECT_EQ(folder_.contents("library_index.json"), index);
    EXPECT_EQ(filing("deck"), std::optional<QString>("area-0"));
}

// The deck is written before the index, and a failure in the second step does not undo the first.
// The caller learns this from notFiled and must not take the failure to mean that the edit was
// lost. Two causes are tried: an unknown category and an index that cannot be written.
TEST_F(LibraryStoreSaveAndFileTest, AFailedFilingKeepsTheWrittenDeckWithItsEarlierFiling) {
    await(store_->save(deck("deck", "", "2025-01-01T00:00:00Z")));
    await(store_->assignDocument("deck", QStringLiteral("area-0")));
    const QByteArray index = folder_.contents("library_index.json");

    SkribDocument edited = deck("deck", "", "2025-02-01T00:00:00Z");
    edited.title = "Prva izmjena";
    Failure failure = failureOf(store_->saveAndFile(edited, QStringLiteral("gone")));
    EXPECT_TRUE(failure.notFiled);
    EXPECT_EQ(failure.error, "Odabrana kategorija ne postoji.");
    EXPECT_EQ(titleOnDisk("deck"), "Prva izmjena");
    EXPECT_EQ(folder_.contents("library_index.json"), index);

    // The index cannot be written any more, while the deck file can.
    ASSERT_TRUE(QDir().mkpath(folder_.file("library_index.json.tmp/inside")));
    // A new title tells this write apart from the previous one, so finding it on disk shows that
    // the second call wrote the deck again before its filing failed.
    edited.title = "Druga izmjena";
    failure = failureOf(store_->saveAndFile(edited, QStringLiteral("area-1")));
    EXPECT_TRUE(failure.notFiled);
    EXPECT_TRUE(failure.error.startsWith("(other) ")) << failure.error.toStdString();
    EXPECT_EQ(titleOnDisk("deck"), "Druga izmjena");
    EXPECT_EQ(folder_.contents("library_index.json"), index);
    // A newly opened store still lists the deck, even though the folder blocking the index's
    // temporary file is in place.
    EXPECT_EQ(await(folder_.openStore()->list()).size(), 1);
}

// Only "filed" has an entry in the index. Deleting "loose" has nothing to remove there, so the
// index backup must stay away; deleting "filed" must take its entry out as well, or the index
// would keep pointing to a deck that is gone.
TEST_F(LibraryStoreOrganizationTest, DeleteRemovesTheFilingAndLeavesTheIndexAloneForUnfiledDecks) {
    await(store_->save(deck("filed", "", "2025-01-01T00:00:00Z")));
    await(store_->save(deck("loose", "", "2025-01-01T00:00:00Z")));
    LibraryOrganization o = organizationWith({"Povijest"});
    o.documentCategories.set("filed", "area-0");
    await(store_->saveOrganization(o));
    folder_.remove("library_index.json.bak");

    await(store_->deleteDocument("loose"));
    EXPECT_FALSE(folder_.exists("library_index.json.bak")) << "the index was rewritten";

    await(store_->deleteDocument("filed"));
    EXPECT_TRUE(await(store_->organization()).documentCategories.isEmpty());
    EXPECT_TRUE(await(store_->list()).isEmpty());
}

// ---- Study sessions ----

class LibraryStoreSessionTest : public LibraryStoreTest {
protected:
    // Each step returns a new session, so the argument stays as it was and the result must be
    // assigned back. The loop relies on answer(true) moving the run towards its end; a session
    // that is already finished comes back unchanged.
    static StudySession finishedRun(const StudySession& s) {
        StudySession next = s;
        while (!next.finished()) next = next.reveal().answer(true);
        return next;
    }

    // Its id is deck-1, which gives the file name deck-1.session.json used below.
    SkribDocument deck_ = samples::deck(3);
};

// The session is saved in the middle of a run, after a wrong answer and with a card revealed, so
// that state has to survive the file too. A deck with two cards in place of three does not fit the
// saved run, and with no finished run to carry over the result is no session at all.
TEST_F(LibraryStoreSessionTest, SavedSessionComesBackForItsDeck) {
    const StudySession s = StudySession::start(deck_).reveal().answer(false).reveal();
    await(store_->saveSession(s));
    EXPECT_EQ(await(folder_.openStore()->session(deck_)), s);
    EXPECT_EQ(folder_.contents("deck-1.session.json"), compactJson(s.toJson()));
    EXPECT_EQ(await(store_->session(samples::deck(2))), std::nullopt) << "other card count";
}

// A saved run is resumed only for the deck state it was started on. After an edit the open run is
// dropped but the finished ones pass into a new run, here two of them.
TEST_F(LibraryStoreSessionTest, EditedDeckStartsANewRunKeepingFinishedRuns) {
    const StudySession twoRuns = finishedRun(finishedRun(StudySession::start(deck_)).restart(deck_));
    ASSERT_EQ(twoRuns.history().size(), 2);
    await(store_->saveSession(twoRuns.reveal()));
    await(store_->save(deck_));
    const QList<SkribDocument> listed = await(store_->list());
    EXPECT_EQ(await(store_->session(listed.first())), twoRuns.reveal());

    // Edited in memory after the listing, not yet saved.
    SkribDocument edited = listed.first();
    // The new time alone makes the deck differ from the one the session was saved for; cards and
    // id stay the same.
    edited.updatedAt = samples::time("2025-06-01T00:00:00Z");
    const auto resumed = await(store_->session(edited));
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(*resumed, StudySession::start(edited, twoRuns.history()));

    // This session has no finished run behind it, so for the edited deck there is nothing worth
    // keeping and the answer is none, not an empty new run.
    await(store_->saveSession(StudySession::start(deck_).reveal()));
    EXPECT_EQ(await(store_->session(edited)), std::nullopt);
}

// What `session` makes of a damaged session file beside its backup.
struct SessionCase {
    const char* name;
    const char* file;  // nullptr: missing; "good": the newer session
    bool backup;       // the older, good session
    int expected;      // 0 none, 1 older (backup), 2 newer (file)
};
// Cases are named in test names and failure output by their name.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class LibraryStoreSessionDamageTest : public LibraryStoreSessionTest, public ::testing::WithParamInterface<SessionCase> {};

// The older session is one finished run and the newer one is its restart with a card revealed, so
// the two never compare equal and the result shows which file was read. Damage here raises no
// warning, unlike damage to the index or the draft.
TEST_P(LibraryStoreSessionDamageTest, DamagedFileGivesWayToItsBackup) {
    const SessionCase& c = GetParam();
    const StudySession older = finishedRun(StudySession::start(deck_));
    const StudySession newer = older.restart(deck_).reveal();
    if (c.backup) folder_.put("deck-1.session.json.bak", compactJson(older.toJson()));
    // The word "good" stands for the newer session; other text is written as it is. An empty
    // string therefore makes an empty file, while a null pointer makes none.
    if (c.file) folder_.put("deck-1.session.json", QByteArray(c.file) == "good" ? compactJson(newer.toJson()) : QByteArray(c.file));

    const auto got = await(store_->session(deck_));
    EXPECT_EQ(got, c.expected == 0 ? std::nullopt : std::optional(c.expected == 1 ? older : newer));
    EXPECT_TRUE(store_->warnings().isEmpty());
}

// In the first case both files are good and the main one wins. The others show that parsing is not
// enough: remainingNotTexts has a number where a card id belongs, and wrongShape has a number as
// revision. The byte \xff can never occur in valid UTF-8. Without a backup the damaged file gives
// no session.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryStoreSessionDamageTest,
                         ::testing::Values(SessionCase{"good", "good", true, 2},
                                           SessionCase{"notJsonNoBackup", "{\"documentId\":", false, 0},
                                           SessionCase{"notJson", "{\"documentId\":", true, 1},
                                           SessionCase{"notAnObject", "[1,2]", true, 1},
                                           // JSON of another shape: no session, whatever the deck.
                                           SessionCase{"wrongShape", R"({"documentId":"deck-1","revision":7})", true, 1},
                                           SessionCase{"anotherObject", R"({"format":"skribbet-library"})", true, 1},
                                           SessionCase{"remainingNotTexts",
                                                       R"({"documentId":"deck-1","revision":"r","total":3,)"
                                                       R"("remaining":[1],"revealed":false,"attempts":0})",
                                                       true, 1},
                                           SessionCase{"notUtf8", "{\"documentId\":\"\xff\"}", true, 1},
                                           SessionCase{"empty", "", true, 1},
                                           SessionCase{"missing", nullptr, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second save moves the finished run to .bak and writes the restarted one, which is then cut
// off. Reading returns the backup with its one finished run. Saving after that must overwrite the
// damaged file without moving it to .bak, or the finished run would lose its good copy.
TEST_F(LibraryStoreSessionTest, DamagedFileNeverReplacesAGoodBackup) {
    const StudySession withRun = finishedRun(StudySession::start(deck_));
    await(store_->saveSession(withRun));
    await(store_->saveSession(withRun.restart(deck_)));
    folder_.put("deck-1.session.json", "{\"documentId\":\"deck-1\",\"remain");

    // The screen starts over with what it got and saves: the finished run must survive.
    const auto got = await(store_->session(deck_));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->history().size(), 1);
    await(store_->saveSession(got->reveal()));
    EXPECT_EQ(folder_.contents("deck-1.session.json.bak"), compactJson(withRun.toJson()));
    EXPECT_EQ(await(store_->session(deck_)), got->reveal());
}

// The id becomes part of the file name, so "../x" would lead out of the library folder. It is
// refused before anything is written, which the empty folder confirms.
TEST_F(LibraryStoreSessionTest, SessionOfAnInvalidIdIsRefused) {
    const StudySession bad(QStringLiteral("../x"), QStringLiteral("r"), 1, {QStringLiteral("c")}, {});
    EXPECT_EQ(errorOf([&] { await(store_->saveSession(bad)); }), "Neispravan identifikator.");
    EXPECT_TRUE(folder_.names().isEmpty());
}

}  // namespace
