#pragma once

#include "base/desktop_opener.h"

#include <QString>

// Shows a file selected in the desktop's file manager (its D-Bus interface); where no file
// manager answers, opens the file's folder with the desktop's handler for folders. Not taken when
// neither worked: no file manager answered and the desktop names no program for folders, or the
// opener failed within `settle` (runDesktopOpener, whose late answer `ended` gives). Blocking: run
// it off the UI thread.
OpenerRun showInFileManager(const QString& path, std::chrono::milliseconds settle = kDesktopOpenerSettle);

// Runs `opener` with `arguments` unless the desktop names no program for `handlerType`, which
// would leave the opener only a list of browsers to try (seconds to fail). Blocking.
OpenerRun runDesktopOpenerFor(const QString& handlerType, const QString& opener, const QStringList& arguments,
                              std::chrono::milliseconds settle = kDesktopOpenerSettle);
