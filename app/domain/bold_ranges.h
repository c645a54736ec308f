#pragma once

#include "domain/bold_range.h"

#include <QString>

// Arithmetic on a side's bold spans. Every function is pure: it returns a new list.

// Raises FormatError "Previše raspona podebljanog teksta." above 2000 ranges, and
// "Neispravno podebljavanje teksta." unless the ranges are non-empty, sorted, disjoint and inside `text`.
void validateBoldRanges(const QString& text, const BoldRanges& ranges);

// The normal form: empty ranges dropped, sorted, overlapping and touching ranges joined.
BoldRanges mergeBoldRanges(const BoldRanges& ranges);

// Makes the selection plain when one range covers it whole, bold otherwise.
BoldRanges toggleBoldRanges(const BoldRanges& ranges, int selectionStart, int selectionEnd);

// Carries the spans across one edit of the text, taken as the replacement of the stretch
// between the common prefix and the common suffix.
BoldRanges rebaseBoldRanges(const QString& oldText, const QString& newText, const BoldRanges& ranges);

// Carries the spans through a rewrite of the text that moves each offset i of the old text (0 to
// its length) to offsets[i], never backwards; a span left empty goes, spans that meet are joined.
BoldRanges mapBoldRanges(const BoldRanges& ranges, const QList<int>& offsets);

inline constexpr int kMaxBoldRanges = 2000;
