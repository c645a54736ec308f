/*
 * Makes repeatable sample data: media bytes with a real format's signature, and cards, decks and
 * categories with fixed times. The media functions share one filler, which keeps the signature in
 * front and derives the rest from the seed. The larger samples are put together from the smaller
 * ones, so a deck is made of cards and a card of two text sides.
 */
#include "support/document_samples.h"

#include <stdexcept>

namespace samples {

namespace {

// A size below the signature's length cuts the signature, so png(4) gives just its first four
// bytes.
QByteArray withFiller(QByteArray head, qsizetype size, int seed) {
    if (size < head.size()) head.truncate(size);
    QByteArray out(size, Qt::Uninitialized);
    std::copy(head.begin(), head.end(), out.begin());
    // Seed 0 leaves the start value at 2463534242; another seed flips some of its bits and so
    // gives other filler. The unsigned arithmetic wraps, which keeps the bytes the same on each
    // run.
    quint32 x = 2463534242u ^ static_cast<quint32>(seed) * 2654435761u;
    for (qsizetype i = head.size(); i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xFF);
    }
    return out;
}

}  // namespace

QByteArray png(qsizetype size, int seed) { return withFiller(QByteArray("\x89PNG\r\n\x1a\n", 8), size, seed); }
QByteArray jpeg(qsizetype size, int seed) { return withFiller(QByteArray("\xFF\xD8\xFF\xE0", 4), size, seed); }
QByteArray webp(qsizetype size, int seed) {
    // The explicit length keeps the zero bytes; without it the array would end after "RIFF".
    QByteArray head("RIFF\0\0\0\0WEBP", 12);
    return withFiller(head, size, seed);
}
QByteArray wav(qsizetype size, int seed) {
    QByteArray head("RIFF\0\0\0\0WAVE", 12);
    return withFiller(head, size, seed);
}
QByteArray mp3(qsizetype size, int seed) { return withFiller(QByteArray("ID3\x04", 4), size, seed); }
QByteArray m4a(qsizetype size, int seed) {
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \x18 escape.
    QByteArray head("\0\0\0\x18" "ftypM4A ", 12);
    return withFiller(head, size, seed);
}

// A mistyped time throws with its own text instead of giving the test a wrong value.
UtcTime time(const char* iso) {
    const auto t = UtcTime::parseIso(QString::fromLatin1(iso));
    if (!t) throw std::invalid_argument(iso);
    return *t;
}

CardSide textSide(const QString& text) {
    CardSide side;
    side.text = text;
    return side;
}

CardSide imageSide(const QByteArray& bytes, const QString& text) {
    CardSide side;
    side.text = text;
    side.image = SharedBytes(bytes);
    side.mime = QStringLiteral("image/png");
    return side;
}

SkribCard card(const QString& id, const QString& question, const QString& answer) {
    SkribCard c;
    c.id = id;
    c.question = textSide(question);
    c.answer = textSide(answer);
    return c;
}

SkribDocument deck(int cards) {
    SkribDocument d;
    d.id = QStringLiteral("deck-1");
    d.title = QStringLiteral("Glavni gradovi");
    d.createdAt = time("2025-03-01T08:15:00Z");
    d.updatedAt = time("2025-03-02T09:00:00Z");
    for (int i = 0; i < cards; ++i)
        d.cards.append(card(QStringLiteral("c%1").arg(i + 1), QStringLiteral("Pitanje %1").arg(i + 1),
                            QStringLiteral("Odgovor %1").arg(i + 1)));
    return d;
}

LibraryCategory category(const QString& id, const QString& name, const std::optional<QString>& parent,
                         qint64 sortOrder) {
    LibraryCategory::Fields f;
    f.id = id;
    f.parentId = parent;
    f.createdAt = time("2025-01-01T00:00:00Z");
    f.updatedAt = f.createdAt;
    return LibraryCategory(name, sortOrder, f);
}

}  // namespace samples
