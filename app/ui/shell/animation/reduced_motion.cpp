/*
 * Decides from the settings, read afresh on each call and not kept, whether motion is to be held
 * back.
 */
#include "ui/shell/animation/reduced_motion.h"

#include "ui/shell/platform_settings.h"

namespace ReducedMotion {

bool animationsDisabled(const PlatformSettings* settings) { return settings && settings->disableAnimations(); }

bool studyMotionReduced(const PlatformSettings* settings) {
    return settings && (settings->disableAnimations() || settings->accessibleNavigation());
}

}  // namespace ReducedMotion
