#pragma once

#include <QList>
#include <QRectF>

#include <cstdint>

// Where on a recognised page pictures may stand: the row ranges between lines of text that are
// tall enough to be worth cutting out as picture candidates.
struct PictureGap {
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;  // exclusive

    bool operator==(const PictureGap&) const = default;
};

// The gaps of a page `height` rows high whose recognised lines hold the given word boxes, in page
// order, each at least the smallest gap high. None on a page under 200 rows.
QList<PictureGap> pictureGaps(std::uint32_t height, const QList<QList<QRectF>>& lineWords);
