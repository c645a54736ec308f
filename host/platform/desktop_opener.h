#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// How long an opener of the desktop (xdg-open, xdg-email) may take to fail before a run that is still
// going counts as the program it started: without a desktop of its own it stays until that ends.
inline constexpr std::chrono::milliseconds kDesktopOpenerSettle{2000};

// Hands `arguments` to the desktop's `opener` (arguments as a list: nothing passes a shell) and
// tells whether it took them: false when the desktop names no program for `handlerType` (asked of
// xdg-mime first, since without one the opener only tries a list of browsers, which can take
// seconds to fail), when the opener is missing, or when it ends with a failure status within
// `settle`. Blocking: run it off the UI thread.
bool runDesktopOpener(const QString& opener, const QStringList& arguments, const QString& handlerType,
                      std::chrono::milliseconds settle = kDesktopOpenerSettle);
