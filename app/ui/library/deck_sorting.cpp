/*
 * Sorts a list of positions instead of the decks themselves, then copies the decks out in that
 * order, so the input stays untouched. The positions start as 0, 1, 2 and so on, and the stable
 * sort leaves decks with equal keys in that starting order.
 */
#include "ui/library/deck_sorting.h"

#include <algorithm>
#include <numeric>

QList<SkribDocument> sortedDecks(const QList<SkribDocument>& decks, DeckSort sort,
                                 const std::function<std::optional<qint64>(const QString& id)>& sizeOf) {
    QList<qsizetype> order(decks.size());
    std::iota(order.begin(), order.end(), 0);
    switch (sort) {
    case DeckSort::created:
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return decks[a].createdAt.micros() > decks[b].createdAt.micros();
        });
        break;
    case DeckSort::name: {
        // Lower-cased once per deck, not in every comparison; keys[i] belongs to decks[i].
        QList<QString> keys;
        keys.reserve(decks.size());
        for (const SkribDocument& d : decks) keys.append(d.title.toLower());
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return QString::compare(keys[a], keys[b], Qt::CaseSensitive) < 0;
        });
        break;
    }
    case DeckSort::size: {
        QList<qint64> sizes;
        sizes.reserve(decks.size());
        // Sizes of 5, unknown and 9 become 5, 0, 9 and give the order 2, 0, 1.
        for (const SkribDocument& d : decks) sizes.append(sizeOf ? sizeOf(d.id).value_or(0) : 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return sizes[a] > sizes[b]; });
        break;
    }
    }
    QList<SkribDocument> sorted;
    sorted.reserve(decks.size());
    for (qsizetype i : order) sorted.append(decks[i]);
    return sorted;
}
