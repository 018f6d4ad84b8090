/*
 * Gives the object's spline follower a random start position, or does nothing when there is no
 * follower.
 */
#include "game/level/MoverCar.h"

#include "framework/core/Rand.h"
#include "platform/anim/Spline.h"
#include "platform/scene/GameObject.h"

namespace Runner {

void MoverCar::Start() {
    if (auto* follower = GetComponent<eng::SplineFollower>()) follower->SetStartPosition(Groundwork::Rand::Float(1));
}

} // namespace Runner
