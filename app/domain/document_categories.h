#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The filing of decks: document id to category id, kept in insertion order (setting an existing
// entry keeps its place), as the index file lists it.
class DocumentCategories {
public:
    std::optional<QString> value(const QString& documentId) const {
        const auto it = map_.constFind(documentId);
        if (it == map_.constEnd()) return std::nullopt;
        return *it;
    }
    bool contains(const QString& documentId) const { return map_.contains(documentId); }
    void set(const QString& documentId, const QString& categoryId) {
        if (!map_.contains(documentId)) order_.append(documentId);
        map_.insert(documentId, categoryId);
    }
    // True when there was an entry.
    bool remove(const QString& documentId) {
        if (!map_.remove(documentId)) return false;
        order_.removeOne(documentId);
        return true;
    }
    qsizetype size() const { return order_.size(); }
    bool isEmpty() const { return order_.isEmpty(); }
    // Document ids in insertion order.
    const QList<QString>& keys() const { return order_; }
    QList<std::pair<QString, QString>> entries() const {
        QList<std::pair<QString, QString>> list;
        list.reserve(order_.size());
        for (const QString& key : order_) list.append({key, map_.value(key)});
        return list;
    }

    bool operator==(const DocumentCategories& other) const { return order_ == other.order_ && map_ == other.map_; }

private:
    QList<QString> order_;
    QHash<QString, QString> map_;
};
