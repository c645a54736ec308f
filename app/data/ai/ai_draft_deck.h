#pragma once

#include "domain/ai_cards_project.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QList>
#include <QString>

// What the AI page derives from its project without any screen: the drafts that become cards,
// the line that sums up the sources, and the deck made of the ready drafts.
namespace ai_draft {

// Approved, with a question and an answer that are not blank.
bool isReady(const AiCardDraft& draft);
qsizetype approvedCount(const AiCardsProject& project);
qsizetype readyCount(const AiCardsProject& project);

// A source whose label names a slide of a presentation ("… .pptx · slajd 3").
bool isSlideLabel(const QString& label);
// "Prepoznato stranica: 3 · Učitano slajdova: 2 · Dodanih tekstova: 1", zero parts left out.
QString sourceSummary(const AiCardsProject& project);
// Every source text in project order, an empty line between two.
QString allSourceText(const AiCardsProject& project);

// The new deck of the ready drafts, in list order, before its pictures are shrunk: the cover is
// the first picture of a ready draft, with that same picture's type. FormatError
// "Odobri barem jednu dovršenu karticu." when no draft is ready.
SkribDocument deckOf(const AiCardsProject& project, const UtcTime& now);

}  // namespace ai_draft
