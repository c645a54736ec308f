#pragma once

#include <QObject>
#include <QString>

#include <optional>

class LibraryState;

// The level of the category tree that the library destination shows: a category, or none for its
// top level. A category that a reload no longer finds gives way to the top level.
class LibraryLocation : public QObject {
    Q_OBJECT
public:
    // library is not owned and outlives the location; made before anything else listens to it,
    // so that every listener of a reload sees the level checked against it.
    explicit LibraryLocation(const LibraryState& library, QObject* parent = nullptr);

    const std::optional<QString>& categoryId() const { return categoryId_; }
    // A category that the library does not hold means the top level.
    void set(const std::optional<QString>& categoryId);
    // A category that only the coming reload brings (a pack just imported); when that reload does
    // not find it, the top level.
    void setBeforeReload(const QString& categoryId);
    // One level up; false at the top level, where there is none.
    bool up();

signals:
    void changed();

private:
    void libraryChanged();

    const LibraryState& library_;
    std::optional<QString> categoryId_;
};
