#pragma once
// Text for word-wrapped labels of the host and the application alike.

#include <QChar>
#include <QString>

// The break point breakableText inserts; strip it to compare what a label shows with its text.
inline constexpr QChar kBreakPoint(0x200B);

// The text with an invisible break point every few letters of a run too long for any line (a name
// typed without spaces), so that a wrapped label can break it instead of growing wider than its
// window or cutting it at its edge. Runs of ordinary length are left as they are.
QString breakableText(const QString& text);
