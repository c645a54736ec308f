#pragma once

#include <QList>
#include <QString>

// A bold span of a side's text: UTF-16 offsets, end exclusive.
struct BoldRange {
    int start = 0;
    int end = 0;
    bool operator==(const BoldRange&) const = default;
};

using BoldRanges = QList<BoldRange>;
