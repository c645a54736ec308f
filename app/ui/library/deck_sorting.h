#pragma once

#include "domain/skrib_document.h"
#include "ui/library/deck_grid.h"

#include <QList>

#include <functional>
#include <optional>

// The decks in a browser order, as a new list: newest creation first; by title lower-cased and
// compared by code units (no language collation); or largest file first, a deck whose size is not
// known yet counting as empty. Equal keys keep the store's order.
QList<SkribDocument> sortedDecks(const QList<SkribDocument>& decks, DeckSort sort,
                                 const std::function<std::optional<qint64>(const QString& id)>& sizeOf = {});
