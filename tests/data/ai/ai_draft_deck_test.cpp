/*
 * Checks how a project of sources and card drafts becomes a deck: the line that sums up the
 * sources, the test for a ready draft, the order of the cards and the choice of the cover. The
 * tests fill a project or a draft by hand, call ai_draft and compare the text or the document that
 * comes back. A deck needs at least one ready draft; without one the call throws a FormatError,
 * whose text failure() hands back for comparison.
 */
#include "data/ai/ai_draft_deck.h"

#include "domain/format_error.h"
#include "support/document_samples.h"

#include <gtest/gtest.h>

namespace {

AiCardDraft draft(const QString& question, const QString& answer, bool approved = true) {
    AiCardDraft d;
    d.question = question;
    d.answer = answer;
    d.approved = approved;
    return d;
}

// Only FormatError is caught; an exception of another type leaves this function and fails the test
// by itself.
std::string failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(AiDraftSummary, CountsPagesSlidesAndTextsLeavingOutZeroParts) {
    AiCardsProject project;
    project.sources = {AiSourcePage{.label = "Ručni tekst", .text = "a"}};
    EXPECT_EQ(ai_draft::sourceSummary(project), "Dodanih tekstova: 1");

    AiSourcePage page{.label = "foto", .text = "p"};
    page.image = SharedBytes(samples::png());
    AiSourcePage cropOnly{.label = "foto 2", .text = "q"};
    cropOnly.imageCandidates = {SharedBytes(samples::png())};
    project.sources = {page, cropOnly, AiSourcePage{.label = "Stanica.PPTX · slajd 1", .text = "s"},
                       AiSourcePage{.label = "Stanica.pptx · slajd 12", .text = "t"},
                       AiSourcePage{.label = "Stanica.pptx · slajd 3 kraj", .text = "u"},
                       AiSourcePage{.label = "Stanica.pptx · slajd 4\n", .text = "v"},
                       AiSourcePage{.label = "Bilješke.docx · tekst 1", .text = "w"}, page};
    // Pages are the three entries with an image or a crop, the repeated page counted again. Slides
    // are the labels ending in a slide number, with .pptx in either case. A trailing word or line
    // break makes the entry a text, so slides 3 and 4 and the .docx give three.
    EXPECT_EQ(ai_draft::sourceSummary(project), "Prepoznato stranica: 3 · Učitano slajdova: 2 · Dodanih tekstova: 3");
    project.sources.clear();
    EXPECT_EQ(ai_draft::sourceSummary(project), "");
}

TEST(AiDraftReadiness, NeedsApprovalAndBothTexts) {
    EXPECT_TRUE(ai_draft::isReady(draft("Što?", "To.")));
    EXPECT_FALSE(ai_draft::isReady(draft("Što?", "To.", false)));
    EXPECT_FALSE(ai_draft::isReady(draft("Što?", " \n\u00a0")));
    // QString::trimmed() does not remove U+FEFF, so a check built on it alone would take this
    // question for text.
    EXPECT_FALSE(ai_draft::isReady(draft("\ufeff", "To.")));
}

TEST(AiDraftDeck, ReadyDraftsInOrderWithTheSourceCountInTheDescription) {
    AiCardsProject project;
    project.title = "  Stanica  ";
    for (int i = 0; i < 40; ++i) project.sources.append(AiSourcePage{.label = QString("izvor %1").arg(i), .text = "t"});
    // Drafts 4, 9, 14 and 19 are not approved, and draft 0 loses its answer below, so 20 - 4 - 1 =
    // 15 cards remain, from number 1 to number 18.
    for (int i = 0; i < 20; ++i) project.drafts.append(draft(QString(" Pitanje %1? ").arg(i), "Odgovor", i % 5 != 4));
    project.drafts[0].answer = "   ";  // approved but not ready
    const SkribDocument deck = ai_draft::deckOf(project, samples::time("2025-05-01T10:00:00Z"));
    EXPECT_EQ(deck.title, "Stanica");
    EXPECT_EQ(deck.description, "Izrađeno iz 40 izvora uz pomoć umjetne inteligencije.");
    EXPECT_EQ(deck.language, "hr");
    EXPECT_EQ(deck.category, "");
    EXPECT_EQ(deck.createdAt, samples::time("2025-05-01T10:00:00Z"));
    ASSERT_EQ(deck.cards.size(), 15);
    EXPECT_EQ(deck.cards[0].question.text, "Pitanje 1?");
    EXPECT_EQ(deck.cards[14].question.text, "Pitanje 18?");
    EXPECT_NE(deck.cards[0].id, deck.cards[1].id);
    EXPECT_TRUE(deck.thumbnail.isNull()) << "no picture, no cover";
    EXPECT_FALSE(deck.thumbnailMime);

    for (AiCardDraft& d : project.drafts) d.approved = false;
    EXPECT_EQ(failure([&] { ai_draft::deckOf(project, UtcTime::now()); }), "Odobri barem jednu dovršenu karticu.");
}

TEST(AiDraftDeck, TheCoverAndItsTypeComeFromOnePicture) {
    AiSourcePage page{.label = "stranica", .text = "t"};
    page.image = SharedBytes(samples::png(64, 1));
    page.imageMime = "image/png";
    AiCardsProject project;
    project.sources = {page};

    AiCardDraft withoutPicture = draft("Prvo?", "Da.");
    AiCardDraft notReady = draft("Drugo?", "Da.", false);
    notReady.image = SharedBytes(samples::webp());
    notReady.mime = "image/webp";
    // A picture of its own whose type is not known: the cover must not borrow another's type.
    AiCardDraft ownUntyped = draft("Treće?", "Da.");
    ownUntyped.image = SharedBytes(samples::jpeg(64, 2));
    AiCardDraft pagePicture = draft("Četvrto?", "Da.");
    // It has no image of its own: the label names the page and choice 0 takes that page's picture.
    pagePicture.sourceLabel = "stranica";
    pagePicture.imageChoice = 0;
    project.drafts = {withoutPicture, notReady, ownUntyped, pagePicture};

    SkribDocument deck = ai_draft::deckOf(project, UtcTime::now());
    EXPECT_TRUE(deck.thumbnail.sameBuffer(ownUntyped.image));
    EXPECT_FALSE(deck.thumbnailMime) << "its own type, none, not the next picture's \"image/png\"";

    // Without the untyped picture, index 2 is pagePicture. The draft that is not ready still
    // counts for nothing, so pagePicture becomes the second card and gives the cover.
    project.drafts.removeAt(2);
    deck = ai_draft::deckOf(project, UtcTime::now());
    EXPECT_TRUE(deck.thumbnail.sameBuffer(page.image)) << "the first ready draft with a picture";
    EXPECT_EQ(deck.thumbnailMime, "image/png");
    EXPECT_EQ(deck.cards[1].question.mime, "image/png");
    EXPECT_TRUE(deck.cards[0].question.image.isNull());
}

}  // namespace
