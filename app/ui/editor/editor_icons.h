#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The editor's small line icons, drawn from 24 × 24 outlines in one colour: "save", "copy", "add",
// "up", "down", "delete", "mic", "cut", "close", "audio_file", "add_photo", "image", "library",
// "globe", "new_folder", "back".
namespace editor_icons {
QIcon icon(const QString& name, const QColor& colour);
}  // namespace editor_icons
