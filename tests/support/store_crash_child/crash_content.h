#pragma once

// Content that the crash child writes and the crash test checks. Every value carries its version
// in every part (title, times, card ids and texts, picture bytes), so a file that mixed two
// writes would not read back as any single version.

#include "domain/ai_cards_project.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace crash {

inline constexpr int kDecks = 3;
inline constexpr int kCards = 12;
// The deck that is deleted and saved again in turns: deleted in the versions this says.
inline constexpr int kDeletedDeck = 2;
inline bool deletesAt(qint64 version) { return version % 3 == 2; }

inline QString deckId(int deck) { return QStringLiteral("deck-%1").arg(deck); }

// A picture of half a MiB for the first deck, so that its writes take a while.
inline QByteArray picture(qint64 version) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(512 * 1024);
    quint32 x = 2463534242u ^ static_cast<quint32>(version) * 2654435761u;
    char* out = bytes.data();
    for (qsizetype i = 8; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

inline QString cardId(qint64 version, int card) { return QStringLiteral("c%1-%2").arg(version).arg(card); }

inline SkribDocument deck(int deck, qint64 version) {
    SkribDocument d;
    d.id = deckId(deck);
    d.title = QStringLiteral("Skup %1 v%2").arg(deck).arg(version);
    d.description = QStringLiteral("v%1").arg(version);
    d.createdAt = UtcTime::fromMillis(1'600'000'000'000);
    d.updatedAt = UtcTime::fromMillis(1'700'000'000'000 + version);
    for (int k = 0; k < kCards; ++k) {
        SkribCard card;
        card.id = cardId(version, k);
        card.question.text = QStringLiteral("Pitanje %1 verzije %2").arg(k).arg(version);
        card.answer.text = QStringLiteral("Odgovor %1 verzije %2").arg(k).arg(version);
        if (deck == 0 && k == 0) {
            card.question.image = SharedBytes(picture(version));
            card.question.mime = QStringLiteral("image/png");
        }
        d.cards.append(card);
    }
    return d;
}

// The version a deck was written with, or none when its parts disagree.
inline std::optional<qint64> deckVersion(const SkribDocument& d, int index) {
    bool ok = false;
    const qint64 version = d.description.mid(1).toLongLong(&ok);
    if (!ok || d.description != QStringLiteral("v%1").arg(version)) return std::nullopt;
    const SkribDocument expected = deck(index, version);
    if (d.id != expected.id || d.title != expected.title || d.updatedAt != expected.updatedAt ||
        d.createdAt != expected.createdAt || d.cards.size() != expected.cards.size())
        return std::nullopt;
    for (int k = 0; k < d.cards.size(); ++k) {
        const SkribCard& a = d.cards[k];
        const SkribCard& b = expected.cards[k];
        if (a.id != b.id || a.question.text != b.question.text || a.answer.text != b.answer.text ||
            !(a.question.image == b.question.image))
            return std::nullopt;
    }
    return version;
}

inline LibraryOrganization organization(qint64 version, const QStringList& filedDecks) {
    LibraryOrganization o;
    LibraryCategory::Fields fields;
    fields.id = QStringLiteral("area");
    fields.createdAt = UtcTime::fromMillis(1'600'000'000'000);
    fields.updatedAt = UtcTime::fromMillis(1'700'000'000'000 + version);
    o.categories.append(LibraryCategory(QStringLiteral("v%1").arg(version), 0, fields));
    for (const QString& id : filedDecks) o.documentCategories.set(id, QStringLiteral("area"));
    return o;
}

inline std::optional<qint64> organizationVersion(const LibraryOrganization& o) {
    if (o.categories.size() != 1) return std::nullopt;
    const LibraryCategory& area = o.categories.first();
    bool ok = false;
    const qint64 version = area.name().mid(1).toLongLong(&ok);
    if (!ok || area.id() != QStringLiteral("area") || area.updatedAt() != UtcTime::fromMillis(1'700'000'000'000 + version))
        return std::nullopt;
    return version;
}

inline AiCardsProject draft(qint64 version) {
    AiCardsProject p;
    p.title = QStringLiteral("Nacrt v%1").arg(version);
    AiSourcePage page;
    page.id = QStringLiteral("page");
    page.label = QStringLiteral("Stranica");
    page.text = QStringLiteral("Tekst verzije %1. ").arg(version).repeated(2000);
    p.sources.append(page);
    return p;
}

inline std::optional<qint64> draftVersion(const AiCardsProject& p) {
    bool ok = false;
    const qint64 version = p.title.mid(7).toLongLong(&ok);
    if (!ok || p.sources.size() != 1 || p.sources[0].text != draft(version).sources[0].text) return std::nullopt;
    return version;
}

}  // namespace crash
