#include "domain/unique_pack_name.h"

#include "domain/format_error.h"
#include "domain/text.h"

#include <QSet>

QString uniquePackName(const QString& name, const QStringList& existing, qsizetype limit) {
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty() || trimmed.size() > limit)
        throw FormatError(QStringLiteral("Naziv je prazan ili predugačak."));

    QSet<QString> taken;
    taken.reserve(existing.size());
    for (const QString& other : existing) taken.insert(other.toLower());
    if (!taken.contains(trimmed.toLower())) return trimmed;

    // At most existing.size() candidates can be taken, so this ends.
    for (qint64 n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The cut keeps a surrogate pair whole, so the result may be one unit shorter than the limit.
        const QString candidate = text::cut(trimmed, limit - suffix.size()) + suffix;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}
