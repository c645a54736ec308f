#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>

// A shuffle source for Fisher-Yates that never swaps: the pool keeps the order of mascotAssets.
inline quint32 keepOrder(quint32 bound) { return bound - 1; }

// The asset paths of the numbered mascot pictures.
inline QStringList axol(std::initializer_list<int> numbers) {
    QStringList list;
    for (int n : numbers) list << QStringLiteral("assets/images/Axol %1.png").arg(n);
    return list;
}
