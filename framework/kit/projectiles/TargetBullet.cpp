/*
 * Turns an accepted bullet hit into a push on the target's own rigidbody, looked up once in
 * Awake().
 */
#include "framework/kit/projectiles/TargetBullet.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

void TargetBullet_fly::Awake() { _rigidbody = GetComponent<eng::Rigidbody>(); }

void TargetBullet_fly::BulletGoal(eng::Vector3 posBullet, AbstractBullet*) {
    if (!_rigidbody) return;
    // Forces do not move a kinematic body, so this comes before AddForce().
    _rigidbody->isKinematic = false;
    const eng::Vector3 away = (transform().position() - posBullet).normalized();
    _rigidbody->AddForce(away * SilaFly, eng::ForceMode::Impulse);
}

} // namespace Groundwork
