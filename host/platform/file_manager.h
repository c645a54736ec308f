#pragma once

#include "platform/desktop_opener.h"

#include <QString>

// Shows a file selected in the desktop's file manager (its D-Bus interface); where no file
// manager answers, opens the file's folder with the desktop's handler for folders. False when
// neither worked (runDesktopOpener). Blocking: run it off the UI thread.
bool showInFileManager(const QString& path, std::chrono::milliseconds settle = kDesktopOpenerSettle);
