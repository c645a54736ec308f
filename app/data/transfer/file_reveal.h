#pragma once

#include <QString>

// Asks the desktop's file manager (org.freedesktop.FileManager1 over the session bus) to show the
// file selected. False when no file manager answered. Blocking: run it on a worker.
bool showItemInFileManager(const QString& path);
