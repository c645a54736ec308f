#pragma once

#include <ostream>

// The window sizes a screen must hold at: the program's usual window and its smallest one.
struct ScreenWindow {
    const char* name;
    int width, height;
};
inline void PrintTo(const ScreenWindow& w, std::ostream* os) { *os << w.name; }

inline constexpr ScreenWindow kScreenWindows[] = {{"usual", 1280, 720}, {"smallest", 480, 560}};


// The small windows every screen must still fit whole: the smallest one and a small laptop's.
inline constexpr ScreenWindow kSmallWindows[] = {{"smallest", 480, 560}, {"small", 800, 600}};
