/*
 * Builds a fixed category tree and decks whose texts and media follow from a seed, so equal
 * arguments describe equal content. library files the decks from deck into the tree by setting
 * their category in the organization, apart from the documents themselves. content reduces a deck
 * to bytes that can be compared after its ids have changed.
 */
#include "support/pack_samples.h"

#include "domain/format_error.h"
#include "domain/json_read.h"
#include "support/document_samples.h"

namespace pack_samples {

namespace {

// Without a parent the category is an area at the top. The mime type is used only together with a
// cover; with empty cover bytes both fields stay unset.
LibraryCategory category(const QString& id, const QString& name, qint64 order, std::optional<QString> parent,
                         const QByteArray& cover = {}, const QString& mime = {}) {
    LibraryCategory::Fields fields;
    fields.id = id;
    fields.parentId = std::move(parent);
    fields.createdAt = samples::time("2025-01-10T10:00:00Z");
    fields.updatedAt = samples::time("2025-01-11T10:00:00Z");
    if (!cover.isEmpty()) {
        fields.thumbnail = SharedBytes(cover);
        fields.thumbnailMime = mime;
    }
    return LibraryCategory(name, order, std::move(fields));
}

}  // namespace

SkribDocument deck(const QString& id, const QString& title, int seed) {
    SkribDocument d;
    d.id = id;
    d.title = title;
    d.description = QStringLiteral("Opis %1").arg(seed);
    d.category = QStringLiteral("Jezici");
    d.author = QStringLiteral("Ana");
    d.language = QStringLiteral("hr");
    d.thumbnail = SharedBytes(samples::jpeg(64, seed));
    d.thumbnailMime = QStringLiteral("image/jpeg");
    d.createdAt = samples::time("2025-02-01T08:00:00Z");
    d.updatedAt = samples::time("2025-02-02T08:00:00.123456Z");

    SkribCard first = samples::card(id + QStringLiteral("-c1"), QStringLiteral("Pitanje %1").arg(seed),
                                    QStringLiteral("Odgovor"));
    // The range covers the word "Pitanje", which has seven letters.
    first.question.boldRanges = {{0, 7}};
    first.question.fontSize = 18.0;
    first.answer.image = SharedBytes(samples::png(80, seed));
    first.answer.mime = QStringLiteral("image/png");
    // This card's question has no text, only a clip, so it covers the case of a side that is sound
    // alone.
    SkribCard second = samples::card(id + QStringLiteral("-c2"), QString(), QStringLiteral("Zvuk"));
    second.question.audio = SharedBytes(samples::wav(96, seed));
    second.question.audioType = QStringLiteral("audio/wav");
    d.cards = {first, second};
    return d;
}

Library library(int decks) {
    Library lib;
    // The order number counts among siblings: "Engleski" is 0 and "Njemački" 1 within their area,
    // and the two areas are again 0 and 1.
    lib.organization.categories = {
        category(kArea, QStringLiteral("Jezici"), 0, std::nullopt, samples::png(40, 1), QStringLiteral("image/png")),
        category(kEnglish, QStringLiteral("Engleski"), 0, kArea),
        category(kVerbs, QStringLiteral("Glagoli"), 0, kEnglish, samples::webp(40, 2), QStringLiteral("image/webp")),
        category(kGerman, QStringLiteral("Njemački"), 1, kArea),
        category(kHistory, QStringLiteral("Povijest"), 1, std::nullopt),
    };
    const QString targets[] = {kArea, kEnglish, kVerbs, kGerman};
    for (int i = 0; i < decks; ++i) {
        // Padded to three digits, so the first is "deck-001".
        const QString id = QStringLiteral("deck-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        lib.documents.append(deck(id, QStringLiteral("Skup %1").arg(i + 1), i + 1));
        // With five decks, deck-001 and deck-005 both land in the area itself and the other three
        // in one category each.
        lib.organization.documentCategories.set(id, targets[i % 4]);
    }
    // Added whatever the count, so library(0) still holds one deck.
    lib.documents.append(deck(QStringLiteral("deck-povijest"), QStringLiteral("Ratovi"), 1000));
    lib.organization.documentCategories.set(QStringLiteral("deck-povijest"), kHistory);
    return lib;
}

QByteArray content(const SkribDocument& document) {
    Json json = document.toJson(true);
    json.erase("id");
    json.erase("createdAt");
    json.erase("updatedAt");
    // Of a card only the id is dropped; a difference in its other JSON fields still shows.
    for (Json& card : json["cards"]) card.erase("id");
    return compactJson(json);
}


}  // namespace pack_samples
