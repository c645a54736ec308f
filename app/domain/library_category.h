#pragma once

#include "domain/json_value.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QString>

#include <optional>

// One category of the library tree; a top-level category is an area. A value: a change makes a new
// category with copyWith.
class LibraryCategory {
public:
    // Members carry initializers so that designated initializers may leave any of them out.
    struct Fields {
        std::optional<QString> id = std::nullopt;         // default: a new id
        std::optional<QString> parentId = std::nullopt;   // none for an area
        std::optional<UtcTime> createdAt = std::nullopt;  // default: now
        std::optional<UtcTime> updatedAt = std::nullopt;  // default: now
        SharedBytes thumbnail = {};                       // the cover, or none
        std::optional<QString> thumbnailMime = std::nullopt;
    };
    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<QString> parentId = std::nullopt;
        std::optional<qint64> sortOrder = std::nullopt;
        std::optional<SharedBytes> thumbnail = std::nullopt;
        std::optional<QString> thumbnailMime = std::nullopt;
        bool clearParent = false;
        bool clearThumbnail = false;
    };

    // The name is stored trimmed.
    LibraryCategory(const QString& name, qint64 sortOrder);
    LibraryCategory(const QString& name, qint64 sortOrder, Fields fields);

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const std::optional<QString>& parentId() const { return parentId_; }
    qint64 sortOrder() const { return sortOrder_; }
    UtcTime createdAt() const { return createdAt_; }
    UtcTime updatedAt() const { return updatedAt_; }
    const SharedBytes& thumbnail() const { return thumbnail_; }
    const std::optional<QString>& thumbnailMime() const { return thumbnailMime_; }
    bool hasCover() const { return !thumbnail_.isNull(); }

    // Keeps id and createdAt, takes what is given, and sets updatedAt to now.
    LibraryCategory copyWith(const Changes& changes) const;

    Json toJson() const;
    // Raises FormatError for a bad parent, cover or id, or a date that is not a time; other malformed
    // values raise std::invalid_argument.
    static LibraryCategory fromJson(const JsonValue& json);
    static LibraryCategory fromJson(const Json& json);

    bool operator==(const LibraryCategory&) const = default;

private:
    QString id_;
    QString name_;
    std::optional<QString> parentId_;
    qint64 sortOrder_ = 0;
    UtcTime createdAt_;
    UtcTime updatedAt_;
    SharedBytes thumbnail_;
    std::optional<QString> thumbnailMime_;
};
