#pragma once

#include <QColor>
#include <QIcon>

// The small icons of the media controls, drawn in code in the given colour.
namespace media_icons {
QIcon speaker(const QColor& colour);
QIcon stop(const QColor& colour);
QIcon microphone(const QColor& colour);
QIcon bold(const QColor& colour);
}  // namespace media_icons
