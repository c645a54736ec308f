/*
 * Checks that a deck's revision is a SHA-256 that depends only on the deck's content. Up to and
 * including 32 MiB of plain legacy JSON, the expected hash is over that text; beyond it, over the
 * manifest.json unpacked from the encoded archive. The tests build sample decks, change or
 * re-encode them, and compare skribDocumentRevision with a hash computed independently from those
 * bytes.
 */
#include "domain/safe_zip.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

// Builds an equal deck on each call, so tests can compare separate instances. The cases below rely
// on its layout: a picture on card 0's question, a clip on card 1's answer, and a cover.
SkribDocument mediaDeck() {
    SkribDocument d = samples::deck(3);
    d.thumbnail = SharedBytes(samples::jpeg());
    d.thumbnailMime = "image/jpeg";
    d.cards[0].question = samples::imageSide(samples::png(), "q");
    d.cards[1].answer.audio = SharedBytes(samples::wav());
    d.cards[1].answer.audioType = "audio/wav";
    return d;
}

// The archive must hold a manifest.json entry, because the lookup result is dereferenced directly.
QByteArray manifestOf(const QByteArray& archive) {
    const ZipEntries entries = SafeZip::entries(archive);
    return SafeZip::unpack(*entries.find(QStringLiteral("manifest.json")));
}

TEST(DeckRevision, IsTheHashOfThePlainJson) {
    const SkribDocument d = mediaDeck();
    const QString revision = skribDocumentRevision(d);
    EXPECT_EQ(revision, sha256Hex(d.encodeLegacy()));
    EXPECT_EQ(revision.size(), 64);
    EXPECT_EQ(skribDocumentRevision(samples::deck(2)), sha256Hex(samples::deck(2).encodeLegacy()));
}

TEST(DeckRevision, StableForEqualDecks) {
    const SkribDocument d = mediaDeck();
    EXPECT_EQ(skribDocumentRevision(d), skribDocumentRevision(mediaDeck()));
    EXPECT_EQ(skribDocumentRevision(d), skribDocumentRevision(d.copy()));
    // An encode and decode round trip has to keep everything the hash covers, or a saved deck
    // would come back with another revision.
    EXPECT_EQ(skribDocumentRevision(d), skribDocumentRevision(SkribDocument::decode(d.encode())));
}

TEST(DeckRevision, EveryChangeChangesIt) {
    const QString base = skribDocumentRevision(mediaDeck());
    const struct {
        const char* what;
        std::function<void(SkribDocument&)> change;
    } cases[] = {
        {"update time by a microsecond",
         [](SkribDocument& d) { d.updatedAt = UtcTime::fromMicros(d.updatedAt.micros() + 1); }},
        {"title", [](SkribDocument& d) { d.title += "!"; }},
        {"card order", [](SkribDocument& d) { d.cards.move(0, 2); }},
        {"a picture byte",
         [](SkribDocument& d) {
             // Flips one bit in a copy and wraps it anew, so the length stays the same and only
             // the content differs.
             QByteArray b = d.cards[0].question.image.bytes();
             b[23] = static_cast<char>(b[23] ^ 1);
             d.cards[0].question.image = SharedBytes(b);
         }},
        {"a clip's type", [](SkribDocument& d) { d.cards[1].answer.audioType = "audio/mpeg"; }},
        {"a bold range",
         [](SkribDocument& d) {
             d.cards[2].answer.boldRanges = {{0, 1}};
         }},
        {"a font size", [](SkribDocument& d) { d.cards[2].answer.fontSize = 16; }},
        {"the cover removed", [](SkribDocument& d) { d.thumbnail = {}; }},
    };
    for (const auto& c : cases) {
        // A fresh deck per case keeps changes from adding up, so each must alter the revision
        // alone.
        SkribDocument d = mediaDeck();
        c.change(d);
        EXPECT_NE(skribDocumentRevision(d), base) << c.what;
    }
}

TEST(DeckRevision, LargeDecksHashTheManifestFromTheFirstByteOverTheLimit) {
    // Pictures and a description sized so that the plain JSON is exactly 32 MiB long.
    SkribDocument d = samples::deck(5);
    // 5,032,500 bytes become 6,710,000 Base64 characters; five make 33,550,000, just under the
    // limit of 33,554,432.
    for (int i = 0; i < 5; ++i) d.cards[i].question = samples::imageSide(samples::png(5032500, i));
    const qsizetype plain = d.encodeLegacy().size();
    ASSERT_LT(plain, 32 * kMiB);
    ASSERT_GE(plain, 32 * kMiB - 10000);
    // Each ASCII 'd' adds one byte to the JSON, so the missing length is also the character count.
    d.description = QString(32 * kMiB - plain, u'd');
    ASSERT_EQ(d.encodeLegacy().size(), 32 * kMiB);
    EXPECT_EQ(skribDocumentRevision(d), sha256Hex(d.encodeLegacy()));

    // One more byte gives 33,554,433 and switches the hash to the manifest.
    d.description += u'd';
    const QString revision = skribDocumentRevision(d);
    EXPECT_EQ(revision, sha256Hex(manifestOf(d.encode())));
    // The manifest names media by their hashes, so a media byte still changes the revision.
    QByteArray b = d.cards[4].question.image.bytes();
    b[100] = static_cast<char>(b[100] ^ 1);
    d.cards[4].question.image = SharedBytes(b);
    EXPECT_NE(skribDocumentRevision(d), revision);
}

// Media whose Base64 alone is over the limit, though their bytes are not: the manifest's hash,
// as for a deck that the text takes over it.
TEST(DeckRevision, MediaOverTheLimitInBase64AloneHashTheManifest) {
    SkribDocument d = samples::deck(5);
    // Five times 5,100,000 bytes is 25,500,000 raw, but 34,000,000 in Base64.
    for (int i = 0; i < 5; ++i) d.cards[i].answer = samples::imageSide(samples::png(5'100'000, i));
    ASSERT_GT(d.encodeLegacy().size(), 32 * kMiB);
    EXPECT_EQ(skribDocumentRevision(d), sha256Hex(manifestOf(d.encode())));
}

}  // namespace
