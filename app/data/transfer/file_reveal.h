#pragma once

#include <QString>

#include <chrono>

// How long xdg-open may take to fail before a run that is still going counts as the file manager it
// started (without a desktop of its own it stays until that file manager is closed).
inline constexpr std::chrono::milliseconds kFolderOpenerSettle{2000};

// Shows the file in the desktop's file manager: selected where a file manager answers on the
// session bus (org.freedesktop.FileManager1), else its folder opened by xdg-open. Raises when
// neither worked: no file manager answered and the desktop names no program for folders
// (xdg-mime), xdg-open is missing, or it ends with a failure status within `settle`.
// Blocking: run it on a worker.
void revealInFileManager(const QString& path, std::chrono::milliseconds settle = kFolderOpenerSettle);
