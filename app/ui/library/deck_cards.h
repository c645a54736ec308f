#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QString>

#include <functional>

class QFrame;
class QWidget;

// What a deck card's buttons do with its deck.
struct DeckCardActions {
    std::function<void(const SkribDocument&)> preview;
    std::function<void(const SkribDocument&)> study;
    std::function<void(const SkribDocument&)> edit;
    std::function<void(const SkribDocument&)> copy;
};

// The labels a details card shows beside its deck.
struct DeckDetails {
    QString size;
    QString created;
    QString categoryPath;
};

// The three looks of a deck in the deck browser. Each card is named "deck-card-" and the deck id;
// its buttons "deck-preview", "deck-study", "deck-edit" and "deck-copy". `session` is the deck's
// saved study session, or null.
namespace deck_cards {

inline const QString copyTooltip = QStringLiteral("Izradi kopiju skupa");
inline const QString previewText = QStringLiteral("Pregled pitanja i odgovora");

// The learned line under a studied deck's bar: learned, " / ", total, " naučeno".
QString learnedText(const StudySession& session);
// learned / total in 0..1, full for a session without cards.
double learnedFraction(const StudySession& session);

QFrame* standard(const SkribDocument& deck, const StudySession* session, const DeckCardActions& actions,
                 QWidget* parent = nullptr);
QFrame* compact(const SkribDocument& deck, const DeckCardActions& actions, QWidget* parent = nullptr);
// Narrow below deck_grid::narrowDetailsWidth of its own width: the buttons then take a row of their own.
QFrame* details(const SkribDocument& deck, const DeckDetails& labels, const DeckCardActions& actions, double width,
                QWidget* parent = nullptr);

}  // namespace deck_cards
