#pragma once

#include "base/desktop_opener.h"

#include <QFuture>
#include <QString>

#include <chrono>

// How long xdg-open may take to fail before a run that is still going counts as the file manager it
// started (without a desktop of its own it stays until that file manager is closed).
inline constexpr std::chrono::milliseconds kFolderOpenerSettle = kDesktopOpenerSettle;

// Shows the file in the desktop's file manager: selected where a file manager answers on the
// session bus (org.freedesktop.FileManager1), else its folder opened by xdg-open. Raises when
// neither worked: no file manager answered and the desktop names no program for folders
// (xdg-mime), xdg-open is missing, or it ends with a failure status within `settle`. Otherwise
// gives the opener's end: it fails, with the same error, when xdg-open ends with a failure after
// all, once the caller has moved on. Blocking: run it on a worker.
QFuture<void> revealInFileManager(const QString& path, std::chrono::milliseconds settle = kFolderOpenerSettle);
