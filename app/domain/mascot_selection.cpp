/*
 * Draws six different pictures for the slots by shuffling all known ones and taking them from the
 * front. When a previous selection is given, a slot passes over the picture it had then. The
 * result goes through the checking constructor, like a list supplied by a caller.
 */
#include "domain/mascot_selection.h"

#include "domain/format_error.h"

#include <QRandomGenerator>
#include <QSet>

const QStringList& mascotAssets() {
    static const QStringList assets = [] {
        QStringList list;
        for (int i = 1; i <= 14; ++i) list.append(QStringLiteral("assets/images/Axol %1.png").arg(i));
        return list;
    }();
    return assets;
}

MascotSelection::MascotSelection(QStringList assets) : assets_(std::move(assets)) {
    const QSet<QString> distinct(assets_.cbegin(), assets_.cend());
    bool known = true;
    for (const QString& asset : assets_) known = known && mascotAssets().contains(asset);
    if (assets_.size() != kSlots || distinct.size() != kSlots || !known)
        throw FormatError(QStringLiteral("Neispravan odabir maskota."));
}

MascotSelection::RandomIndex MascotSelection::defaultRandom() {
    return [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); };
}

MascotSelection MascotSelection::random(const std::optional<MascotSelection>& previous) {
    return random(previous, defaultRandom());
}

MascotSelection MascotSelection::random(const std::optional<MascotSelection>& previous, const RandomIndex& random) {
    QStringList pool = mascotAssets();
    // Fisher-Yates shuffle from the end; the modulo keeps j within 0 to i even if the supplied
    // function exceeds its bound.
    for (qsizetype i = pool.size() - 1; i > 0; --i) {
        const qsizetype j = random(quint32(i + 1)) % quint32(i + 1);
        pool.swapItemsAt(i, j);
    }
    QStringList chosen;
    for (int slot = 0; slot < kSlots; ++slot) {
        // At least 9 pictures remain at the last slot and at most one matches, so pick ends at 0
        // or 1.
        qsizetype pick = 0;
        while (previous && pool[pick] == (*previous)[slot]) ++pick;
        chosen.append(pool.takeAt(pick));
    }
    return MascotSelection(std::move(chosen));
}
