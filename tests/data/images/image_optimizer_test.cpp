/*
 * Runs generated pictures through the optimiser and checks which bytes, type and size come back. A
 * picture within 512 KiB and 2048 pixels a side keeps its buffer; a larger one is decoded, bounded
 * to 2048 and written again as JPEG or PNG, depending on transparency and on which is smaller.
 * Refusals arrive as FormatError. encodePhoto is tested from raw RGBA bytes and a ready PNG, and
 * the last tests give ImageOptimizer a counting function to show that equal pictures share one
 * result, alone or within a deck.
 */
#include "data/images/image_optimizer.h"
#include "data/images/image_reading.h"
#include "domain/format_error.h"
#include "support/picture_builder.h"
#include "support/qt_printers.h"

#include <QFutureSynchronizer>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace pictures;

// One sentence for each stage that can refuse: the format or byte size, the declared dimensions,
// and the decoding.
const QString kNotSupported = "Odaberi PNG, JPEG ili WebP sliku do 25 MB.";
const QString kTooLarge = "Slika ima prevelike dimenzije. Smanji je prije dodavanja.";
const QString kNotOpened = "Sliku nije moguće otvoriti. Odaberi drugu sliku.";

// Returns a marker instead of failing, so an accepted picture shows up as a mismatch with the
// expected sentence. An exception of another type passes through and fails the test.
QString failure(const QByteArray& bytes) {
    try {
        optimizeImageNow(SharedBytes(bytes));
    } catch (const FormatError& e) {
        return e.message();
    }
    return "(no failure)";
}

struct Case {
    const char* name;
    QByteArray bytes;
    QString mime;
};

TEST(OptimizeImage, KeepsSmallPicturesByteForByte) {
    const QImage picture = gradient(1000, 800);
    const QList<Case> cases = {
        {"png", encoded(picture, "PNG"), "image/png"},
        {"jpeg", encoded(picture, "JPEG", 90), "image/jpeg"},
        {"webp", encoded(picture, "WEBP", 80), "image/webp"},
        {"png at 2048", encoded(gradient(2048, 100), "PNG"), "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise: above 512 KiB the picture would be re-encoded and the buffer check
        // below would test something else.
        ASSERT_LE(c.bytes.size(), 512 * 1024);
        const SharedBytes input(c.bytes);
        const OptimizedImage out = optimizeImageNow(input);
        // Asks for the same buffer, not merely equal bytes, so even a copy of the input would fail
        // here.
        EXPECT_TRUE(out.bytes.sameBuffer(input));
        EXPECT_EQ(out.mime, c.mime);
    }
}

TEST(OptimizeImage, RefusesWhatIsNotAPictureWithinTheLimit) {
    QByteArray huge = encoded(gradient(10, 10), "PNG");
    // Pads a valid PNG to 26,214,401 bytes, one over 25 MiB, so that only the size can be the
    // reason for the refusal.
    huge.append(25 * 1024 * 1024 + 1 - huge.size(), '\0');
    // The eleven bytes hold the whole 8-byte PNG signature and are still refused as no picture,
    // not as one that cannot be opened.
    const QList<Case> cases = {
        {"gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="), {}},
        {"text", "Ovo je obična tekstualna datoteka, a ne slika.", {}},
        {"eleven bytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), {}},
        {"over 25 MiB", huge, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.bytes), kNotSupported);
    }
}

TEST(OptimizeImage, RefusesPicturesOfTooManyPixels) {
    // Only 400,000 pixels, so here and in the next line it is the length of one side that is
    // refused, not the area.
    EXPECT_EQ(failure(pngHeaderOnly(40000, 10)), kTooLarge);
    EXPECT_EQ(failure(pngHeaderOnly(10, 40000)), kTooLarge);
    EXPECT_EQ(failure(pngHeaderOnly(8000, 7000)), kTooLarge);  // 56 megapixels
}

TEST(OptimizeImage, UndecodablePictureCannotBeOpened) {
    // Noise hardly compresses, so the file is nearly all pixel data and cutting it in half is sure
    // to lose some.
    const QByteArray png = encoded(noise(300, 300, 1), "PNG");
    EXPECT_EQ(failure(png.left(png.size() / 2)), kNotOpened);
    // Twenty bytes end inside the PNG header: 8 of signature, 8 of chunk length and type, 4 of
    // width, and no height. The format is recognised but the size cannot be read.
    EXPECT_EQ(failure(png.left(20)), kNotOpened);
    // Declares 9000 × 5000 but holds no pixels.
    EXPECT_EQ(failure(pngHeaderOnly(9000, 5000)), kNotOpened);
}

TEST(OptimizeImage, ReencodesALargeJpegWhenThatIsSmaller) {
    // Within 2048 a side, so nothing is scaled and any saving comes from the lower JPEG quality
    // alone.
    const QByteArray input = encoded(noise(1000, 800, 2), "JPEG", 100);
    ASSERT_GT(input.size(), 512 * 1024);
    const OptimizedImage out = optimizeImageNow(SharedBytes(input));
    EXPECT_EQ(out.mime, "image/jpeg");
    EXPECT_LT(out.bytes.size(), input.size());
    EXPECT_EQ(decoded(out.bytes.bytes()).size(), QSize(1000, 800));
}

TEST(OptimizeImage, KeepsAnUnscaledInputThatReencodesLarger) {
    // At quality 40 the input is already coarser than what the optimiser writes, so encoding again
    // only adds bytes. The original is then returned although it exceeds 512 KiB.
    const QByteArray input = encoded(noise(1400, 1400, 3), "JPEG", 40);
    ASSERT_GT(input.size(), 512 * 1024);
    const SharedBytes bytes(input);
    const OptimizedImage out = optimizeImageNow(bytes);
    EXPECT_TRUE(out.bytes.sameBuffer(bytes));
    EXPECT_EQ(out.mime, "image/jpeg");
}

TEST(OptimizeImage, ScalesALargeOpaquePhotoToAJpeg) {
    // The smooth gradient alone would compress very well; the patch of noise makes the file heavy.
    // The size follows from 3000 × 2048 / 4000 = 1536.
    QImage photo = gradient(4000, 3000);
    {
        QPainter painter(&photo);
        painter.drawImage(1000, 1000, noise(2000, 1500, 4));
    }
    const OptimizedImage out = optimizeImageNow(SharedBytes(encoded(photo, "JPEG", 95)));
    EXPECT_EQ(out.mime, "image/jpeg");
    EXPECT_LE(out.bytes.size(), 5 * 1024 * 1024);
    EXPECT_EQ(decoded(out.bytes.bytes()).size(), QSize(2048, 1536));
}

// Colour fields with grain, as a camera gives them: too busy for a 512 KiB PNG.
QImage grainyPhoto(int width, int height, int grain) {
    // Forces four bytes a pixel, which the QRgb casts on the rows below depend on.
    QImage image = gradient(width, height).convertToFormat(QImage::Format_RGB32);
    const QImage speckle = noise(width, height, 11);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* dots = reinterpret_cast<const QRgb*>(speckle.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Shifts a channel by a pseudo-random amount around zero: with grain 24, b % 24 is 0
            // to 23 and the shift -12 to 11. The clamp matters at the ends, where 250 + 11 would
            // otherwise overflow the channel. `grain` must not be 0, as it is the divisor.
            const auto mix = [&](int a, int b) { return qBound(0, a + (b % grain) - grain / 2, 255); };
            line[x] = qRgb(mix(qRed(line[x]), qRed(dots[x])), mix(qGreen(line[x]), qGreen(dots[x])),
                           mix(qBlue(line[x]), qBlue(dots[x])));
        }
    }
    return image;
}

TEST(OptimizeImage, OpaquePhotoGivesTheJpegOfItsRgbaFrame) {
    // The JPEG must be the one written from the decoded frame's RGBA copy, whichever pixel
    // format the decoder gave, at quality 88 or, above 512 KiB, 80.
    const QList<Case> cases = {
        {"jpeg, scaled", encoded(grainyPhoto(3000, 2000, 24), "JPEG", 95), {}},
        {"png, scaled, second quality", encoded(grainyPhoto(2600, 1800, 160), "PNG"), {}},
        {"grey jpeg, scaled",
         encoded(grainyPhoto(2500, 1500, 24).convertToFormat(QImage::Format_Grayscale8), "JPEG", 95), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Decodes through the same function and bound as the optimiser is meant to, since another
        // resampling would give other pixels and the byte comparison below would fail. The size
        // must be readable, because the result of readImageSize is dereferenced unchecked.
        const QImage frame = decodeImageAtSize(c.bytes, boundedImageSize(*readImageSize(c.bytes), 2048));
        const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
        QByteArray expected = encoded(rgba, "JPEG", 88);
        // Mirrors the two-step choice: the lower quality replaces the first only when the first is
        // over 512 KiB, and it is then taken whatever its own size.
        if (expected.size() > 512 * 1024) expected = encoded(rgba, "JPEG", 80);

        const OptimizedImage out = optimizeImageNow(SharedBytes(c.bytes));
        EXPECT_EQ(out.mime, "image/jpeg");
        EXPECT_EQ(out.bytes.bytes(), expected);
    }
}

TEST(OptimizeImage, OpaquePictureStaysPngWhenItsJpegIsLarger) {
    const QImage picture = blackAndWhite(2000, 2000, 7);
    // The padding takes the file over 512 KiB without touching the pixels. At 2000 a side nothing
    // is scaled, so the PNG written again holds the same pixels without the padding and beats the
    // input.
    const QByteArray input = withPngPadding(encoded(picture, "PNG"), 1024 * 1024);
    const OptimizedImage out = optimizeImageNow(SharedBytes(input));
    EXPECT_EQ(out.mime, "image/png");
    EXPECT_GT(out.bytes.size(), 512 * 1024);
    EXPECT_LT(out.bytes.size(), input.size());
    // PNG is lossless and nothing was scaled, so the pixels must match exactly; a detour through
    // JPEG would show here.
    EXPECT_EQ(decoded(out.bytes.bytes()).convertToFormat(QImage::Format_RGB32), picture);
}

TEST(OptimizeImage, TransparentPictureStaysPngAndShrinksStepByStep) {
    // Noise does not compress: about 4 bytes a pixel, so 5 MiB is reached only at 1152 pixels.
    // A few pixels of alpha 254 survive the resampling as not quite opaque.
    QImage picture = noise(2100, 1600, 5).convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixelColor(x, y, QColor(10, 20, 30, 254));
    const QByteArray input = encoded(picture, "PNG");
    // A larger input would be refused outright and never reach the shrinking.
    ASSERT_LE(input.size(), 25 * 1024 * 1024);
    const OptimizedImage out = optimizeImageNow(SharedBytes(input));
    EXPECT_EQ(out.mime, "image/png");
    EXPECT_LE(out.bytes.size(), 5 * 1024 * 1024);
    // The height is 1600 × 1152 / 2100 = 877.7, rounded to 878. At 4 bytes a pixel that is about
    // 4.0 million bytes, under the 5,242,880 allowed, while the first bound of 2048 × 1560 would
    // need about 12.8 million.
    EXPECT_EQ(decoded(out.bytes.bytes()).size(), QSize(1152, 878));
}

TEST(OptimizeImage, AppliesExifOrientation) {
    // Stored 3000 × 1000 with a red top-left corner; orientation 6 turns it a quarter clockwise.
    QImage stored = filled(3000, 1000, Qt::blue);
    {
        QPainter painter(&stored);
        painter.fillRect(0, 0, 300, 300, Qt::red);
    }
    const QByteArray input = withExifOrientation(encoded(stored, "JPEG", 90), 6);
    // The size is reported as shown, with the sides already swapped; bounding the stored 3000 ×
    // 1000 instead would give a wide picture.
    ASSERT_EQ(readImageSize(input), QSize(1000, 3000));
    const OptimizedImage out = optimizeImageNow(SharedBytes(input));
    const QImage shown = decoded(out.bytes.bytes());
    ASSERT_EQ(shown.size(), QSize(683, 2048));
    // The red corner has moved to the top right. Its 300 pixels shrink to about 205, so a point 20
    // pixels from the edges lies well inside it, and the loose limits leave room for JPEG loss.
    EXPECT_GT(shown.pixelColor(shown.width() - 20, 20).red(), 200);
    EXPECT_LT(shown.pixelColor(20, 20).red(), 60);
}

TEST(OptimizeImage, AnimatedWebpGivesItsFirstFrame) {
    const QByteArray input = animatedWebp({filled(3000, 10, Qt::red), filled(3000, 10, Qt::blue)});
    ASSERT_EQ(readImageSize(input), QSize(3000, 10));
    const OptimizedImage out = optimizeImageNow(SharedBytes(input));
    EXPECT_EQ(out.mime, "image/png");
    const QImage shown = decoded(out.bytes.bytes());
    // 10 × 2048 / 3000 = 6.8, rounded to 7.
    ASSERT_EQ(shown.size(), QSize(2048, 7));
    // An exact comparison works because the frame has one flat colour and PNG adds no loss; a mix
    // with the second, blue frame would change it.
    EXPECT_EQ(shown.pixelColor(1000, 3), QColor(Qt::red));
}

TEST(OptimizeImage, AsyncFormKeepsTheFormatError) {
    QFuture<OptimizedImage> future = optimizeImage(SharedBytes(QByteArray("nije slika, samo tekst")));
    try {
        // Rethrows what the task threw. The handler below matches only if the exception kept its
        // type on the way through the future.
        future.waitForFinished();
        FAIL() << "expected a failure";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), kNotSupported);
    }
}

TEST(EncodePhoto, KeepsThePngForAnyTransparentPixel) {
    QImage picture = gradient(600, 400).convertToFormat(QImage::Format_RGBA8888);
    // The very last pixel, one step short of opaque: a scan that stops early or allows for nearly
    // opaque pixels would choose JPEG and lose the transparency.
    picture.setPixelColor(599, 399, QColor(1, 2, 3, 254));
    const QByteArray png = encoded(picture, "PNG");
    // Passes the pixels as one tight block. At 4 bytes a pixel a row takes 2400 bytes and needs no
    // padding, so the length is exactly 600 × 400 × 4 = 960,000.
    const QByteArray rgba(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    const OptimizedImage out = encodePhoto(rgba, 600, 400, png);
    EXPECT_EQ(out.mime, "image/png");
    EXPECT_EQ(out.bytes.bytes(), png);
}

TEST(EncodePhoto, ChoosesTheSmallerOfJpegAndPng) {
    const QImage picture = noise(900, 700, 6).convertToFormat(QImage::Format_RGBA8888);
    const QByteArray rgba(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    const QByteArray png = encoded(picture, "PNG");

    const OptimizedImage photo = encodePhoto(rgba, 900, 700, png);
    EXPECT_EQ(photo.mime, "image/jpeg");
    // Noise at quality 88 exceeds 512 KiB, so the second, smaller encoding is used.
    EXPECT_GT(encoded(picture, "JPEG", 88).size(), 512 * 1024);
    EXPECT_LE(photo.bytes.size(), 512 * 1024 * 2);
    // Smaller than the quality 88 encoding of the same pixels, which shows that the second quality
    // was really used.
    EXPECT_LT(photo.bytes.size(), encoded(picture, "JPEG", 88).size());
    EXPECT_EQ(decoded(photo.bytes.bytes()).size(), QSize(900, 700));

    // Just 25 bytes and no picture at all: the choice rests on length, and the given bytes come
    // back as they are.
    const QByteArray tinyPng = "PNG smaller than any JPEG";
    const OptimizedImage kept = encodePhoto(rgba, 900, 700, tinyPng);
    EXPECT_EQ(kept.mime, "image/png");
    EXPECT_EQ(kept.bytes.bytes(), tinyPng);
}

// Counts how often the optimiser really runs.
struct Probe {
    // Shared because the optimiser keeps its own copy of the function, which must count into the
    // same number the test reads; atomic because the calls may come from worker threads.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    ImageOptimizer::Optimize optimize() const {
        return [calls = calls](const SharedBytes& bytes) {
            ++*calls;
            return optimizeImageNow(bytes);
        };
    }
};

// Puts the pictures on the answer side, in order, so that card i holds picture i. The type is set
// to PNG whatever the bytes are.
SkribDocument deckWithPictures(const QList<SharedBytes>& pictures) {
    SkribDocument deck;
    for (const SharedBytes& picture : pictures) {
        SkribCard card;
        card.question.text = "Pitanje";
        card.answer.image = picture;
        card.answer.mime = "image/png";
        deck.cards.append(card);
    }
    return deck;
}

TEST(ImageOptimizer, EqualPicturesAreProcessedOnce) {
    const QByteArray big = encoded(gradient(3000, 2000), "PNG");
    const SharedBytes shared(big);
    QList<SharedBytes> pictures;
    // Makes 30 cards: 15 share one buffer and 15 have a deep copy each, made by the pointer and
    // length constructor. Matching by buffer address alone would run the optimiser 16 times.
    for (int i = 0; i < 15; ++i) pictures << shared << SharedBytes(QByteArray(big.constData(), big.size()));
    SkribDocument deck = deckWithPictures(pictures);
    deck.cards[0].question.audio = SharedBytes(QByteArray("RIFF....WAVEfmt "));
    deck.cards[0].question.audioType = "audio/wav";
    // Kept from before the run, so that the check below can tell untouched audio from a copy of
    // it.
    const SharedBytes audio = deck.cards[0].question.audio;

    Probe probe;
    ImageOptimizer optimizer(probe.optimize());
    // Works on the deck in place: the cards are read again below without a returned value.
    optimizer.documentNow(deck);

    EXPECT_EQ(*probe.calls, 1);
    const SharedBytes first = deck.cards[0].answer.image;
    // 2000 × 2048 / 3000 = 1365.3, rounded down to 1365.
    EXPECT_EQ(decoded(first.bytes()).size(), QSize(2048, 1365));
    for (const SkribCard& card : deck.cards) {
        EXPECT_TRUE(card.answer.image.sameBuffer(first));
        EXPECT_EQ(card.answer.mime, "image/png");
    }
    EXPECT_TRUE(deck.cards[0].question.audio.sameBuffer(audio));
    EXPECT_EQ(deck.cards[0].question.audioType, "audio/wav");
}

TEST(ImageOptimizer, ConcurrentRequestsShareOnePendingResult) {
    const QByteArray big = encoded(gradient(3000, 2000), "PNG");
    const SharedBytes a(big);
    const SharedBytes b(QByteArray(big.constData(), big.size()));
    Probe probe;
    ImageOptimizer optimizer(probe.optimize());
    // Asks three times before taking a result, so the later requests may find the first still
    // running. They have to join it instead of starting their own.
    QList<QFuture<OptimizedImage>> futures = {optimizer.image(a), optimizer.image(b), optimizer.image(a)};
    // The blocking form joins the same entry, so it must not raise the count either.
    EXPECT_EQ(optimizer.imageNow(b).bytes.bytes(), futures[0].result().bytes.bytes());
    for (auto& f : futures) EXPECT_TRUE(f.result().bytes.sameBuffer(futures[0].result().bytes));
    EXPECT_EQ(*probe.calls, 1);
}

TEST(ImageOptimizer, FailureIsRememberedAndStopsTheDocument) {
    const SharedBytes good(encoded(gradient(3000, 2000), "PNG"));
    const SharedBytes bad(QByteArray("ovo nije slika nego tekst"));
    SkribDocument deck = deckWithPictures({good, SharedBytes(bad.bytes() + QByteArray()), good});
    // Gives the third card a picture of its own. With `good` it could be served from the first
    // result, and the count would not show whether it had been reached.
    deck.cards[2].answer.image = SharedBytes(encoded(gradient(2500, 2000), "PNG"));
    deck.thumbnail = good;
    // Deliberately not the type of the bytes, so that "image/png" afterwards must have come from
    // the optimiser's result.
    deck.thumbnailMime = "image/webp";
    const SharedBytes third = deck.cards[2].answer.image;

    Probe probe;
    ImageOptimizer optimizer(probe.optimize());
    QString message;
    try {
        optimizer.documentNow(deck);
    } catch (const FormatError& e) {
        message = e.message();
    }
    EXPECT_EQ(message, kNotSupported);
    // The cover and the first card were done before the failure; the third card was not reached.
    EXPECT_FALSE(deck.thumbnail.sameBuffer(good));
    EXPECT_EQ(deck.thumbnailMime, "image/png");
    EXPECT_TRUE(deck.cards[0].answer.image.sameBuffer(deck.thumbnail));
    EXPECT_TRUE(deck.cards[2].answer.image.sameBuffer(third));
    // One call for `good`, shared by the cover and the first card, and one for `bad`. A third
    // would mean that the run went on after the failure.
    EXPECT_EQ(*probe.calls, 2);

    // The same bytes in another buffer fail again without a new attempt.
    EXPECT_THROW(optimizer.imageNow(SharedBytes(bad.bytes() + QByteArray())), FormatError);
    EXPECT_EQ(*probe.calls, 2);
}

TEST(ImageOptimizer, AsyncDocumentGivesTheUpdatedDeck) {
    const SharedBytes big(encoded(gradient(3000, 2000), "PNG"));
    SkribDocument deck = deckWithPictures({big});
    // The same picture on both sides of one card, so the finished card must hold one shared result
    // in both places.
    deck.cards[0].question.image = big;
    ImageOptimizer optimizer;
    QFuture<SkribDocument> future = optimizer.document(deck);
    // result() waits for the run to end and would rethrow its failure, so an error shows up here.
    const SkribDocument done = future.result();
    EXPECT_TRUE(done.cards[0].question.image.sameBuffer(done.cards[0].answer.image));
    EXPECT_FALSE(done.cards[0].answer.image.sameBuffer(big));
    EXPECT_EQ(done.cards[0].question.mime, "image/png");
    EXPECT_TRUE(deck.cards[0].answer.image.sameBuffer(big));  // the caller's copy is untouched
}

}  // namespace
