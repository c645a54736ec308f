#pragma once

#include <cstddef>
#include <cstdint>

// The brain artwork as plain numbers, written by scripts/artwork/make_brain.py.
namespace BrainArtworkData {

constexpr int circleCount = 233;
constexpr int connectionCount = 2;

// A circle: either four cubic curves (the move point and three points per curve: 26 values), or an
// oval given by its centre and radius (the first three values).
struct CircleRecord {
    bool oval;
    std::uint32_t color;
    double values[26];
};

// A filled outline: one letter per command (M move, L line, C cubic, Z close) and their points.
struct Connection {
    const char* ops;
    const double* coords;
    std::size_t coordCount;
};

extern const CircleRecord circles[circleCount];
extern const Connection connections[connectionCount];
constexpr std::uint32_t connectionColor = 0xFFBBBDBF;

}  // namespace BrainArtworkData
