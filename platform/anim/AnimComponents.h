#pragma once
// Registration of the animation module's components for scene and template files.
#include "platform/io/ComponentRegistry.h"

namespace eng {

// Animator, SplinePath, SplineFollower, FollowCamera.
void RegisterAnimComponents(ComponentRegistry& registry);

} // namespace eng
