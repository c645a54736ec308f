#pragma once

#include <functional>

class QWidget;

// Which keys ask a page or dialog to go back.
enum class BackKeys {
    BackOnly,       // the platform's Back sequence (Alt+Left) and the Back key
    BackAndEscape,  // those and Escape
};

// Runs `back` when one of `keys` is pressed in `widget` or its children. As shortcuts, so that a
// focused control cannot take the arrow key of Alt+Left first.
void addBackShortcuts(QWidget* widget, BackKeys keys, std::function<void()> back);
