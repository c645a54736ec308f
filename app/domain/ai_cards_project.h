#pragma once

#include "domain/ai_card_draft.h"
#include "domain/ai_source_page.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The AI page's one piece of work in progress. The page changes it in place; the store saves it as
// the draft file "skribbet-ai-draft" version 1.
struct AiCardsProject {
    QString title = QStringLiteral("Novi skup iz knjige");
    std::optional<QString> categoryId = std::nullopt;  // none: the deck will be unfiled
    std::optional<qint64> targetCardCount = std::nullopt;
    QString generationMode = QStringLiteral("connected");  // "manual", "connected", "gemini_manual", "gemini_connected"
    QString coverage = QStringLiteral("standard");         // "basic", "standard", "detailed"
    QList<AiSourcePage> sources = {};
    QList<AiCardDraft> drafts = {};
    UtcTime updatedAt = UtcTime::now();

    bool usesGemini() const { return generationMode.startsWith(QStringLiteral("gemini_")); }

    // The draft's source page: by its source id, else by its source label; none when neither matches.
    // Points into `sources`, so it is valid until the list changes.
    const AiSourcePage* sourcePageOf(const AiCardDraft& draft) const;

    // FormatError with the first failing rule's sentence.
    void validate() const;
    Json toJson() const;
    // Validated compact UTF-8 JSON of the draft file.
    QByteArray encode() const;
    // A validated project; "Nepodržan nacrt izrade kartica." for another format or version, the rules'
    // own sentences, and "Nacrt izrade kartica je oštećen." for every other failure.
    static AiCardsProject decode(const QByteArray& utf8);

    bool operator==(const AiCardsProject&) const = default;
};
