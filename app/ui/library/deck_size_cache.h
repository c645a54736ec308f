#pragma once

#include "domain/skrib_document.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// The file sizes of the library's decks, for the size order and the details cards. A size is the
// length of the deck's version-4 encoding; it is computed on a worker after each reload and kept by
// deck id and revision, so an unchanged deck is not encoded again. Until the worker has answered,
// a deck has no size.
class DeckSizeCache : public QObject {
    Q_OBJECT
public:
    using Key = std::pair<QString, QString>;  // deck id, revision

    explicit DeckSizeCache(QObject* parent = nullptr);

    // Sizes the decks of a new reload. An earlier refresh still running is overtaken.
    void refresh(const QList<SkribDocument>& documents);
    std::optional<qint64> size(const QString& documentId) const;
    bool isCurrent() const { return pending_ == 0; }
    // Encodings made since the cache was created (a deck found by its revision costs none).
    int encodings() const { return encodings_; }
    QFuture<void> settled() const { return settled_; }

signals:
    void updated();

private:
    struct Result {
        QHash<Key, qint64> known;
        QHash<QString, qint64> byId;
        int encoded = 0;
    };
    static Result compute(const QList<SkribDocument>& documents, const QHash<Key, qint64>& known);

    QHash<Key, qint64> known_;
    QHash<QString, qint64> byId_;
    QHash<QString, qint64> savedAt_;  // updatedAt of the decks byId_ was computed for, in microseconds
    quint64 generation_ = 0;
    int pending_ = 0;
    int encodings_ = 0;
    QFuture<void> settled_;
};
