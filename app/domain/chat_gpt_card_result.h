#pragma once

#include "domain/ai_card_draft.h"

#include <QList>
#include <QString>
#include <QStringList>

// A model's reply that passed the card check: its title, the accepted cards as drafts in reply
// order (at least one) and the reasons for the refused ones.
struct ChatGptCardResult {
    QString title;
    QList<AiCardDraft> drafts;
    QStringList rejected;
};
