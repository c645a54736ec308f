// A listed deck's media stay in its file, which the store keeps open while they are in use: the
// store's own writes (a rename over the file) never change them, and a file changed under the
// program by anyone else fails that deck with its damage notice instead of crashing or showing
// other bytes.
#include "data/ports/card_audio.h"
#include "domain/format_error.h"
#include "support/document_samples.h"
#include "support/fake_media_host.h"
#include "support/library_folder.h"
#include "support/pump_events.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

SkribDocument deckWithMedia(const QString& title) {
    SkribDocument d = samples::deck(2);
    d.id = QStringLiteral("d");
    d.title = title;
    d.cards[0].question.image = SharedBytes(samples::png(200'000, 1));
    d.cards[0].question.mime = QStringLiteral("image/png");
    d.cards[1].answer.audio = SharedBytes(samples::wav(300'000, 2));
    d.cards[1].answer.audioType = QStringLiteral("audio/wav");
    return d;
}

const QString kDamagedNotice = QStringLiteral("Oštećen skup: Prvi (d.skribbet). Datoteka je sačuvana.");

class LibraryStoreStoredMediaTest : public LibraryStoreTest {
protected:
    SkribDocument listedDeck() {
        const QList<SkribDocument> listed = await(store_->list());
        if (listed.size() != 1) throw std::runtime_error("the deck was not listed");
        return listed[0];
    }
};

TEST_F(LibraryStoreStoredMediaTest, MediaStayInTheFileThroughTheStoresOwnWrites) {
    const SkribDocument written = deckWithMedia("Prvi");
    await(store_->save(written));
    const SkribDocument listed = listedDeck();
    ASSERT_TRUE(listed.cards[0].question.image.isFileBacked());
    ASSERT_TRUE(listed.cards[1].answer.audio.isFileBacked());

    // Saved with other media, then deleted: the deck that was listed still reads what it had.
    SkribDocument changed = written;
    changed.cards[0].question.image = SharedBytes(samples::png(100'000, 9));
    await(store_->save(changed));
    await(store_->deleteDocument(written.id));
    ASSERT_FALSE(folder_.exists("d.skribbet"));
    EXPECT_EQ(listed.cards[0].question.image.bytes(), written.cards[0].question.image.bytes());
    EXPECT_EQ(listed.cards[1].answer.audio.bytes(), written.cards[1].answer.audio.bytes());
    // And it can be saved again from what it holds.
    await(store_->save(listed));
    EXPECT_EQ(listedDeck(), written);
    EXPECT_TRUE(store_->warnings().isEmpty());
}

struct Change {
    const char* label;
    std::function<void(QFile&)> apply;
};

class LibraryStoreChangedFileTest : public LibraryStoreStoredMediaTest, public ::testing::WithParamInterface<Change> {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();
    void SetUp() override { host.reset(); }
    QList<FakeMediaHost::Call> plays() const {
        return host.callsOf(QStringLiteral("skribbets/audio"), QStringLiteral("play"));
    }
    void TearDown() override {
        EXPECT_TRUE(pumpUntilFinished(CardAudio::stopActive()));
        host.reset();
    }
};

TEST_P(LibraryStoreChangedFileTest, FailsTheDeckWithItsNoticeAndNothingElse) {
    const SkribDocument written = deckWithMedia("Prvi");
    await(store_->save(written));
    const SkribDocument listed = listedDeck();
    const SharedBytes& picture = listed.cards[0].question.image;
    const SharedBytes& clip = listed.cards[1].answer.audio;
    const QByteArray shown = picture.bytes();  // the picture on the screen
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-before"), clip, QStringLiteral("audio/wav"))));
    ASSERT_EQ(plays().size(), 1);
    const QList<FakeMediaHost::Call> first = plays();
    const EncodableValue* handed = first[0].arguments.member("bytes");
    ASSERT_TRUE(handed && handed->bytes());
    EXPECT_EQ(*handed->bytes(), written.cards[1].answer.audio.bytes());
    ASSERT_FALSE(CardAudio::error().value());

    // Another program changes the file in place.
    QFile file(folder_.file("d.skribbet"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    GetParam().apply(file);
    file.close();

    EXPECT_EQ(shown, written.cards[0].question.image.bytes());
    EXPECT_TRUE(picture.bytes().isEmpty());
    // The clip is handed to playback again: the play fails, and the host never gets other bytes.
    ASSERT_TRUE(pumpUntilFinished(CardAudio::play(QStringLiteral("audio-after"), clip, QStringLiteral("audio/wav"))));
    EXPECT_EQ(CardAudio::error().value(), QStringLiteral("audio-after"));
    EXPECT_EQ(plays().size(), 1);
    // A save of the deck that was listed fails with the notice and keeps the file as it is.
    const QByteArray changed = folder_.contents("d.skribbet");
    try {
        await(store_->save(listed));
        ADD_FAILURE() << "the save went through";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), kDamagedNotice);
    }
    EXPECT_EQ(folder_.contents("d.skribbet"), changed);

    // The next listing fails the deck with its notice.
    EXPECT_TRUE(await(store_->list()).isEmpty());
    EXPECT_EQ(store_->warnings(), QStringList{kDamagedNotice});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryStoreChangedFileTest,
    ::testing::Values(Change{"cut_short", [](QFile& f) { f.resize(f.size() / 3); }},
                      Change{"overwritten_in_place",
                             [](QFile& f) {
                                 // The same length: every byte after the first kilobyte changed.
                                 const QByteArray all = f.readAll();
                                 QByteArray other = all;
                                 for (qsizetype i = 1024; i < other.size(); ++i) other[i] = char(~other[i]);
                                 f.seek(0);
                                 f.write(other);
                             }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
