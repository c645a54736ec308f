#pragma once

#include "domain/bold_range.h"
#include "domain/ids.h"
#include "domain/shared_bytes.h"
#include "domain/utc_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

class SkribArchiveData;

// One side of a card. Media travel with their type; a side may also carry a single medium
// between the pickers, the crop, recording and trim dialogs and the editor.
struct CardSide {
    QString text;
    std::optional<double> fontSize;
    BoldRanges boldRanges;
    SharedBytes image;
    std::optional<QString> mime;
    SharedBytes audio;
    std::optional<QString> audioType;

    Json toJson(bool includeMedia = true) const;
    // `media` is null for the legacy form (Base64 media), the archive for version 4.
    static CardSide fromJson(const Json& json, SkribArchiveData* media);

    // Equal content; media compare by identity first, then by bytes.
    bool operator==(const CardSide&) const = default;
};

struct SkribCard {
    QString id = newId();
    CardSide question;
    CardSide answer;

    Json toJson(bool includeMedia = true) const;
    static SkribCard fromJson(const Json& json, SkribArchiveData* media);

    bool operator==(const SkribCard&) const = default;
};

// A deck. Mutable: the editor changes it in place; code that must not see such changes works on a copy().
struct SkribDocument {
    QString id = newId();
    QString title;
    QString description;
    QString category;
    QString author;
    QString language = QStringLiteral("hr");
    SharedBytes thumbnail;
    std::optional<QString> thumbnailMime;
    UtcTime createdAt = UtcTime::now();
    UtcTime updatedAt = UtcTime::now();
    QList<SkribCard> cards;

    // Raises FormatError with the first failing rule's sentence.
    void validate(bool requireContent = true) const;
    SkribDocument copy() const;
    SkribDocument copyAsNew() const;
    // The title of a copy shown beside its original: trimmed, cut to 190 characters on a
    // character boundary, and marked " (kopija)".
    static QString copyTitle(const QString& title);

    // The version-4 document file.
    QByteArray encode() const;
    Json toJson(bool includeMedia = true) const;
    QByteArray encodeLegacy() const;
    static SkribDocument decode(const QByteArray& bytes, bool requireContent = true);

    // Equal content, so equal revisions.
    bool operator==(const SkribDocument&) const = default;
};

// The version-4 document file of a deck, or a FormatError.
QByteArray encodeSkribArchive(const SkribDocument& document);
// Lowercase hex SHA-256 of the deck's plain-JSON encoding (of its manifest above 32 MiB).
QString skribDocumentRevision(const SkribDocument& document);
// The expanded size in bytes of a document file.
qint64 expandedSkribFileSize(const QByteArray& bytes);

inline constexpr qint64 kMiB = 1024 * 1024;
inline constexpr qint64 kMaxDocumentBytes = 32 * kMiB;
inline constexpr qint64 kMaxImageBytes = 5 * kMiB;
inline constexpr qint64 kMaxAudioBytes = 10 * kMiB;
inline constexpr qsizetype kMaxCards = 2000;
inline constexpr qsizetype kMaxSideText = 20000;
