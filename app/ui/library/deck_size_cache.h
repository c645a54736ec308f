#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// The file sizes of the library's decks, for the size order and the details cards, as the store's
// listing read them from the files: a deck is never encoded again to learn its size. A deck the
// listing did not read has no size.
class DeckSizeCache : public QObject {
    Q_OBJECT
public:
    explicit DeckSizeCache(QObject* parent = nullptr);

    // The sizes of a new listing, by deck id; those of decks no longer listed go.
    void refresh(const QHash<QString, qint64>& fileSizes);
    std::optional<qint64> size(const QString& documentId) const;

signals:
    void updated();

private:
    QHash<QString, qint64> byId_;
};
