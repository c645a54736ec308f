#pragma once

#include <QString>
#include <QStringList>

// The trimmed name, or, when another name already takes it ignoring letter case, the name cut to
// fit with " (2)", " (3)", ... appended: the first that is free. Never longer than `limit` code
// units. An empty or blank name, or one longer than `limit`, raises "Naziv je prazan ili predugačak.".
QString uniquePackName(const QString& name, const QStringList& existing, qsizetype limit = 100);
