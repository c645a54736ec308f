/*
 * Tests the import of a pack of decks as an all-or-nothing change to a library folder. A plan is
 * built against the receiving library as it stands, then run either through the store or through
 * the store's own steps with a failure injected before a chosen deck write. The outcome is judged
 * by comparing snapshots of the whole folder, names and bytes, so a leftover journal, temporary
 * file or deck shows up as a difference. Crashes are imitated by capturing the folder in
 * mid-import and opening a new store on that copy. The last tests cover a journal that cannot be
 * used, which must neither block loading nor be lost.
 */
#include "data/file_system_error.h"
#include "data/transfer/library_pack_tasks.h"
#include "data/store/pack_import.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/library_pack_codec.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/pack_samples.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace pack_samples;

namespace {

// The tests compare this text whole, so it has to match the store's wording exactly. It is
// expected only where an import had begun and was undone, not where a plan was refused.
const QString kNotice = QStringLiteral("Nedovršeni uvoz paketa je poništen. Paket možeš ponovno uvesti.");
// Present in the folder while an import is under way. The folder's name listing includes it
// despite the leading dot, which is why a snapshot can show that it is gone.
const QString kJournal = QStringLiteral(".pack_import.json");

using Snapshot = QMap<QString, QByteArray>;

// Reads every listed file in full. The map is sorted by name, so two snapshots are equal exactly
// when the same names hold the same bytes.
Snapshot snapshot(const LibraryFolder& folder) {
    Snapshot files;
    for (const QString& name : folder.names()) files.insert(name, folder.contents(name));
    return files;
}

// Only adds or overwrites files; it removes none, so the target must start empty to become an
// exact copy of the snapshot.
void restore(const LibraryFolder& folder, const Snapshot& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) folder.put(it.key(), it.value());
}

// Turns a refusal or a disk failure into its message. An exception of another type passes through
// and fails the test.
QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.message();
    } catch (const FileSystemError& e) {
        return e.message();
    }
    // Returned when nothing was thrown, so an import that wrongly succeeds fails the comparison
    // with a readable value instead of an empty string.
    return QStringLiteral("(no error)");
}

class PackImportTest : public LibraryStoreTest {
protected:
    // Imports the plan with the store's own steps, calling `beforeDeckWrite` before each deck is
    // written, with its place in the plan and its file; what it throws fails that write as a disk
    // would.
    void importWith(const PackImportPlan& plan, const std::function<void(qsizetype, const QString&)>& beforeDeckWrite) {
        // A copy of the store's steps: replacing one of them here leaves the store itself
        // unchanged, while the remaining steps work on the real folder.
        PackImportSteps steps = store_->packImportSteps();
        qsizetype written = 0;
        // The original step is copied into `save` before the assignment replaces it; calling
        // `steps.saveDocument` inside the lambda would call the lambda itself again.
        steps.saveDocument = [&, save = steps.saveDocument](const SkribDocument& document) {
            // The index counts from zero and rises with each attempt. A throw here skips `save`,
            // so a failure at index 2 leaves decks 0 and 1 written and the third untouched.
            beforeDeckWrite(written++, store_->documentFile(document.id));
            save(document);
        };
        runPackImport(steps, plan);
    }

    // Fills the store with a library and returns it.
    Library fill(int decks) {
        // The sample library holds one deck more than asked for, outside the sample area: fill(4)
        // gives a store that lists 5 decks.
        Library lib = library(decks);
        for (const SkribDocument& d : lib.documents) await(store_->save(d));
        await(store_->saveOrganization(lib.organization));
        return lib;
    }

    // A plan for `decks` decks of the sample area into this store's library, as a new area.
    PackImportPlan planFor(int decks, const QString& areaName = QStringLiteral("Uvezeno")) {
        // Built separately from what `fill` saved, so the plan may bring in more decks than the
        // store holds, such as five into a library filled with fill(4).
        const Library source = library(decks);
        QSet<QString> ids;
        for (int i = 0; i < decks; ++i) ids.insert(source.documents[i].id);
        const LibraryPack pack = LibraryPack::select(source.organization, source.documents, kArea, ids);
        // The plan depends on the tree and decks present at this moment, so the store has to be
        // filled before this is called.
        return PackImportPlan::create(pack, await(store_->organization()), await(store_->list()),
                                      {std::nullopt, areaName});
    }
};

TEST_F(PackImportTest, HundredDeckAreaTravelsThroughAPackFileIntoAnotherLibrary) {
    // The sending library, with its decks and tree.
    LibraryFolder sender;
    auto sending = sender.openStore();
    const Library lib = library(100);
    for (const SkribDocument& d : lib.documents) await(sending->save(d));
    await(sending->saveOrganization(lib.organization));

    const LibraryOrganization sentOrganization = await(sending->organization());
    const QList<SkribDocument> sentDecks = await(sending->list());
    QSet<QString> selected;
    // Leaves out the one deck outside the area. The sender lists 101 decks, so 100 are selected.
    for (const SkribDocument& d : sentDecks)
        if (d.id != QStringLiteral("deck-povijest")) selected.insert(d.id);
    const LibraryPack pack = selectLibraryPack({sentOrganization, sentDecks, kArea, selected}).result();
    const QByteArray file = encodeLibraryPack(pack).result();

    // The receiving library already has a deck; the pack comes in as a new area.
    SkribDocument own = deck(QStringLiteral("own-deck"), QStringLiteral("Moj skup"), 5);
    own.category = QStringLiteral("Vlastito");
    await(store_->save(own));
    const LibraryPack opened = decodeLibraryPack(file).result();
    const PackImportPlan plan = planLibraryPackImport(
        {opened, await(store_->organization()), await(store_->list()), {std::nullopt, QStringLiteral("Jezici")}}).result();
    ASSERT_EQ(plan.documents.size(), 100);
    await(store_->importPack(plan));

    // A new store has to read everything from the folder, so the checks below cover what reached
    // the disk, not what the importing store holds in memory.
    auto reopened = folder_.openStore();
    const QList<SkribDocument> listed = await(reopened->list());
    const LibraryOrganization organization = await(reopened->organization());
    EXPECT_TRUE(reopened->warnings().isEmpty());
    EXPECT_FALSE(folder_.exists(kJournal));
    // The 100 imported decks and the receiving library's own one.
    ASSERT_EQ(listed.size(), 101);

    // The tree: the new area with the sent area's cover, and the same shape and names below it.
    const LibraryCategory area = *organization.category(plan.rootCategoryId);
    EXPECT_EQ(area.name(), QStringLiteral("Jezici"));
    EXPECT_EQ(area.thumbnail(), lib.organization.category(kArea)->thumbnail());
    // Seeded with the area because its name changed on import and could not be matched by name
    // like the categories below it.
    QHash<QString, QString> mapped{{kArea, area.id()}};  // sent category id to received one
    for (const FlatCategory& sent : pack.organization.flattened()) {
        if (sent.category.id() == kArea) continue;
        // Relies on the flattened list giving a parent before its children. A child met first
        // would find no mapped parent and look for its siblings under an empty id.
        const QString parent = mapped.value(*sent.category.parentId());
        bool found = false;
        // Names are compared only among children of the matching parent, so equal names in
        // different branches are not confused.
        for (const LibraryCategory& c : organization.children(parent)) {
            if (c.name() != sent.category.name()) continue;
            EXPECT_EQ(c.thumbnail(), sent.category.thumbnail());
            EXPECT_EQ(c.thumbnailMime(), sent.category.thumbnailMime());
            mapped.insert(sent.category.id(), c.id());
            found = true;
        }
        EXPECT_TRUE(found) << sent.category.name().toStdString();
    }

    // Every deck, with its content, filed in the copy of its category.
    QHash<QByteArray, QString> receivedCategoryByContent;
    // Keyed by content because the import gives the decks new ids. Two decks with the same content
    // would share one entry, so the count of 100 below also proves that no deck arrived twice in
    // place of another.
    for (const SkribDocument& d : listed)
        if (d.id != own.id) receivedCategoryByContent.insert(content(d), *organization.documentCategories.value(d.id));
    ASSERT_EQ(receivedCategoryByContent.size(), 100);
    for (const SkribDocument& sent : pack.documents) {
        const QByteArray key = content(sent);
        ASSERT_TRUE(receivedCategoryByContent.contains(key)) << sent.id.toStdString();
        // Follows the sent deck to its sent category, and through `mapped` to the received copy of
        // that category, which must be where the deck is filed.
        EXPECT_EQ(receivedCategoryByContent.value(key), mapped.value(*pack.organization.documentCategories.value(sent.id)));
    }
    // The receiving library's own area and deck are as they were.
    const LibraryCategory ownArea = *organization.category(*organization.documentCategories.value(own.id));
    EXPECT_EQ(ownArea.name(), QStringLiteral("Vlastito"));
    // Two top-level areas: the library's own and the imported one.
    EXPECT_EQ(organization.children(std::nullopt).size(), 2);
}

// Each plan below is a copy of a good one with a single fault, so the message shows which rule
// refused it. Two further cases use the good plan unchanged and put a file in its way.
TEST_F(PackImportTest, RefusalsBeforeAnythingIsWritten) {
    const Library lib = fill(3);
    const PackImportPlan good = planFor(3);
    const Snapshot before = snapshot(folder_);

    PackImportPlan tooMany = good;
    while (tooMany.documents.size() < 101) {
        // Fresh ids keep the added decks from breaking the rule against repeated ids. The plan
        // grows from 3 decks to 101, one over the limit.
        SkribDocument extra = good.documents.first();
        extra.id = newId();
        tooMany.documents.append(extra);
    }
    PackImportPlan overExisting = good;
    overExisting.documents[1].id = lib.documents[0].id;
    PackImportPlan repeated = good;
    repeated.documents[2].id = repeated.documents[0].id;
    PackImportPlan invalid = good;
    // Files a deck under a category id that the tree does not contain.
    invalid.organization.documentCategories.set(QStringLiteral("x"), QStringLiteral("nema"));
    PackImportPlan emptyDeck = good;
    emptyDeck.documents[1].cards.clear();

    const QString replace = QStringLiteral("Uvoz ne smije zamijeniti postojeći skup.");
    // Holds the plan by reference, so the plans must outlive the table. An empty `prepare` means
    // that the folder needs no extra file.
    struct Case { const char* name; const PackImportPlan& plan; QString message; std::function<void()> prepare; };
    const Case cases[] = {
        {"101 decks", tooMany, QStringLiteral("Paket može sadržavati najviše 100 skupova."), {}},
        {"id of a listed deck", overExisting, replace, {}},
        {"id twice in the plan", repeated, replace, {}},
        {"invalid organization", invalid, QStringLiteral("Skup je povezan s nepoznatom kategorijom."), {}},
        {"deck without cards", emptyDeck, QStringLiteral("Skup mora sadržavati 1–2000 kartica."), {}},
        {"file of that name already there", good, replace,
         [&] { folder_.put(good.documents[2].id + ".skribbet", "ne skup"); }},
        {"only its backup there", good, replace,
         [&] { folder_.put(good.documents[1].id + ".skribbet.bak", encodeSkribArchive(lib.documents[0])); }},
    };
    for (const Case& c : cases) {
        Snapshot expected = before;
        if (c.prepare) {
            c.prepare();
            // Taken again after the file is planted, so the check also proves that the refusal
            // left that file alone.
            expected = snapshot(folder_);
        }
        EXPECT_EQ(failureOf([&] { await(store_->importPack(c.plan)); }), c.message) << c.name;
        EXPECT_EQ(snapshot(folder_), expected) << c.name;
        // Clears away the planted file, or the next case would start from a different folder and
        // could be refused for the wrong reason.
        for (const QString& name : folder_.names())
            if (!before.contains(name)) folder_.remove(name);
    }
    // A refusal comes before the import starts, so there is nothing to roll back and no notice of
    // it.
    EXPECT_FALSE(store_->warnings().contains(kNotice));
}

TEST_F(PackImportTest, FailedThirdWriteLeavesTheFolderAsItWas) {
    fill(4);
    await(store_->list());
    const PackImportPlan plan = planFor(5);
    const Snapshot before = snapshot(folder_);

    bool activeWhileWriting = false;
    const QString failure = failureOf([&] {
        importWith(plan, [&](qsizetype index, const QString& file) {
            // Read from inside a write, the only point where the import is surely under way. The
            // value kept is that of the last call, the third deck.
            activeWhileWriting = store_->packImportActive();
            if (index < 2) return;
            // The third write is cut off after part of its temporary file reached the disk.
            QFile partial(file + ".tmp");
            if (partial.open(QIODevice::WriteOnly)) partial.write("PK\x03\x04 nedovršeno");
            throw FileSystemError(file, ENOSPC);
        });
    });

    // The caller gets the disk's own error for the third deck, not one about the rollback.
    EXPECT_EQ(failure, FileSystemError(folder_.file(plan.documents[2].id + ".skribbet"), ENOSPC).message());
    EXPECT_TRUE(activeWhileWriting);
    EXPECT_FALSE(store_->packImportActive());
    // Compared before the contents so that a failure prints the names of stray files rather than
    // whole archives.
    EXPECT_EQ(snapshot(folder_).keys(), before.keys());
    EXPECT_EQ(snapshot(folder_), before);
    EXPECT_TRUE(store_->warnings().contains(kNotice));
}

TEST_F(PackImportTest, CutOffImportIsRolledBackByTheNextLoad) {
    fill(4);
    const LibraryOrganization organizationBefore = await(store_->organization());
    const PackImportPlan plan = planFor(5);
    const Snapshot before = snapshot(folder_);

    // The folder as a crash would leave it while the second deck is being written: the journal and
    // one written deck.
    Snapshot crashed;
    {
        failureOf([&] {
            importWith(plan, [&](qsizetype index, const QString&) {
                if (index < 1) return;
                // The folder has to be captured before the throw, because the throw makes the
                // running import roll back and `folder_` no longer shows the crash.
                crashed = snapshot(folder_);
                throw FileSystemError(QStringLiteral("prekinuto"), EIO);
            });
        });
    }
    ASSERT_TRUE(crashed.contains(kJournal));
    ASSERT_TRUE(crashed.contains(plan.documents[0].id + ".skribbet"));
    // Exactly the journal and the first deck were added; the second deck had not been written yet.
    ASSERT_EQ(crashed.size(), before.size() + 2);

    // Either load that a restarted home screen makes first rolls the import back.
    const std::function<void(FileLibraryRepository&)> firstLoads[] = {
        [](FileLibraryRepository& s) { await(s.list()); },
        [](FileLibraryRepository& s) { await(s.organization()); },
    };
    // Each load gets its own folder, since the first recovery uses up the journal and would leave
    // the second load nothing to do.
    for (const auto& load : firstLoads) {
        LibraryFolder restarted;
        restore(restarted, crashed);
        auto store = restarted.openStore();
        load(*store);
        EXPECT_EQ(store->warnings(), QStringList{kNotice});
        EXPECT_EQ(snapshot(restarted), before);
        EXPECT_EQ(await(store->organization()), organizationBefore);
        EXPECT_EQ(await(store->list()).size(), 5);
        // The second listing replaces the warnings and finds no journal, so the notice does not
        // come back.
        EXPECT_TRUE(store->warnings().isEmpty());  // done once
    }
}

// An id in the journal is not enough to delete a deck: its file must still be what the import
// wrote. Of the ids 0 to 4, only deck 0 meets that and is removed.
TEST_F(PackImportTest, RollbackKeepsDecksTheImportDidNotWrite) {
    fill(2);
    const PackImportPlan plan = planFor(5);
    Snapshot crashed;
    {
        failureOf([&] {
            importWith(plan, [&](qsizetype index, const QString&) {
                if (index < 2) return;
                crashed = snapshot(folder_);
                throw FileSystemError(QStringLiteral("prekinuto"), EIO);
            });
        });
    }
    // After the crash, and before the next load, decks were saved under two of the import's ids:
    // one the import had written, one it never reached.
    const auto name = [&](int i) { return plan.documents[i].id + ".skribbet"; };
    SkribDocument changed = plan.documents[1];
    changed.title = QStringLiteral("Promijenjen nakon uvoza");
    SkribDocument unrelated = plan.documents[3];
    unrelated.title = QStringLiteral("Spremljen nakon uvoza");
    // Same id and file name as a deck the import wrote, but other bytes, so it counts as the
    // user's work.
    crashed.insert(name(1), encodeSkribArchive(changed));
    // The journal names this id as well, though the import stopped before reaching it.
    crashed.insert(name(3), encodeSkribArchive(unrelated));

    LibraryFolder restarted;
    restore(restarted, crashed);
    auto store = restarted.openStore();
    QStringList titles;
    for (const SkribDocument& d : await(store->list())) titles.append(d.title);
    EXPECT_EQ(store->warnings(), QStringList{kNotice});
    EXPECT_FALSE(restarted.exists(name(0)));
    // Kept byte for byte, not read and written again.
    EXPECT_EQ(restarted.contents(name(1)), encodeSkribArchive(changed));
    EXPECT_EQ(restarted.contents(name(3)), encodeSkribArchive(unrelated));
    EXPECT_TRUE(titles.contains(QStringLiteral("Promijenjen nakon uvoza")));
    // The journal goes even though decks under two of its ids remain; otherwise each start would
    // try the rollback again.
    EXPECT_FALSE(restarted.exists(kJournal));
}

TEST_F(PackImportTest, UnusableJournalIsSetAsideAndTheLibraryLoads) {
    const Library lib = fill(2);
    const Snapshot before = snapshot(folder_);
    const QString a = lib.documents[0].id;
    // Takes both id lists as JSON text, so a case can pass an object where an array belongs.
    // Everything not under test is kept well formed.
    const auto journal = [&](const QString& existing, const QString& fresh, bool digests = true) {
        Json json = Json::object();
        json["format"] = "skribbet-pack-import";
        json["version"] = 1;
        // An empty tree, unlike the library's real one. Were a rejected journal applied even in
        // part, the organization check at the end of the loop would fail.
        json["organizationBefore"] = LibraryOrganization().toJson();
        json["existingIds"] = Json::parse(existing.toStdString());
        json["newIds"] = Json::parse(fresh.toStdString());
        if (digests) {
            json["newDigests"] = Json::array();
            // One digest per new id, so the lists match in length and the ids alone are at fault.
            for (size_t i = 0; i < json["newIds"].size(); ++i) json["newDigests"].push_back(std::string(64, 'a'));
        }
        return compactJson(json);
    };
    const QString badIds = QStringLiteral("Neispravni identifikatori oporavka uvoza.");
    const QString badJournal = QStringLiteral("Neispravan zapis oporavka uvoza.");
    // `reason` is the expected end of the notice, which tells apart bad ids, a bad record and text
    // that is not JSON.
    struct Case { const char* name; QByteArray text; QString reason; };
    const Case cases[] = {
        {"new id repeated", journal("[]", "[\"" + a + "\",\"" + a + "\"]"), badIds},
        {"new id among the existing", journal("[\"" + a + "\"]", "[\"" + a + "\"]"), badIds},
        {"bad id", journal("[\"a/b\"]", "[]"), QStringLiteral("Neispravan identifikator.")},
        {"lists not arrays", journal("{}", "[]"), badJournal},
        {"no digests", journal("[]", "[\"" + a + "\"]", false), badJournal},
        {"other version", R"({"format":"skribbet-pack-import","version":2})", badJournal},
        {"not an object", "[]", badJournal},
        {"not JSON", "{\"format\":", QStringLiteral("Neispravan JSON zapis.")},
    };
    for (const Case& c : cases) {
        folder_.put(kJournal, c.text);
        // A new store for each case, as after a restart; the folder is shared and put back at the
        // end of the loop.
        auto store = folder_.openStore();
        // Two decks of the area and the one outside it: the bad journal hides none of them.
        EXPECT_EQ(await(store->list()).size(), 3) << c.name;
        ASSERT_EQ(store->warnings().size(), 1) << c.name;
        const QString notice = store->warnings().first();
        EXPECT_TRUE(notice.endsWith(QStringLiteral("Razlog: ") + c.reason)) << notice.toStdString();

        // Moved, not deleted: the only new file holds the journal's bytes, and nothing else changed.
        Snapshot after = snapshot(folder_);
        QStringList added;
        for (const QString& n : after.keys())
            if (!before.contains(n)) added.append(n);
        ASSERT_EQ(added.size(), 1) << c.name;
        EXPECT_TRUE(added[0].startsWith(QStringLiteral(".pack_import.damaged-"))) << added[0].toStdString();
        EXPECT_TRUE(notice.contains(added[0]));
        // `take` returns the moved file's bytes and also drops it from the snapshot, so the next
        // line can compare the rest with the folder as it was.
        EXPECT_EQ(after.take(added[0]), c.text) << c.name;
        EXPECT_EQ(after, before) << c.name;

        EXPECT_EQ(await(store->organization()), lib.organization);
        // Reading the organization neither adds a second warning nor clears the first.
        EXPECT_TRUE(store->warnings().size() == 1);
        folder_.remove(added[0]);
    }
}

// A backup left in place could be taken for the journal at the next start, so both files must
// move. One warning covers the pair.
TEST_F(PackImportTest, JournalBackupIsSetAsideWithIt) {
    fill(1);
    const Snapshot before = snapshot(folder_);
    folder_.put(kJournal, "nije JSON");
    folder_.put(kJournal + ".bak", "ni ovo");
    auto store = folder_.openStore();
    await(store->list());
    ASSERT_EQ(store->warnings().size(), 1);
    EXPECT_FALSE(folder_.exists(kJournal));
    EXPECT_FALSE(folder_.exists(kJournal + ".bak"));
    // Two more files than before: the journal and its backup were each kept under a new name,
    // neither deleted nor written over the other.
    EXPECT_EQ(folder_.names().size(), before.size() + 2);
    // The next start finds nothing to recover.
    auto again = folder_.openStore();
    await(again->list());
    EXPECT_TRUE(again->warnings().isEmpty());
}

}  // namespace
