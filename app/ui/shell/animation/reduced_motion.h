#pragma once

class PlatformSettings;

// The two reduced-motion rules. Ordinary animations jump to their end when the desktop asks to
// disable animations; the study screens, the celebration and the brain picture also stand still
// while assistive technology navigates. Without settings, motion is allowed.
namespace ReducedMotion {
bool animationsDisabled(const PlatformSettings* settings);
bool studyMotionReduced(const PlatformSettings* settings);
}  // namespace ReducedMotion
