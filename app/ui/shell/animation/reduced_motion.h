#pragma once

#include "ui/shell/ui_export.h"

class PlatformSettings;

// The two reduced-motion rules. Ordinary animations jump to their end when the desktop asks to
// disable animations; the study screens, the celebration and the brain picture also stand still
// while assistive technology navigates. Without settings, motion is allowed.
namespace ReducedMotion {
SKRIB_UI_EXPORT bool animationsDisabled(const PlatformSettings* settings);
SKRIB_UI_EXPORT bool studyMotionReduced(const PlatformSettings* settings);
}  // namespace ReducedMotion
