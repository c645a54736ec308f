// The revision hashes exactly the bytes of the compact legacy text, whatever the strings hold.
#include "domain/json_read.h"
#include "domain/legacy_json_stream.h"
#include "domain/sha256.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(DeckRevisionText, SameBytesAsTheCompactText) {
    const QString awkward = QStringLiteral("\"navodnici\" \\ kosa crta \b\f\n\r\t \x01\x1f\x7f čćžšđ €") +
                            QString::fromUtf16(u"\U0001F600") + QChar(0xD800) + QStringLiteral("kraj");
    const struct {
        const char* what;
        std::function<void(SkribDocument&)> change;
    } cases[] = {
        {"plain", [](SkribDocument&) {}},
        {"awkward title and text",
         [&](SkribDocument& d) {
             d.title = awkward;
             d.cards[0].answer.text = awkward;
         }},
        {"every metadata field",
         [&](SkribDocument& d) {
             d.description = awkward;
             d.category = "k";
             d.author = awkward;
             d.language = "de";
         }},
        {"bold ranges and font sizes",
         [](SkribDocument& d) {
             d.cards[1].question.boldRanges = {{0, 1}, {2, 3}};
             d.cards[1].answer.fontSize = 12.5;
             d.cards[0].question.fontSize = 0.1 + 0.2;
         }},
        {"no cards", [](SkribDocument& d) { d.cards.clear(); }},
        {"microsecond times", [](SkribDocument& d) { d.updatedAt = UtcTime::fromMicros(d.updatedAt.micros() + 7); }},
    };
    for (const auto& c : cases) {
        SkribDocument d = samples::deck(2);
        c.change(d);
        EXPECT_EQ(skribDocumentRevision(d), sha256Hex(QByteArray::fromStdString(d.toJson(false).dump()))) << c.what;
        // With media, the text holds them in Base64, of lengths around each slice boundary.
        for (const qsizetype size :
             {qsizetype(24), qsizetype(3 * 16 * 1024 - 1), qsizetype(3 * 16 * 1024 + 2), qsizetype(200'001)}) {
            SkribDocument m = d;
            m.thumbnail = SharedBytes(samples::png(size, 3));
            m.thumbnailMime = "image/png";
            EXPECT_EQ(skribDocumentRevision(m), sha256Hex(m.encodeLegacy())) << c.what << " " << size;
        }
    }
}

// With media on every kind of side and as cover, the revision is the hash of the deck's JSON
// value written whole, with Base64 made by Qt: the streamed text leaves out or changes nothing.
TEST(DeckRevisionText, MediaAsTheWholeTextHoldsThem) {
    const qsizetype sizes[] = {1, 2, 3, 4, 47, 48, 49, 3 * 16 * 1024 + 1, 65'536, 200'003};
    SkribDocument d = samples::deck(4);
    int seed = 0;
    for (const qsizetype size : sizes) {
        SkribCard& card = d.cards[seed % 4];
        CardSide& side = seed % 2 ? card.answer : card.question;
        if (seed % 3 == 0) {
            side.audio = SharedBytes(samples::mp3(std::max<qsizetype>(size, 4), seed));
            side.audioType = QStringLiteral("audio/mpeg");
        } else {
            side.image = SharedBytes(samples::png(std::max<qsizetype>(size, 8), seed));
            side.mime = QStringLiteral("image/png");
        }
        ++seed;
        EXPECT_EQ(skribDocumentRevision(d), sha256Hex(compactJson(d.toJson(true)))) << "up to size " << size;
    }
    d.thumbnail = SharedBytes(samples::jpeg(70'001, 1));
    d.thumbnailMime = QStringLiteral("image/jpeg");
    EXPECT_EQ(skribDocumentRevision(d), sha256Hex(compactJson(d.toJson(true)))) << "with a cover";
    // The same media with hashes never computed give the same revision.
    SkribDocument fresh = d;
    fresh.thumbnail = SharedBytes(QByteArray(d.thumbnail.constData(), d.thumbnail.size()));
    EXPECT_EQ(skribDocumentRevision(fresh), skribDocumentRevision(d));
}

// The length counted without writing, and the text written, agree with the compact dump for
// strings that end or begin in half a pair, hold whole pairs, or need escapes.
TEST(DeckRevisionText, CountedLengthAndTextAtSurrogateEdges) {
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const QString texts[] = {
        QStringLiteral("kraj") + QChar(0xD800),
        QChar(0xDC00) + QStringLiteral("početak"),
        pair + pair + QChar(0xD83D),
        QChar(0xDE00) + pair,
        QStringLiteral("\x01\"\\ž"),
    };
    for (const QString& text : texts) {
        SkribDocument d = samples::deck(1);
        d.title = text;
        d.cards[0].question.text = text;
        const std::string dump = d.toJson(false).dump();
        EXPECT_EQ(legacyJsonLength(d, false), qint64(dump.size())) << text.size();
        EXPECT_EQ(legacyJsonText(d, false), dump) << text.size();
        EXPECT_EQ(skribDocumentRevision(d), sha256Hex(QByteArray::fromStdString(dump))) << text.size();
    }
}

// Every unit the text treats apart from plain ASCII, at each place in and around the blocks that
// plain runs are narrowed in, is written as the dump writes it.
TEST(DeckRevisionText, EveryKindOfUnitAtEveryPlaceInARun) {
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const QString units[] = {
        QStringLiteral("\""),   QStringLiteral("\\"),
        QStringLiteral("\n"),   QStringLiteral("\x01"),
        QStringLiteral("\x1f"), QStringLiteral("\x7f"),
        QString(QChar(0x80)),   QString(QChar(0xFF)),
        QString(QChar(0x100)),  QStringLiteral("ž"),
        QStringLiteral("€"),    QString(QChar(0x8000)),
        QString(QChar(0xFFFF)), pair,
        QString(QChar(0xD800)), QString(QChar(0xDFFF)),
    };
    const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789 ABC");
    for (const QString& unit : units) {
        for (qsizetype at = 0; at <= 34; ++at) {
            SkribDocument d = samples::deck(1);
            d.cards[0].question.text = plain.left(at) + unit + plain.mid(at);
            d.cards[0].answer.text = plain.left(at) + unit;
            const std::string dump = d.toJson(false).dump();
            EXPECT_EQ(legacyJsonText(d, false), dump) << at << " " << unit.toStdString();
            EXPECT_EQ(legacyJsonLength(d, false), qint64(dump.size())) << at;
            EXPECT_EQ(skribDocumentRevision(d), sha256Hex(QByteArray::fromStdString(dump))) << at;
        }
    }
}

}  // namespace
