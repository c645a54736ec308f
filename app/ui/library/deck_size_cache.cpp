/*
 * Holds one map of sizes by deck id, replaced whole on refresh; an equal map changes nothing and
 * emits no updated().
 */
#include "ui/library/deck_size_cache.h"

DeckSizeCache::DeckSizeCache(QObject* parent) : QObject(parent) {}

void DeckSizeCache::refresh(const QHash<QString, qint64>& fileSizes) {
    if (fileSizes == byId_) return;
    byId_ = fileSizes;
    emit updated();
}

std::optional<qint64> DeckSizeCache::size(const QString& documentId) const {
    const auto found = byId_.constFind(documentId);
    if (found == byId_.constEnd()) return std::nullopt;
    return *found;
}
