// What a start checked of the deck files is kept for the next one: a file whose stamp is unchanged
// is read without its stored media (their every use still checks them), anything else is read and
// checked whole, and the record is only ever a help: a wrong one never loses or changes a deck.
#include "data/store/checked_decks.h"
#include "domain/format_error.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "support/document_samples.h"
#include "support/library_folder.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kCheckedDeckDamaged = QStringLiteral("Oštećen skup: d.skribbet. Datoteka je sačuvana.");

SkribDocument checkedDeckWithMedia() {
    SkribDocument d = samples::deck(2);
    d.id = QStringLiteral("d");
    d.title = QStringLiteral("Slike");
    d.cards[0].question.image = SharedBytes(samples::png(200'000, 1));
    d.cards[0].question.mime = QStringLiteral("image/png");
    d.cards[1].answer.audio = SharedBytes(samples::wav(300'000, 2));
    d.cards[1].answer.audioType = QStringLiteral("audio/wav");
    return d;
}

class LibraryStoreCheckedDecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        await(folder_.openStore()->save(written_));
        // A stamp is trusted only once it is older than the file system's time resolution.
        QThread::msleep(250);
        firstStart();
    }

    // A start that reads the library and keeps what it checked.
    void firstStart() {
        auto store = folder_.openStoreKeepingChecks();
        ASSERT_EQ(await(store->list()), QList<SkribDocument>{written_});
        ASSERT_TRUE(QFile::exists(folder_.checkedDecksFile()));
    }

    CheckedDecks::Files record() const {
        QFile file(folder_.checkedDecksFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return CheckedDecks::decode(file.readAll());
    }
    void writeRecord(const CheckedDecks::Files& files) const {
        QFile file(folder_.checkedDecksFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) FAIL() << "cannot write the record";
        file.write(CheckedDecks::encode(files));
    }

    // Flips a byte in the middle of the picture's data, in place.
    void damagePicture() {
        ASSERT_TRUE(folder_.flipByte("d.skribbet", listedPictureOffset() + 1000));
    }
    qint64 listedPictureOffset() {
        auto store = folder_.openStore();
        return await(store->list()).value(0).cards.value(0).question.image.fileOffset();
    }

    LibraryFolder folder_;
    const SkribDocument written_ = checkedDeckWithMedia();
};

TEST_F(LibraryStoreCheckedDecksTest, AnUnchangedFileIsReadWithoutItsMedia) {
    const CheckedDecks::Files kept = record();
    ASSERT_EQ(kept.size(), 1);
    const CheckedDeck deck = kept.value(QStringLiteral("d.skribbet"));
    EXPECT_EQ(deck.stamp, FileStamp::of(folder_.file("d.skribbet")));
    // The picture and the clip, each but its first bytes.
    ASSERT_EQ(deck.unread.size(), 2);
    EXPECT_EQ(deck.unread[0].second + deck.unread[1].second, 200'000 + 300'000 - 2 * SharedBytes::kLeadSize);

    auto store = folder_.openStoreKeepingChecks();
    const QList<SkribDocument> listed = await(store->list());
    ASSERT_EQ(listed, QList<SkribDocument>{written_});
    EXPECT_EQ(listed[0].cards[0].question.image.bytes(), written_.cards[0].question.image.bytes());
    EXPECT_EQ(listed[0].cards[1].answer.audio.bytes(), written_.cards[1].answer.audio.bytes());
    EXPECT_TRUE(store->warnings().isEmpty());
    // Nothing changed: the record is not written again.
    EXPECT_EQ(record(), kept);
}

// Bytes that went bad on the disk without any change the file system would note: the record
// still fits, so the deck is listed, and the medium's first use finds the damage.
TEST_F(LibraryStoreCheckedDecksTest, MediaDamagedUnderAFittingRecordFailOnUse) {
    damagePicture();
    CheckedDecks::Files kept = record();
    kept[QStringLiteral("d.skribbet")].stamp = FileStamp::of(folder_.file("d.skribbet"));
    writeRecord(kept);

    auto store = folder_.openStoreKeepingChecks();
    const QList<SkribDocument> listed = await(store->list());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].cards[0].question.image.bytes().isEmpty());
    EXPECT_THROW(listed[0].cards[0].question.image.checkedBytes(), FormatError);
    // The next listing checks the file whole and fails the deck with its notice.
    EXPECT_TRUE(await(store->list()).isEmpty());
    // Listed before, so the notice names it by its title too.
    EXPECT_EQ(store->warnings(), QStringList{"Oštećen skup: Slike (d.skribbet). Datoteka je sačuvana."});
}

struct StaleRecord {
    const char* label;
    std::function<void(LibraryStoreCheckedDecksTest&, CheckedDecks::Files&)> change;
};

class LibraryStoreStaleRecordTest : public LibraryStoreCheckedDecksTest,
                                    public ::testing::WithParamInterface<StaleRecord> {
public:
    using LibraryStoreCheckedDecksTest::record;
};

// A record that does not fit the file: the file is read and checked whole.
TEST_P(LibraryStoreStaleRecordTest, TheFileIsReadWhole) {
    CheckedDecks::Files kept = record();
    GetParam().change(*this, kept);
    writeRecord(kept);
    auto store = folder_.openStoreKeepingChecks();
    EXPECT_EQ(await(store->list()), QList<SkribDocument>{written_});
    EXPECT_TRUE(store->warnings().isEmpty());
    // And the record is made again from what was checked.
    const CheckedDecks::Files made = record();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.value(QStringLiteral("d.skribbet")).stamp, FileStamp::of(folder_.file("d.skribbet")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryStoreStaleRecordTest,
    ::testing::Values(StaleRecord{"another_stamp",
                                  [](auto&, CheckedDecks::Files& files) {
                                      files[QStringLiteral("d.skribbet")].stamp.changedNs -= 1;
                                  }},
                      // Says the manifest need not be read: decoding without it fails, so the file is read whole.
                      StaleRecord{"ranges_over_the_manifest",
                                  [](auto&, CheckedDecks::Files& files) {
                                      CheckedDeck& deck = files[QStringLiteral("d.skribbet")];
                                      deck.unread = {{0, deck.stamp.size}};
                                  }},
                      StaleRecord{"no_record", [](auto&, CheckedDecks::Files& files) { files.clear(); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LibraryStoreCheckedDecksTest, ADamagedRecordIsNoRecord) {
    QFile file(folder_.checkedDecksFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("nije JSON");
    file.close();
    auto store = folder_.openStoreKeepingChecks();
    EXPECT_EQ(await(store->list()), QList<SkribDocument>{written_});
    EXPECT_EQ(record().size(), 1);
}

// A file changed in place after the record was made: its stamp changed, so it is checked whole.
TEST_F(LibraryStoreCheckedDecksTest, AFileChangedSinceIsCheckedWhole) {
    damagePicture();
    auto store = folder_.openStoreKeepingChecks();
    EXPECT_TRUE(await(store->list()).isEmpty());
    EXPECT_EQ(store->warnings(), QStringList{kCheckedDeckDamaged});
    EXPECT_TRUE(record().isEmpty());
}

// The revision a saved session asked for is kept with the file, and the next start takes it from
// there instead of hashing every medium again.
TEST_F(LibraryStoreCheckedDecksTest, ASessionsRevisionIsKeptWithTheFile) {
    const StudySession studied = StudySession::start(written_).reveal().answer(true);
    {
        auto store = folder_.openStoreKeepingChecks();
        await(store->saveSession(studied));
        const LibrarySnapshot first = await(store->snapshot());
        ASSERT_TRUE(first.sessions.contains(written_.id));
    }
    CheckedDecks::Files kept = record();
    EXPECT_EQ(kept.value(QStringLiteral("d.skribbet")).revision, skribDocumentRevision(written_));

    auto store = folder_.openStoreKeepingChecks();
    const LibrarySnapshot second = await(store->snapshot());
    ASSERT_TRUE(second.sessions.contains(written_.id));
    EXPECT_EQ(*second.sessions.constFind(written_.id), studied);

    // Taken from the record indeed: a revision that does not match the session's ends its run.
    kept[QStringLiteral("d.skribbet")].revision = QString(64, QLatin1Char('0'));
    writeRecord(kept);
    auto misled = folder_.openStoreKeepingChecks();
    EXPECT_FALSE(await(misled->snapshot()).sessions.contains(written_.id));
}

}  // namespace
