/*
 * Chooses the Croatian noun form for a count from its last two digits and can put the number in
 * front.
 */
#include "domain/croatian_count.h"

CroatianPlural croatianPlural(qint64 n) {
    // The sign does not change the form; unsigned arithmetic keeps the lowest value defined.
    const quint64 m = n < 0 ? 0 - quint64(n) : quint64(n);
    const quint64 last = m % 10, lastTwo = m % 100;
    // 1, 21 and 101 take this form; 11 and 111 fall through to many.
    if (last == 1 && lastTwo != 11) return CroatianPlural::one;
    // 3 and 22 match; 12 to 14, 0 and 5 do not.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return CroatianPlural::few;
    return CroatianPlural::many;
}

QString croatianForm(qint64 n, QStringView one, QStringView few, QStringView many) {
    switch (croatianPlural(n)) {
    case CroatianPlural::one: return one.toString();
    case CroatianPlural::few: return few.toString();
    case CroatianPlural::many: break;
    }
    return many.toString();
}

QString croatianCount(qint64 n, QStringView one, QStringView few, QStringView many) {
    return QString::number(n) + QLatin1Char(' ') + croatianForm(n, one, few, many);
}
