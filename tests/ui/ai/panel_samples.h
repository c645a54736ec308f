/*
 * Builds a project, the request made from it and a reply that answers that request, so that the
 * three agree. project() wraps the sample text as source "s1", requestOf() derives the request,
 * and reply() writes cards that cite that source under the request's id. streamOf() and
 * geminiAnswer() wrap a text the way a service delivers it. The quotations in reply() depend on
 * the wording of kSourceText, so the two must change together.
 */
#pragma once

#include "data/ai/ai_settings.h"
#include "domain/ai_cards_project.h"
#include "domain/chat_gpt_card_request.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A project with one source text and replies to it as an assistant would give them.
namespace panel_samples {

inline const QString kSourceText =
    QStringLiteral("Mitohondrij proizvodi ATP. Jezgra čuva DNK, a ribosomi grade proteine. "
                   "Kloroplasti provode fotosintezu.");
inline const QString kDamaged = QStringLiteral(
    "Odgovor u JSON formatu je oštećen ili nepotpun. Kopiraj cijeli odgovor ili učitaj .json datoteku.");
inline const QString kStale = QStringLiteral("Izvori ili postavke su promijenjeni. Ponovno provjeri odgovor.");
inline const QString kGeneric =
    QStringLiteral("Radnja nije uspjela. Provjeri vezu i pristup datoteci. Postojeći nacrti su sačuvani.");

inline const AiWebAddresses kAddresses{"https://chat.example/", "https://gemini.example/app",
                                       "https://chat.example/settings/usage"};

// A streamed ChatGPT reply of one text.
inline QByteArray streamOf(const QString& text) {
    // Passing the text through a Json string escapes its quotes and line breaks. A reply is itself
    // JSON, so put in raw it would end the delta early.
    return "data: {\"type\":\"response.output_text.delta\",\"delta\":" + QByteArray::fromStdString(Json(text.toStdString()).dump()) +
           "}\n\ndata: {\"type\":\"response.completed\",\"response\":{\"status\":\"completed\"}}\n\n";
}

// A Gemini generateContent answer of one text.
inline Json geminiAnswer(const QString& text) {
    return Json{{"candidates", Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", text.toStdString()}}})}}},
                                                 {"finishReason", "STOP"}}})}};
}

inline AiSourcePage source(const QString& id, const QString& label, const QString& text) {
    AiSourcePage page;
    page.id = id;
    page.label = label;
    page.text = text;
    return page;
}

inline AiCardsProject project(const QString& mode) {
    AiCardsProject p;
    p.generationMode = mode;
    p.sources = {source("s1", "Stanica", kSourceText)};
    return p;
}

inline ChatGptCardRequest requestOf(const AiCardsProject& p) {
    // A project without a target count asks for 80 cards.
    return ChatGptCardRequest(p.sources, p.coverage, p.targetCardCount.value_or(80));
}

// `accepted` good cards, then `refused` cards whose quotation is not in the source.
inline QString reply(const QString& requestId, int accepted, int refused = 0, const QString& title = "Stanica") {
    // Each entry stands word for word in kSourceText. Index i % 4 starts over after four, so a
    // fifth card quotes the first entry again.
    static const char* const evidence[] = {"Mitohondrij proizvodi ATP", "Jezgra čuva DNK", "ribosomi grade proteine",
                                           "Kloroplasti provode fotosintezu"};
    QStringList cards;
    for (int i = 0; i < accepted; ++i)
        cards << QStringLiteral(R"({"question":"Pitanje broj %1 o stanici?","answer":"Odgovor %1.","sourceId":"s1",)"
                                R"("evidence":"%2","importance":"core"})")
                     .arg(i + 1)
                     .arg(QString::fromUtf8(evidence[i % 4]));
    for (int i = 0; i < refused; ++i)
        cards << QStringLiteral(R"({"question":"Izmišljeno pitanje %1?","answer":"Ne.","sourceId":"s1",)"
                                R"("evidence":"ovoga nema u izvoru %1","importance":"core"})")
                     .arg(i + 1);
    // One arg() call fills the three places in a single pass, so a percent sign inside a card is
    // not taken for a place. Nothing is escaped here: the title must not contain quotation marks.
    return QStringLiteral(R"({"format":"skribbets-ai","version":1,"requestId":"%1","title":"%2","cards":[%3]})")
        .arg(requestId, title, cards.join(','));
}

inline QString reply(const AiCardsProject& p, int accepted, int refused = 0) {
    return reply(requestOf(p).requestId(), accepted, refused);
}

}  // namespace panel_samples
