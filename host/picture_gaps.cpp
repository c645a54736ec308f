/*
 * Finds the tall ranges of rows without text on a page. Each line's word boxes become one padded
 * band, the bands are sorted and merged, and a cursor walks down between the margins, keeping the
 * space before each band and after the last if it is high enough.
 */
#include "picture_gaps.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kMinHeight = 200;

struct Band {
    std::uint32_t start;
    std::uint32_t end;
};

}  // namespace

QList<PictureGap> pictureGaps(std::uint32_t height, const QList<QList<QRectF>>& lineWords) {
    QList<PictureGap> gaps;
    if (height < kMinHeight) return gaps;
    const std::uint32_t pad = std::max<std::uint32_t>(6, height / 160);

    // One band per line with words: its rows widened by the pad, kept inside the page.
    std::vector<Band> bands;
    for (const QList<QRectF>& words : lineWords) {
        float top = float(height);
        float bottom = 0;
        for (const QRectF& word : words) {
            top = std::min(top, float(word.y()));
            bottom = std::max(bottom, float(word.y() + word.height()));
        }
        // A line without words keeps top at the page height and bottom at 0, and is dropped here.
        if (!(top < bottom)) continue;
        // With a pad of 6, a top of 5 gives 0; the unsigned subtraction would wrap around.
        const std::uint32_t start = float(pad) >= top ? 0 : std::uint32_t(top) - pad;
        const std::uint32_t end = std::min(std::uint32_t(bottom) + pad, height);
        bands.push_back({start, end});
    }
    std::sort(bands.begin(), bands.end(),
              [](const Band& a, const Band& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    std::vector<Band> merged;
    for (const Band& band : bands) {
        if (merged.empty() || band.start > merged.back().end) merged.push_back(band);
        else merged.back().end = std::max(merged.back().end, band.end);  // touching bands merge too
    }

    const std::uint32_t margin = height / 20;
    const std::uint32_t limit = height - margin;
    // At 2000 rows the margin is 100, the limit 1900 and the smallest gap 220; at 800 rows, 88 is
    // raised to 100.
    const std::uint32_t minGap = std::max<std::uint32_t>(100, height * 11 / 100);
    const auto add = [&](std::uint32_t top, std::uint32_t bottom) {
        if (bottom > top && bottom - top >= minGap) gaps.append({top, bottom});
    };
    std::uint32_t cursor = margin;
    for (const Band& band : merged) {
        if (band.end <= margin || band.start >= limit) continue;
        add(cursor, band.start);
        cursor = std::max(cursor, std::min(limit, band.end));
    }
    add(cursor, limit);
    return gaps;
}
