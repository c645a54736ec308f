#pragma once

#include <QString>

// Shows the file in the desktop's file manager: selected where a file manager answers on the
// session bus (org.freedesktop.FileManager1), else its folder opened by xdg-open. Raises when
// neither worked: no file manager answered and xdg-open is missing or ends with a failure status.
// Blocking: run it on a worker.
void revealInFileManager(const QString& path);
