// A deck read from a file that stays open: its stored media refer to their ranges of the file and
// are read from it on use, checked against what was read first; a file changed under the program
// gives its damage notice, never other bytes.
#include "domain/document_file.h"
#include "domain/media_type.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"
#include "support/error_of.h"
#include "support/memory_deck_file.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kNotice = QStringLiteral("Oštećen skup: d.skribbet. Datoteka je sačuvana.");

// A deck with a cover, a picture used twice and a clip larger than one piece of a streamed read,
// of a length that no whole number of Base64 groups holds.
SkribDocument deckWithMedia() {
    SkribDocument d = samples::deck(3);
    d.thumbnail = SharedBytes(samples::jpeg(3001, 1));
    d.thumbnailMime = QStringLiteral("image/jpeg");
    d.cards[0].question.image = SharedBytes(samples::png(2000, 2));
    d.cards[0].question.mime = QStringLiteral("image/png");
    d.cards[2].answer.image = d.cards[0].question.image;
    d.cards[2].answer.mime = d.cards[0].question.mime;
    d.cards[1].answer.audio = SharedBytes(samples::mp3(300'001, 3));
    d.cards[1].answer.audioType = QStringLiteral("audio/mpeg");
    return d;
}

struct Stored {
    SkribDocument written = deckWithMedia();
    std::shared_ptr<MemoryDeckFile> file = std::make_shared<MemoryDeckFile>(encodeSkribArchive(written), kNotice);
    SkribDocument read = decodeStoredSkribDocument(file->bytes, file, true);
};

TEST(StoredMedia, AreReadFromTheirFileOnUseAndKeepEverythingElseAsDecodeGivesIt) {
    Stored s;
    EXPECT_EQ(s.file->reads, 0) << "reading the deck takes its bytes from the caller";
    const SharedBytes& clip = s.read.cards[1].answer.audio;
    ASSERT_TRUE(clip.isFileBacked());
    EXPECT_EQ(clip.size(), s.written.cards[1].answer.audio.size());
    EXPECT_EQ(clip.sha256Hex(), s.written.cards[1].answer.audio.sha256Hex());
    EXPECT_EQ(audioMime(clip), QStringLiteral("audio/mpeg"));
    EXPECT_EQ(s.file->reads, 0) << "size, hash and type are known without reading";

    EXPECT_EQ(clip.bytes(), s.written.cards[1].answer.audio.bytes());
    EXPECT_EQ(s.file->reads, 1);
    EXPECT_TRUE(s.read.cards[0].question.image.sameBuffer(s.read.cards[2].answer.image));
    // Everything the deck's value gives is what decoding the same bytes in memory gives.
    const SkribDocument inMemory = SkribDocument::decode(s.file->bytes);
    EXPECT_FALSE(inMemory.cards[1].answer.audio.isFileBacked());
    EXPECT_EQ(s.read, inMemory);
    EXPECT_EQ(skribDocumentRevision(s.read), skribDocumentRevision(inMemory));
    EXPECT_EQ(encodeSkribArchive(s.read), s.file->bytes);
    EXPECT_EQ(s.read.toJson(true), inMemory.toJson(true));
    EXPECT_FALSE(s.file->damaged);
}

TEST(StoredMedia, CopyGivesFreshBuffersWithoutReadingTheFile) {
    Stored s;
    const SkribDocument copy = s.read.copy();
    EXPECT_EQ(s.file->reads, 0);
    EXPECT_EQ(copy, s.read);
    EXPECT_FALSE(copy.cards[1].answer.audio.sameBuffer(s.read.cards[1].answer.audio));
    EXPECT_FALSE(copy.thumbnail.sameBuffer(s.read.thumbnail));
    // One buffer for each content, as reading the file gives them.
    EXPECT_TRUE(copy.cards[0].question.image.sameBuffer(copy.cards[2].answer.image));
    EXPECT_EQ(copy.cards[1].answer.audio.bytes(), s.written.cards[1].answer.audio.bytes());
}

struct Damage {
    const char* label;
    std::function<void(MemoryDeckFile&)> apply;
};

class StoredMediaDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(StoredMediaDamageTest, GivesTheNoticeAndNeverOtherBytes) {
    Stored s;
    const SharedBytes clip = s.read.cards[1].answer.audio;
    const QByteArray before = clip.bytes();  // in use when the file changes: it stays as it was
    GetParam().apply(*s.file);

    EXPECT_TRUE(clip.bytes().isEmpty());
    EXPECT_TRUE(s.file->damaged);
    EXPECT_EQ(errorOf([&] { clip.checkedBytes(); }), kNotice);
    EXPECT_EQ(errorOf([&] { encodeSkribArchive(s.read); }), kNotice);
    EXPECT_EQ(errorOf([&] { skribDocumentRevision(s.read); }), kNotice);
    EXPECT_EQ(errorOf([&] { s.read.encodeLegacy(); }), kNotice);
    EXPECT_EQ(before, s.written.cards[1].answer.audio.bytes());
    // What needs no bytes goes on: the deck still validates, copies and compares.
    EXPECT_EQ(errorOf([&] { s.read.validate(); }), QStringLiteral("(no error)"));
    EXPECT_EQ(s.read.copy(), s.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredMediaDamageTest,
                         ::testing::Values(Damage{"cut_short",
                                                  [](MemoryDeckFile& f) { f.bytes.truncate(f.bytes.size() / 2); }},
                                           // The same length, other bytes: what a program writing in place leaves.
                                           Damage{"overwritten_in_place",
                                                  [](MemoryDeckFile& f) {
                                                      for (qsizetype i = 0; i < f.bytes.size(); i += 4096)
                                                          f.bytes[i] = char(~f.bytes[i]);
                                                  }},
                                           Damage{"unreadable", [](MemoryDeckFile& f) { f.gone = true; }}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
