#pragma once

// The six destinations of the home screen, in the order of their navigation entries (the sidebar's
// and the bottom bar's index is the destination's number).
enum class Destination { Home, Learning, Library, Progress, Ai, More };

inline constexpr int destinationCount = 6;

constexpr int indexOf(Destination destination) { return static_cast<int>(destination); }
