/*
 * Checks, joins, toggles and moves the bold spans of a text. Rebasing, mapping and making text
 * bold may leave pieces unsorted, touching or empty, and rely on mergeBoldRanges to bring them to
 * normal form. Making text plain only cuts ranges, so it keeps their order and skips that step.
 */
#include "domain/bold_ranges.h"

#include "domain/format_error.h"

#include <algorithm>

void validateBoldRanges(const QString& text, const BoldRanges& ranges) {
    if (ranges.size() > kMaxBoldRanges) throw FormatError(QStringLiteral("Previše raspona podebljanog teksta."));
    qsizetype bound = 0;
    for (const BoldRange& r : ranges) {
        // `bound` is the end of the previous range. Touching ranges such as 0–3 and 3–5 pass,
        // although merging would join them; 0–3 and 2–5 fail.
        if (r.start < bound || r.start < 0 || r.end <= r.start || r.end > text.size())
            throw FormatError(QStringLiteral("Neispravno podebljavanje teksta."));
        bound = r.end;
    }
}

BoldRanges mergeBoldRanges(const BoldRanges& ranges) {
    // Ranges read from a file or kept by the editor are merged already: they are given back as
    // they are, sharing their list, with no sort and no new lists.
    bool merged = true;
    for (qsizetype i = 0; i < ranges.size() && merged; ++i)
        merged = ranges[i].start < ranges[i].end && (i == 0 || ranges[i - 1].end < ranges[i].start);
    if (merged) return ranges;
    BoldRanges sorted;
    sorted.reserve(ranges.size());
    for (const BoldRange& r : ranges)
        if (r.start < r.end) sorted.append(r);
    // Joining looks only at the last result, so the ranges must come in order of their start.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BoldRange& a, const BoldRange& b) { return a.start < b.start; });
    BoldRanges result;
    result.reserve(sorted.size());
    for (const BoldRange& r : sorted) {
        // Touching ranges join as well: 0–3 and 3–5 become 0–5. The maximum keeps 0–9 from
        // shrinking when 2–4 follows.
        if (!result.isEmpty() && result.last().end >= r.start) result.last().end = std::max(result.last().end, r.end);
        else result.append(r);
    }
    return result;
}

BoldRanges toggleBoldRanges(const BoldRanges& ranges, int selectionStart, int selectionEnd) {
    if (selectionStart < 0 || selectionStart >= selectionEnd) return ranges;
    // A single range has to cover the selection. Unmerged neighbours 0–3 and 3–6 do not cover 1–5,
    // which is then made bold.
    const bool covered = std::any_of(ranges.begin(), ranges.end(), [&](const BoldRange& r) {
        return r.start <= selectionStart && r.end >= selectionEnd;
    });
    if (covered) {
        BoldRanges result;
        result.reserve(ranges.size() + 1);
        for (const BoldRange& r : ranges) {
            const bool overlaps = selectionStart < r.end && r.start < selectionEnd;
            if (!overlaps) {
                result.append(r);
                continue;
            }
            // Either end may survive the cut, or both: 0–10 without 3–6 leaves 0–3 and 6–10.
            if (r.start < selectionStart) result.append({r.start, selectionStart});
            if (selectionEnd < r.end) result.append({selectionEnd, r.end});
        }
        return result;
    }
    BoldRanges extended = ranges;
    extended.append({selectionStart, selectionEnd});
    return mergeBoldRanges(extended);
}

BoldRanges rebaseBoldRanges(const QString& oldText, const QString& newText, const BoldRanges& ranges) {
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    const char16_t* o = reinterpret_cast<const char16_t*>(oldText.constData());
    const char16_t* n = reinterpret_cast<const char16_t*>(newText.constData());
    qsizetype p = 0;
    while (p < shorter && o[p] == n[p]) ++p;
    qsizetype e = oldText.size();
    qsizetype ne = newText.size();
    // Stopping at p in both texts keeps the suffix from overlapping the prefix: from "aa" to "aaa"
    // the prefix takes both letters, and the edit is an insertion at 2.
    while (e > p && ne > p && o[e - 1] == n[ne - 1]) {
        --e;
        --ne;
    }
    // Offsets are bounded by the texts' lengths, which fit an int (sides hold at most 20,000 units).
    const int P = static_cast<int>(p), E = static_cast<int>(e), N = static_cast<int>(ne);
    BoldRanges pieces;
    pieces.reserve(ranges.size() * 2 + 1);
    // A range gives up to three pieces: the part before the edit, the part after it shifted by N −
    // E, and the new text. With "abcd" changed to "abXcd", P and E are 2 and N is 3, so 0–4 yields
    // 0–2, 3–5 and 2–3, merged into 0–5.
    for (const BoldRange& r : ranges) {
        if (r.start < P) pieces.append({r.start, std::min(r.end, P)});
        if (E < r.end) pieces.append({N + std::max(r.start, E) - E, N + r.end - E});
        // New text is bold only if the range spans the whole replaced stretch and reaches past P.
        // Text inserted right before a bold span therefore joins it, while text inserted right
        // after stays plain.
        if (N > P && r.start <= P && r.end >= E && r.end > P) pieces.append({P, N});
    }
    return mergeBoldRanges(pieces);
}

BoldRanges mapBoldRanges(const BoldRanges& ranges, const QList<int>& offsets) {
    if (offsets.isEmpty()) return {};
    // Offsets outside the table are clamped to its ends, so a range reaching past the old text
    // cannot index beyond it.
    const auto moved = [&](int offset) { return offsets[std::clamp<qsizetype>(offset, 0, offsets.size() - 1)]; };
    BoldRanges mapped;
    mapped.reserve(ranges.size());
    for (const BoldRange& r : ranges) mapped.append({moved(r.start), moved(r.end)});
    return mergeBoldRanges(mapped);
}
