#pragma once

#include "domain/ai_source_page.h"
#include "domain/chat_gpt_card_result.h"

#include <QList>
#include <QString>

// One card generation request: the project's source texts, the coverage level and the largest
// number of cards. It gives the instruction text, the prompt of the manual transfer, a request id
// that ties a reply to exactly these sources and settings, and the strict check of a reply.
class ChatGptCardRequest {
public:
    static constexpr qsizetype kMaxSourceText = 120'000;
    static constexpr qsizetype kMaxReply = 1'000'000;

    // Copies the sources' id, label and text only. FormatError when no request can be made:
    // settings out of range, no source text, or more than 120,000 characters of it.
    ChatGptCardRequest(const QList<AiSourcePage>& sources, const QString& coverage, qint64 maximum);

    const QList<AiSourcePage>& sources() const { return sources_; }
    const QString& coverage() const { return coverage_; }
    qint64 maximum() const { return maximum_; }

    // One map per source: "sourceId", "label", "text".
    Json sourceData() const;
    // The same as compact JSON text.
    const QString& sourceDataJson() const { return sourceDataJson_; }
    // SHA-256 of the compact JSON of sources, coverage and maximum, as 64 lowercase hex digits.
    const QString& requestId() const { return requestId_; }
    // What the model is told to do and how to answer.
    QString instructions() const;
    // The instruction text followed by the sources, for the manual transfer.
    QString prompt() const;

    // The checked reply; FormatError with the sentence to show when nothing can be taken from it.
    ChatGptCardResult parse(const QString& reply) const;

    // The form in which quotations and questions are compared: invisible characters dropped,
    // typographic quotation marks and dashes made plain, white space runs made one space, trimmed.
    static QString normalizeEvidence(const QString& text);
    // The trimmed string under `key`: it must be a string, not blank, at most `limit` long
    // before trimming; else FormatError "Nedostaje ili nije valjano polje "key".".
    static QString field(const Json& map, const char* key, qsizetype limit);

private:
    QList<AiSourcePage> sources_;
    QString coverage_;
    qint64 maximum_ = 0;
    QString sourceDataJson_;
    QString requestId_;
};
