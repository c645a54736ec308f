/*
 * Checks how the store keeps the single AI-cards draft in ai_cards_draft.json, with its .bak copy
 * and .tmp leftover. Saving stamps the caller's object, checks it, moves a readable earlier draft
 * to the backup and writes the new one. Reading prefers the main file and falls back to the
 * backup, leaving a notice when damage was met. The tests drive this through the fixture's store_
 * and folder_, planting raw bytes in the folder to stand for damage and setting folder_.now to fix
 * the stamp.
 */
#include "domain/format_error.h"
#include "support/document_samples.h"
#include "support/library_folder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The page is the same for each project, so the title alone decides whether the draft is accepted
// and which version a later read returned.
AiCardsProject project(const QString& title) {
    AiCardsProject p;
    p.title = title;
    AiSourcePage page;
    page.label = QStringLiteral("Stranica 1");
    page.text = QStringLiteral("Tekst stranice");
    p.sources.append(page);
    return p;
}

class LibraryStoreDraftTest : public LibraryStoreTest {};

// The save takes the project by reference and writes the stamp into it, so encoding p afterwards
// must give the very bytes on disk. The last read uses a newly opened store, so the draft has to
// come from the file and not from the store that saved it.
TEST_F(LibraryStoreDraftTest, SavingStampsTheCallersProjectAndTheDraftComesBack) {
    EXPECT_EQ(await(store_->aiCardsProject()), std::nullopt);
    AiCardsProject p = project("Biologija");
    folder_.now = samples::time("2025-05-02T12:00:00.250Z");
    await(store_->saveAiCardsProject(p));
    EXPECT_EQ(p.updatedAt, folder_.now);
    EXPECT_EQ(folder_.contents("ai_cards_draft.json"), p.encode());
    EXPECT_EQ(await(folder_.openStore()->aiCardsProject()), p);
    EXPECT_TRUE(store_->warnings().isEmpty());
}

// The stamp is set before the title is checked: a title of one space is refused, yet updatedAt has
// already moved to folder_.now. Neither the refusal nor the stamp leaves a draft file behind.
TEST_F(LibraryStoreDraftTest, InvalidDraftIsStampedButNotWritten) {
    AiCardsProject p = project(" ");
    folder_.now = samples::time("2025-05-03T00:00:00Z");
    try {
        await(store_->saveAiCardsProject(p));
        FAIL() << "no failure";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Upiši naslov skupa.");
    }
    EXPECT_EQ(p.updatedAt, folder_.now);
    EXPECT_FALSE(folder_.exists("ai_cards_draft.json"));
}

constexpr const char* kDamaged = "Oštećeni nacrt izrade kartica nije učitan.";
constexpr const char* kRestored = "Vraćen je ranije spremljeni nacrt izrade kartica.";

// What `aiCardsProject` makes of the draft file and its backup.
struct DraftCase {
    const char* name;
    const char* file;    // "newer", "damaged", nullptr: missing
    const char* backup;  // "older", "damaged", nullptr: missing
    const char* loaded;  // title, or nullptr
    const char* notice;  // the one warning, or nullptr
};
// Cases are named in test names and failure output by their name.
void PrintTo(const DraftCase& c, std::ostream* os) { *os << c.name; }

class LibraryStoreDraftDamageTest : public LibraryStoreDraftTest, public ::testing::WithParamInterface<DraftCase> {};

// Both files are put straight into the folder, so a case can combine states that a run of normal
// saves would not produce.
TEST_P(LibraryStoreDraftDamageTest, DamagedDraftGivesWayToItsBackupOrAWarning) {
    const DraftCase& c = GetParam();
    // Only the word "damaged" is compared. It gives JSON cut off after the title key; other kinds
    // give a valid project with the passed title, so "newer" and "older" are labels for the reader
    // of the table.
    const auto bytes = [](const char* kind, const char* title) {
        return QByteArray(kind) == "damaged" ? QByteArray(R"({"format":"skribbet-ai-draft","version":1,"title":)")
                                             : project(title).encode();
    };
    if (c.file) folder_.put("ai_cards_draft.json", bytes(c.file, "Novija"));
    if (c.backup) folder_.put("ai_cards_draft.json.bak", bytes(c.backup, "Starija"));

    const auto loaded = await(store_->aiCardsProject());
    // Comparing optionals covers both outcomes in one check: no draft must match a null title, and
    // a loaded one must match by its text.
    EXPECT_EQ(loaded ? std::optional(loaded->title) : std::nullopt,
              c.loaded ? std::optional(QString::fromUtf8(c.loaded)) : std::nullopt);
    const QStringList notices = c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList{};
    EXPECT_EQ(store_->warnings(), notices);
    // The AI page shows them once its read is done: a listing between clears the warnings but not these.
    await(store_->list());
    EXPECT_EQ(store_->aiCardsNotices(), notices);
}

// A missing main file is not damage, so missingFile loads "Starija" without a notice, while the
// same backup behind a damaged file brings kRestored. When nothing readable remains but something
// damaged exists, the result is kDamaged; with neither file there is nothing to report.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryStoreDraftDamageTest,
                         ::testing::Values(DraftCase{"good", "newer", "older", "Novija", nullptr},
                                           DraftCase{"missingFile", nullptr, "older", "Starija", nullptr},
                                           DraftCase{"damagedFileGoodBackup", "damaged", "older", "Starija", kRestored},
                                           DraftCase{"damagedFileNoBackup", "damaged", nullptr, nullptr, kDamaged},
                                           DraftCase{"bothDamaged", "damaged", "damaged", nullptr, kDamaged},
                                           DraftCase{"missingFileDamagedBackup", nullptr, "damaged", nullptr, kDamaged},
                                           DraftCase{"none", nullptr, nullptr, nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// After two saves the file holds "Prvi" second to last: "Drugi" is the draft and "Prvi" the
// backup. Once the draft is cut off, a save that blindly moved it to .bak would destroy "Prvi",
// the last readable copy.
TEST_F(LibraryStoreDraftTest, DamagedDraftNeverReplacesAGoodBackup) {
    AiCardsProject first = project("Prvi");
    AiCardsProject second = project("Drugi");
    await(store_->saveAiCardsProject(first));
    await(store_->saveAiCardsProject(second));
    folder_.put("ai_cards_draft.json", "{\"format\":\"skribbet-ai-dr");

    const std::optional<AiCardsProject> restored = await(store_->aiCardsProject());
    ASSERT_TRUE(restored) << "the backup is read in place of the damaged draft";
    // Goes on from the restored draft, as a user would. The save of "Treći" must replace the
    // damaged file and leave the backup at "Prvi".
    AiCardsProject third = *restored;
    EXPECT_EQ(third.title, "Prvi");
    third.title = "Treći";
    await(store_->saveAiCardsProject(third));
    EXPECT_EQ(AiCardsProject::decode(folder_.contents("ai_cards_draft.json.bak")).title, "Prvi");
    EXPECT_EQ(AiCardsProject::decode(folder_.contents("ai_cards_draft.json")).title, "Treći");
}

// Saving twice is what creates the backup, without which the damaged draft "{" could not be
// restored. The later save puts a good file in place, and the read after it replaces the old
// notices with an empty list.
TEST_F(LibraryStoreDraftTest, TheNoticesOfADamagedDraftLastUntilTheNextRead) {
    AiCardsProject older = project("Starija");
    await(store_->saveAiCardsProject(older));
    await(store_->saveAiCardsProject(older));
    folder_.put("ai_cards_draft.json", "{");
    ASSERT_TRUE(await(store_->aiCardsProject()).has_value());
    EXPECT_EQ(store_->aiCardsNotices(), QStringList{kRestored});
    await(store_->saveAiCardsProject(older));
    ASSERT_TRUE(await(store_->aiCardsProject()).has_value());
    EXPECT_TRUE(store_->aiCardsNotices().isEmpty());
}

// The second save brings the .bak into being and the .tmp is planted by hand, so the empty folder
// proves that the three names are removed together. Deleting again with nothing there must not
// throw.
TEST_F(LibraryStoreDraftTest, DeleteRemovesTheDraftWithItsCompanions) {
    AiCardsProject p = project("Briše se");
    await(store_->saveAiCardsProject(p));
    await(store_->saveAiCardsProject(p));
    folder_.put("ai_cards_draft.json.tmp", "partial");
    await(store_->deleteAiCardsProject());
    EXPECT_TRUE(folder_.names().isEmpty());
    EXPECT_EQ(await(store_->aiCardsProject()), std::nullopt);
    EXPECT_NO_THROW(await(store_->deleteAiCardsProject()));
}

}  // namespace
