/*
 * Makes random ids and checks given ones by a single rule, which the throwing check takes from the
 * yes-or-no one; a generated id passes it too.
 */
#include "domain/ids.h"

#include "domain/format_error.h"

#include <QUuid>

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool isValidId(const QString& value) {
    if (value.isEmpty() || value.size() > 80) return false;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        // ASCII ranges only: QChar::isLetterOrNumber() would also let through letters such as "č".
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok) return false;
    }
    return true;
}

QString validId(const QString& value) {
    if (!isValidId(value)) throw FormatError(QStringLiteral("Neispravan identifikator."));
    return value;
}
