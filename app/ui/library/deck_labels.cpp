/*
 * Turns a deck's raw size, creation time and place in the category tree into display text, with no
 * state kept between calls.
 */
#include "ui/library/deck_labels.h"

#include <QSet>
#include <QStringList>

namespace deck_labels {

QString size(qint64 bytes) {
    const qint64 length = std::max<qint64>(0, bytes);
    if (length <= 1023) return QString::number(length) + QStringLiteral(" B");
    // In integers: a floating-point format would round ties to even (1280 bytes to 1.2 KB).
    if (length < 10240) {
        // Adding 512, half of 1024, makes the division round to the nearest tenth: 1280 bytes give
        // 13312 / 1024 = 13, shown as 1.3 KB.
        const qint64 tenths = (length * 10 + 512) / 1024;
        return QStringLiteral("%1.%2 KB").arg(tenths / 10).arg(tenths % 10);
    }
    return QString::number((length + 512) / 1024) + QStringLiteral(" KB");
}

QString created(const UtcTime& createdAt) {
    const QDate day = createdAt.toDateTime().toLocalTime().date();
    return QStringLiteral("%1.%2.%3.")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QString categoryPath(const QString& documentId, const LibraryOrganization& organization) {
    const std::optional<QString> filed = organization.documentCategories.value(documentId);
    // A deck filed under an id that yields no category is labelled like an unfiled one.
    const std::optional<LibraryCategory> start = filed ? organization.category(filed) : std::nullopt;
    if (!start) return QStringLiteral("Nerazvrstano");
    QStringList names;
    QSet<QString> visited;
    std::optional<LibraryCategory> current = start;
    while (current && !visited.contains(current->id())) {
        visited.insert(current->id());
        // The walk climbs from the deck's own category, so each parent's name goes in front.
        names.prepend(current->name());
        const std::optional<QString> parent = current->parentId();
        // Cleared before the search, so a parent id that matches no category ends the walk with
        // the names found so far.
        current.reset();
        if (!parent) break;
        for (const LibraryCategory& c : organization.categories)
            if (c.id() == *parent) {
                current = c;
                break;
            }
    }
    return names.join(QStringLiteral(" › "));
}

}  // namespace deck_labels
