#pragma once

#include "domain/ai_source_page.h"
#include "domain/ids.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"

#include <QString>

#include <optional>

// One card proposed for an AI draft, with its review state.
struct AiCardDraft {
    QString id = newId();
    QString question = {};
    QString answer = {};
    QString sourceLabel = {};
    SharedBytes image = {};  // the draft's own picture; wins over imageChoice
    std::optional<QString> mime = std::nullopt;
    bool approved = true;
    std::optional<QString> sourceId = std::nullopt;
    // -1 no picture, 0 the source page's picture, 1 to 3 that candidate; anything else names nothing.
    qint64 imageChoice = -1;
    std::optional<QString> evidence = std::nullopt;
    std::optional<QString> importance = std::nullopt;  // "core", "important" or "detail"

    struct Picture {
        SharedBytes bytes;
        std::optional<QString> mime;
    };
    // The picture that the card will carry, taken with the draft's source page (or none).
    std::optional<Picture> resolvedImage(const AiSourcePage* sourcePage) const;
    std::optional<QString> resolvedImageMime(const AiSourcePage* sourcePage) const;
    // A new library card: trimmed texts, the picture on the question side.
    SkribCard toCard(const AiSourcePage* sourcePage) const;

    Json toJson() const;
    // FormatError "Neispravna slika nacrta." or "Neispravan identifikator."; other malformed values
    // raise std::invalid_argument.
    static AiCardDraft fromJson(const Json& json);

    bool operator==(const AiCardDraft&) const = default;
};
