/*
 * Turns the AI page's project into counts, a summary line, joined source text and finally a deck,
 * keeping no state between calls. One test, isReady, decides both what readyCount reports and
 * which drafts deckOf turns into cards, so the count and the deck agree. deckOf looks up the
 * source page of each ready draft, because both the cover picture and the card are built from the
 * draft together with that page.
 */
#include "data/ai/ai_draft_deck.h"

#include "domain/format_error.h"
#include "domain/text.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace ai_draft {

bool isReady(const AiCardDraft& draft) {
    return draft.approved && !text::trim(draft.question).isEmpty() && !text::trim(draft.answer).isEmpty();
}

qsizetype approvedCount(const AiCardsProject& project) {
    return std::count_if(project.drafts.begin(), project.drafts.end(), [](const AiCardDraft& d) { return d.approved; });
}

// Never above approvedCount, since isReady also asks for approval: of 5 drafts with 3 approved,
// one of them without an answer, approvedCount gives 3 and this gives 2.
qsizetype readyCount(const AiCardsProject& project) {
    return std::count_if(project.drafts.begin(), project.drafts.end(), &isReady);
}

bool isSlideLabel(const QString& label) {
    // \z rather than $: "$" would also match before a final line break.
    static const QRegularExpression slide(QStringLiteral("\\.pptx · slajd [0-9]+\\z"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The pattern is tied to the end only, so text may stand before it: "Uvod.PPTX · slajd 12"
    // matches, "Uvod.pptx · slajd 12a" does not.
    return slide.match(label).hasMatch();
}

QString sourceSummary(const AiCardsProject& project) {
    qsizetype pages = 0;
    qsizetype slides = 0;
    for (const AiSourcePage& source : project.sources) {
        // A picture outranks the label, so a source with both counts as a page only. No source is
        // counted twice, which the subtraction below relies on.
        if (!source.image.isNull() || !source.imageCandidates.isEmpty()) ++pages;
        else if (isSlideLabel(source.label)) ++slides;
    }
    const qsizetype texts = project.sources.size() - pages - slides;
    QStringList parts;
    if (pages > 0) parts << QStringLiteral("Prepoznato stranica: ") + QString::number(pages);
    if (slides > 0) parts << QStringLiteral("Učitano slajdova: ") + QString::number(slides);
    if (texts > 0) parts << QStringLiteral("Dodanih tekstova: ") + QString::number(texts);
    return parts.join(QStringLiteral(" · "));
}

QString allSourceText(const AiCardsProject& project) {
    QStringList texts;
    texts.reserve(project.sources.size());
    for (const AiSourcePage& source : project.sources) texts << source.text;
    return texts.join(QStringLiteral("\n\n"));
}

SkribDocument deckOf(const AiCardsProject& project, const UtcTime& now) {
    SkribDocument deck;
    deck.createdAt = now;
    deck.updatedAt = now;
    deck.title = text::trim(project.title);
    // Counts the project's sources in full, including those that gave no ready draft.
    deck.description = QStringLiteral("Izrađeno iz ") + QString::number(project.sources.size()) +
                       QStringLiteral(" izvora uz pomoć umjetne inteligencije.");
    deck.language = QStringLiteral("hr");
    bool hasCover = false;
    for (const AiCardDraft& draft : project.drafts) {
        if (!isReady(draft)) continue;
        const AiSourcePage* source = project.sourcePageOf(draft);
        if (!hasCover) {
            // Picture and type from the same draft: a type taken from another picture would not
            // describe the cover's bytes.
            if (const auto picture = draft.resolvedImage(source)) {
                deck.thumbnail = picture->bytes;
                deck.thumbnailMime = picture->mime;
                hasCover = true;
            }
        }
        deck.cards.append(draft.toCard(source));
    }
    if (deck.cards.isEmpty()) throw FormatError(QStringLiteral("Odobri barem jednu dovršenu karticu."));
    return deck;
}

}  // namespace ai_draft
