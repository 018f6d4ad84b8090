/*
 * Ties four component types to their text names; changing a string here stops files that use the
 * old name from finding the component.
 */
#include "platform/anim/AnimComponents.h"

#include "platform/anim/Animator.h"
#include "platform/anim/FollowCamera.h"
#include "platform/anim/Spline.h"

namespace eng {

void RegisterAnimComponents(ComponentRegistry& registry) {
    registry.Register<Animator>("Animator");
    registry.Register<SplinePath>("SplinePath");
    registry.Register<SplineFollower>("SplineFollower");
    registry.Register<FollowCamera>("FollowCamera");
}

} // namespace eng
