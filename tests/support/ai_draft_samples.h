#pragma once

#include "domain/ai_cards_project.h"

// A draft card as a reply might give it: an answer made from the question, a quote and a weight.
inline AiCardDraft sampleDraft(const QString& id, const QString& question, bool approved) {
    AiCardDraft d;
    d.id = id;
    d.question = question;
    d.answer = "Odgovor na " + question;
    d.sourceLabel = "Ručni tekst";
    d.approved = approved;
    d.evidence = "izvorni citat";
    d.importance = "core";
    return d;
}

// A saved project of one pasted text and two drafts, the first approved.
inline AiCardsProject sampleProject() {
    AiCardsProject project;
    project.title = "Stanica";
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "Stanica je osnovna jedinica života."}};
    project.drafts = {sampleDraft("d1", "Što je stanica?", true), sampleDraft("d2", "Što je jezgra?", false)};
    return project;
}
