#include "ui/library/deck_size_cache.h"

#include "data/async/background_task.h"
#include "ui/shell/future_watch.h"

DeckSizeCache::DeckSizeCache(QObject* parent) : QObject(parent), settled_(QtFuture::makeReadyFuture()) {}

DeckSizeCache::Result DeckSizeCache::compute(const QList<SkribDocument>& documents, const QHash<Key, qint64>& known) {
    Result result;
    for (const SkribDocument& document : documents) {
        Key key{document.id, skribDocumentRevision(document)};
        qint64 size = 0;
        if (const auto found = known.constFind(key); found != known.constEnd()) {
            size = *found;
        } else {
            try {
                size = encodeSkribArchive(document).size();
            } catch (...) {
                // The store only lists decks that encode; a deck that does not has no size.
                continue;
            }
            ++result.encoded;
        }
        result.known.insert(key, size);
        result.byId.insert(document.id, size);
    }
    return result;
}

void DeckSizeCache::refresh(const QList<SkribDocument>& documents) {
    const quint64 generation = ++generation_;
    ++pending_;
    // Until the worker answers, a deck keeps its size only when it has not been saved since.
    QHash<QString, qint64> kept;
    for (const SkribDocument& document : documents) {
        const auto found = byId_.constFind(document.id);
        if (found != byId_.constEnd() && savedAt_.value(document.id) == document.updatedAt.micros())
            kept.insert(document.id, *found);
        savedAt_.insert(document.id, document.updatedAt.micros());
    }
    byId_ = std::move(kept);
    const QHash<Key, qint64> known = known_;
    QFuture<Result> work = runInBackground([documents, known] { return compute(documents, known); });
    settled_ = work.then([](Result) {});
    whenFinished(work, this, [this, generation](const QFuture<Result>& finished) {
        --pending_;
        if (generation != generation_) return;
        std::optional<Result> result;
        try {
            result = resultOf(finished);
        } catch (...) {
        }
        if (!result) return;
        // Only the decks of this reload are kept: removed decks and older revisions go.
        known_ = std::move(result->known);
        byId_ = std::move(result->byId);
        encodings_ += result->encoded;
        emit updated();
    });
}

std::optional<qint64> DeckSizeCache::size(const QString& documentId) const {
    const auto found = byId_.constFind(documentId);
    if (found == byId_.constEnd()) return std::nullopt;
    return *found;
}
