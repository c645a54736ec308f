#pragma once

#include "ui/shell/ui_export.h"

#include <QColor>
#include <QIcon>

// The small icons of the media controls, drawn in code in the given colour.
namespace media_icons {
SKRIB_UI_EXPORT QIcon speaker(const QColor& colour);
SKRIB_UI_EXPORT QIcon stop(const QColor& colour);
SKRIB_UI_EXPORT QIcon microphone(const QColor& colour);
SKRIB_UI_EXPORT QIcon bold(const QColor& colour);
}  // namespace media_icons
