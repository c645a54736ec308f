// A decoded deck's media outlive the bytes it was read from, whether the caller owns them or
// lends them as raw data.
#include "domain/skrib_document.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

SkribDocument deckWithMedia() {
    SkribDocument d = samples::deck(2);
    d.cards[0].question.image = SharedBytes(samples::png(3000, 1));
    d.cards[0].question.mime = QStringLiteral("image/png");
    d.cards[1].answer.audio = SharedBytes(samples::mp3(2000, 2));
    d.cards[1].answer.audioType = QStringLiteral("audio/mpeg");
    return d;
}

// Called after the input is overwritten and gone, so a medium still pointing into it would differ
// here.
void expectSameMedia(const SkribDocument& read, const SkribDocument& written) {
    EXPECT_EQ(read.cards[0].question.image.bytes(), written.cards[0].question.image.bytes());
    EXPECT_EQ(read.cards[1].answer.audio.bytes(), written.cards[1].answer.audio.bytes());
    EXPECT_EQ(read.cards[0].question.image.sha256Hex(), written.cards[0].question.image.sha256Hex());
}

TEST(DocumentMediaBuffers, MediaOutliveTheFileBytes) {
    const SkribDocument written = deckWithMedia();
    std::optional<SkribDocument> read;
    {
        QByteArray file = encodeSkribArchive(written);
        // Media may share this array's buffer: QByteArray detaches before fill writes, so another
        // holder keeps the old bytes. A plain pointer into it would see zeros.
        read = SkribDocument::decode(file);
        // The caller reuses its buffer: the deck keeps what it read.
        file.fill('\0');
    }
    expectSameMedia(*read, written);
}

TEST(DocumentMediaBuffers, BytesNotOwnedByTheCallerAreCopied) {
    const SkribDocument written = deckWithMedia();
    const QByteArray encoded = encodeSkribArchive(written);
    std::optional<SkribDocument> read;
    {
        auto storage = std::make_unique<char[]>(static_cast<size_t>(encoded.size()));
        std::copy(encoded.begin(), encoded.end(), storage.get());
        // fromRawData neither copies nor owns the storage, so sharing this array does not keep the
        // bytes: media have to be copied while decoding. Overwriting the storage, which is then
        // freed at the end of the block, shows up any that were not.
        read = SkribDocument::decode(QByteArray::fromRawData(storage.get(), encoded.size()));
        std::fill_n(storage.get(), encoded.size(), '\0');
    }
    expectSameMedia(*read, written);
}

}  // namespace
