// A start with nothing recorded of the deck files (the first start, or a library copied here):
// the store's read gives the decks without checking their stored media, checks them behind it,
// and from then on gives what a read that checked every file whole gives, notices and record too.
#include "data/store/checked_decks.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "support/document_samples.h"
#include "support/library_folder.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

SkribDocument deckWithMedia(const QString& id, const QString& title, int seed) {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = title;
    d.category = QStringLiteral("Biologija");
    d.cards[0].question.image = SharedBytes(samples::png(200'000, seed));
    d.cards[0].question.mime = QStringLiteral("image/png");
    d.cards[1].answer.audio = SharedBytes(samples::wav(300'000, seed + 1));
    d.cards[1].answer.audioType = QStringLiteral("audio/wav");
    return d;
}

class FirstStartTest : public ::testing::Test {
protected:
    QByteArray record() const {
        QFile file(folder_.checkedDecksFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Flips a byte in the middle of the picture's data of deck "d", in place.
    void damagePicture() {
        auto store = folder_.openStore();
        qint64 at = -1;
        for (const SkribDocument& d : await(store->list()))
            if (d.id == QStringLiteral("d")) at = d.cards.value(0).question.image.fileOffset() + 1000;
        ASSERT_GT(at, 1000);
        ASSERT_TRUE(folder_.flipByte("d.skribbet", at));
    }

    LibraryFolder folder_;
};

struct Library {
    const char* label;
    std::function<void(FirstStartTest&, LibraryFolder&)> make;
    bool changedByTheCheck;
};

void PrintTo(const Library& library, std::ostream* out) { *out << library.label; }

class FirstStartCaseTest : public FirstStartTest, public ::testing::WithParamInterface<Library> {
public:
    using FirstStartTest::damagePicture;
};

// What the first read gives, then what it gives once the check behind it has ended, against a read
// that checks every file whole before it gives anything.
TEST_P(FirstStartCaseTest, TheCheckBehindTheReadEndsAsAWholeRead) {
    await(folder_.openStore()->save(deckWithMedia(QStringLiteral("z"), QStringLiteral("Zdravo"), 7)));
    GetParam().make(*this, folder_);
    // The tree as a start before wrote it: a read without one would rebuild it from a listing.
    await(folder_.openStore()->organization());
    // A stamp is trusted only once it is older than the file system's time resolution.
    QThread::msleep(250);

    auto store = folder_.openStoreKeepingChecks();
    const LibrarySnapshot first = await(store->snapshot());
    // Every deck that reads at all is given at once, its media not yet checked.
    EXPECT_EQ(first.documents.size(), 2);
    ASSERT_TRUE(first.mediaCheck.isValid());
    EXPECT_EQ(await(first.mediaCheck), GetParam().changedByTheCheck);
    const LibrarySnapshot after = await(store->snapshot());
    EXPECT_FALSE(after.mediaCheck.isValid()) << "nothing is left to check";
    const QByteArray keptAfterTheCheck = record();

    // A read that checks every file whole, with nothing recorded either.
    QFile::remove(folder_.checkedDecksFile());
    auto whole = folder_.openStoreKeepingChecks();
    const QList<SkribDocument> expected = await(whole->list());
    EXPECT_EQ(after.documents, expected);
    EXPECT_EQ(after.warnings, whole->warnings());
    EXPECT_EQ(keptAfterTheCheck, record()) << "the record written after the check";
    EXPECT_NE(keptAfterTheCheck, QByteArray("<missing>"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartCaseTest,
    ::testing::Values(
        Library{"sound",
                [](FirstStartTest&, LibraryFolder& folder) {
                    await(folder.openStore()->save(deckWithMedia(QStringLiteral("d"), QStringLiteral("Slike"), 1)));
                },
                false},
        // Refused with its notice.
        Library{"a_damaged_picture",
                [](FirstStartTest& test, LibraryFolder& folder) {
                    await(folder.openStore()->save(deckWithMedia(QStringLiteral("d"), QStringLiteral("Slike"), 1)));
                    static_cast<FirstStartCaseTest&>(test).damagePicture();
                },
                true},
        // Read from its backup, with its notice.
        Library{"a_damaged_picture_and_a_good_backup",
                [](FirstStartTest& test, LibraryFolder& folder) {
                    auto store = folder.openStore();
                    await(store->save(deckWithMedia(QStringLiteral("d"), QStringLiteral("Starije slike"), 1)));
                    await(store->save(deckWithMedia(QStringLiteral("d"), QStringLiteral("Slike"), 3)));
                    static_cast<FirstStartCaseTest&>(test).damagePicture();
                },
                true}),
    [](const auto& info) { return std::string(info.param.label); });

// A deck with a saved session has its revision hashed for the session: it is checked before the
// read is given, so the session is never compared with media not yet checked.
TEST_F(FirstStartTest, ADeckWithASavedSessionIsCheckedAtOnce) {
    const SkribDocument written = deckWithMedia(QStringLiteral("d"), QStringLiteral("Slike"), 1);
    {
        auto store = folder_.openStore();
        await(store->save(written));
        await(store->saveSession(StudySession::start(written).reveal().answer(true)));
        await(store->organization());
    }
    damagePicture();
    QThread::msleep(250);
    auto store = folder_.openStoreKeepingChecks();
    const LibrarySnapshot first = await(store->snapshot());
    EXPECT_TRUE(first.documents.isEmpty());
    EXPECT_EQ(first.warnings, QStringList{"Oštećen skup: d.skribbet. Datoteka je sačuvana."});
    EXPECT_FALSE(first.mediaCheck.isValid());
}

// A listing gives its decks as final: one asked for while a check is still owed checks first.
TEST_F(FirstStartTest, AListingAfterAnUncheckedReadGivesTheCheckedDecks) {
    await(folder_.openStore()->save(deckWithMedia(QStringLiteral("d"), QStringLiteral("Slike"), 1)));
    damagePicture();
    // No library index: the read rebuilds the tree from a listing of its own, which checks.
    folder_.remove(QStringLiteral("library_index.json"));
    QThread::msleep(250);
    auto store = folder_.openStoreKeepingChecks();
    const LibrarySnapshot first = await(store->snapshot());
    EXPECT_EQ(first.documents.size(), 1);
    EXPECT_TRUE(first.organization.categories.isEmpty()) << "the refused deck's category makes no area";
    ASSERT_TRUE(first.mediaCheck.isValid());
    EXPECT_TRUE(await(first.mediaCheck)) << "the rebuild's listing refused the deck";
    EXPECT_TRUE(await(store->snapshot()).documents.isEmpty());
}

}  // namespace
