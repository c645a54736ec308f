#pragma once

#include <QString>
#include <QStringView>

// Croatian nouns after a number take one of three forms: the one of 1 (also 21, 101, not 11),
// the one of 2 to 4 (also 22-24, not 12-14) and the one of 5 and up (also 0 and 11-19).
enum class CroatianPlural { one, few, many };

CroatianPlural croatianPlural(qint64 n);

// The form of the noun that follows n.
QString croatianForm(qint64 n, QStringView one, QStringView few, QStringView many);

// n in decimal, a space and the noun in its form: "1 skup", "3 skupa", "5 skupova".
QString croatianCount(qint64 n, QStringView one, QStringView few, QStringView many);
