/*
 * Follows a deck or a pack from its title to the file on disk. File names are derived first, then
 * a fake picker supplies the answer a user would give in the save dialog, and the transfer
 * encodes, asks and writes. The tests read the written file back, look at what the dialog was
 * asked, and check that cancelling, a full disk or an oversized deck leaves the folder as it was.
 */
#include "domain/library_pack_codec.h"
#include "support/document_samples.h"
#include "support/full_disk.h"
#include "support/future_outcome.h"
#include "support/picture_builder.h"
#include "support/transfer_fixture.h"

#include <QDir>


namespace {

SkribDocument titled(const QString& title) {
    SkribDocument deck = samples::deck(1);
    deck.title = title;
    return deck;
}

// The one category is the root of the pack and holds the deck, so its name is what the pack's file
// name is built from.
LibraryPack packNamed(const QString& name) {
    SkribDocument deck = samples::deck(2);
    LibraryOrganization organization;
    organization.categories = {LibraryCategory(name, 0, {.id = QStringLiteral("area-1")})};
    organization.documentCategories.set(deck.id, QStringLiteral("area-1"));
    return LibraryPack{QStringLiteral("area-1"), organization, {deck}};
}

TEST(ExportFileName, MakesTheTitleSafeForAnySystem) {
    struct Case {
        QString title;
        QString expected;
    };
    // The title is trimmed, characters outside the allowed set become "_", and the rest is cut to
    // 80. Device names that Windows reserves get a prefix, in any letter case, but "com10" is not
    // one of them. Since the dot is replaced first, "con.txt" becomes "con_txt" and needs no
    // prefix. A title with nothing left falls back to a fixed name.
    const Case cases[] = {
        {"Biologija: stanica / jezgra?", "Biologija_ stanica _ jezgra_.skribbet"},
        {"Čćžšđ ČĆŽŠĐ_-09", "Čćžšđ ČĆŽŠĐ_-09.skribbet"},
        {"  con  ", "Pandrel_con.skribbet"},
        {"COM1", "Pandrel_COM1.skribbet"},
        {"Lpt9", "Pandrel_Lpt9.skribbet"},
        {"com10", "com10.skribbet"},
        {"con.txt", "con_txt.skribbet"},
        {"   ", "Pandrel.skribbet"},
        {"", "Pandrel.skribbet"},
        {"..", "__.skribbet"},
        {"a\tb\nc", "a_b_c.skribbet"},
        {"ü é", "_ _.skribbet"},
        {QString(120, u'x'), QString(80, u'x') + ".skribbet"},
        // The cut comes after the trim: leading blanks do not use up the 80.
        {"   " + QString(100, u'y'), QString(80, u'y') + ".skribbet"},
    };
    for (const Case& c : cases) EXPECT_EQ(DocumentTransfer::filename(titled(c.title)), c.expected) << c.title.toStdString();
}

TEST(ExportFileName, APackIsNamedAfterItsRootCategory) {
    EXPECT_EQ(DocumentTransfer::packFilename(packNamed("Kemija")), "Kemija.skribbetpack");
    EXPECT_EQ(DocumentTransfer::packFilename(packNamed("nul")), "Pandrel_nul.skribbetpack");
    EXPECT_EQ(DocumentTransfer::packFilename(packNamed("Kemija / 2. razred")), "Kemija _ 2_ razred.skribbetpack");
}

class TransferExportTest : public TransferFixture {};

TEST_F(TransferExportTest, WritesTheDeckWhereTheUserChoseWithTheEndingAdded) {
    const SkribDocument deck = titled("Moj skup");
    struct Case {
        QString typed;
        QString written;
    };
    // An ending that is already there is kept, whatever its letter case. In "Moj.skup" the part
    // after the dot is not the expected ending, so the ending is added after it.
    const Case cases[] = {
        {"Moj skup", "Moj skup.skribbet"},
        {"Moj skup.SKRIBBET", "Moj skup.SKRIBBET"},
        {"Moj.skup", "Moj.skup.skribbet"},
    };
    for (const Case& c : cases) {
        picker->saveAnswer = path(c.typed);
        EXPECT_EQ(resultOf(transfer.saveDocumentFile(deck)), path(c.written)) << c.typed.toStdString();
        EXPECT_EQ(SkribDocument::decode(contents(path(c.written))).title, "Moj skup");
    }
    EXPECT_FALSE(QFile::exists(path("Moj skup"))) << "nothing is written under the typed name";

    // Stops here if no request was recorded, because the checks below index the first one.
    ASSERT_FALSE(picker->requests.isEmpty());
    EXPECT_EQ(picker->requests[0].kind, "save");
    EXPECT_EQ(picker->requests[0].title, "Izvezi skup kartica");
    EXPECT_EQ(picker->requests[0].proposedName, "Moj skup.skribbet");
    EXPECT_EQ(picker->requests[0].defaultSuffix, "skribbet");
}

TEST_F(TransferExportTest, WritesAPackAndReplacesTheChosenFile) {
    const QString target = put("paket.skribbetpack", "an older file");
    // The typed name has no ending. Adding it leads to the file that already exists, which is then
    // replaced.
    picker->saveAnswer = path("paket");
    EXPECT_TRUE(resultOf(transfer.exportPack(packNamed("Kemija"))));
    EXPECT_EQ(LibraryPackCodec::decode(contents(target)).root().name(), "Kemija");
    ASSERT_EQ(picker->requests.size(), 1);
    EXPECT_EQ(picker->requests[0].title, "Spremi paket područja");
    EXPECT_EQ(picker->requests[0].proposedName, "Kemija.skribbetpack");
    EXPECT_EQ(picker->requests[0].defaultSuffix, "skribbetpack");
}

TEST_F(TransferExportTest, CancellingWritesNothing) {
    // An empty answer stands for a cancelled dialog. Depending on the call, the result is false or
    // an empty optional, not an exception.
    picker->saveAnswer.reset();
    EXPECT_FALSE(resultOf(transfer.exportDocument(titled("Skup"))));
    EXPECT_FALSE(resultOf(transfer.savePackFile(packNamed("Kemija"))).has_value());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(TransferExportTest, ADialogThatGoesAwayIsNothingChosenNotAFailure) {
    // An answer is set on purpose: only the vanished dialog can explain why nothing is chosen.
    picker->saveAnswer = path("Skup");
    picker->dialogsGoAway = true;
    EXPECT_FALSE(resultOf(transfer.exportDocument(titled("Skup"))));
    EXPECT_FALSE(resultOf(transfer.savePackFile(packNamed("Kemija"))).has_value());
    EXPECT_FALSE(resultOf(transfer.pickImage()).has_value());
    EXPECT_FALSE(resultOf(transfer.importContent()).has_value());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(TransferExportTest, AFailedWriteLeavesTheFileThatWasThere) {
    const QString target = put("Skup.skribbet", "the learner's earlier export");
    SkribDocument deck = titled("Skup");
    // Noise hardly compresses, so the picture keeps the archive above the 64 KiB asserted below
    // and the write is a large one.
    deck.thumbnail = SharedBytes(pictures::encoded(pictures::noise(200, 200, 7), "PNG"));
    deck.thumbnailMime = QStringLiteral("image/png");
    ASSERT_GT(encodeSkribArchive(deck).size(), 64 * 1024);

    picker->saveAnswer = target;
    // The full disk lasts only as long as this lambda, so the comparisons and file reads below run
    // under normal conditions. If it could not be armed, the empty string fails the message check.
    const QString outcome = [&] {
        const FullDisk full;
        return full.armed() ? failureOf(transfer.exportDocument(deck)) : QString();
    }();
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(outcome, "Na disku nema dovoljno slobodnog prostora za „" + target + "”.");
    EXPECT_EQ(contents(target), "the learner's earlier export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Skup.skribbet"})
        << "no temporary file is left behind";
}

TEST_F(TransferExportTest, ADeckTooLargeToEncodeAsksNothing) {
    SkribDocument deck = titled("Golem");
    // Seven pictures of 5 MiB make 35 MiB, which is over the limit of 32 even though each picture
    // alone is well below it.
    for (int i = 0; i < 7; ++i) {
        SkribCard card = samples::card(QStringLiteral("c%1").arg(i), "Pitanje", "Odgovor");
        card.question.image = SharedBytes(samples::png(5 * kMiB, i));
        card.question.mime = QStringLiteral("image/png");
        deck.cards << card;
    }
    // With an answer ready, the export would go ahead if the dialog were opened. The empty request
    // list shows that encoding comes before asking.
    picker->saveAnswer = path("golem");
    EXPECT_EQ(failureOf(transfer.exportDocument(deck)), "Skup je veći od 32 MB. Smanji broj slika ili zvučnih zapisa.");
    EXPECT_TRUE(picker->requests.isEmpty());
}

}  // namespace
