#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager (its D-Bus interface); where no file
// manager answers, opens the file's folder with the desktop's handler. False when neither worked.
bool showInFileManager(const QString& path);
