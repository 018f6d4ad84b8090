/*
 * Takes velocity, force, pose and sleep requests for one body and keeps them for the physics
 * world's next step. Setters refuse non-finite input before touching any state; forces then add
 * up, while velocities and target poses replace the earlier value. Pose queries read the Bullet
 * object when there is one to trust over the transform, and the transform otherwise. Sleep and
 * WakeUp can act at once on a body already in the world. Since a body may be outside any world,
 * slot_, its solid and its object are tested before use.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

#include <cmath>

namespace eng {
namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Non-finite input would poison the whole simulation; it is refused with a line.
bool Accept(const Rigidbody& rb, bool ok, const char* what) {
    if (!ok) Log::Warn("physics: " + std::string(what) + " with a non-finite value ignored on '" + rb.gameObject().name() + "'");
    return ok;
}

} // namespace

Rigidbody::Rigidbody() : spare_(new BodySlot()) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->MakeRoom(*this);
}

Rigidbody::~Rigidbody() {
    // The body leaves its world before its room is given back. Each pointer is tested by itself,
    // as either may be null.
    if (world_) world_->Unregister(*this);
    if (roomIn_) PhysicsWorld::GiveRoomBack(*this);
}

void Rigidbody::Fields(FieldVisitor& f) {
    f("mass", mass);
    f("drag", drag);
    f("angularDrag", angularDrag);
    f("useGravity", useGravity);
    f("isKinematic", isKinematic);
    f("constraints", constraints);
    f("maxAngularVelocity", maxAngularVelocity);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}

void Rigidbody::OnDisable() {
    // Goes through world_ and not Current(), which may by now be null or another world.
    if (world_) world_->Unregister(*this);
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!Accept(*this, Finite(v), "velocity")) return;
    velocity_ = v;
    // velocity() already returns the new value before any step runs; the flag tells a value set by
    // a caller from one that was not.
    velocityDirty_ = true;
    pending_ = true;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!Accept(*this, Finite(w), "angular velocity")) return;
    angularVelocity_ = w;
    angularVelocityDirty_ = true;
    pending_ = true;
}

// An idle body whose pose waits in its transform is where its transform is.
Vector3 Rigidbody::position() const {
    if (slot_ && slot_->solid && slot_->solid->object && !slot_->poseWaits) {
        // The object sits at body pose * objectLocal, so the inverse takes that offset off again.
        // With an unrotated offset of (0, 1, 0) and the object at (2, 4, 0), the body is at (2, 3,
        // 0).
        const btTransform pose = slot_->solid->object->getWorldTransform() * slot_->solid->objectLocal.inverse();
        return FromBt(pose.getOrigin());
    }
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (slot_ && slot_->solid && slot_->solid->object && !slot_->poseWaits) {
        const btTransform pose = slot_->solid->object->getWorldTransform() * slot_->solid->objectLocal.inverse();
        return FromBt(pose.getRotation());
    }
    return transform().rotation();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    // No objectLocal here: a Bullet body's origin is its centre of mass. Without an object the
    // transform's position stands in for it.
    if (slot_ && slot_->solid && slot_->solid->object && !slot_->poseWaits)
        return FromBt(slot_->solid->object->getWorldTransform().getOrigin());
    return transform().position();
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    if (!Accept(*this, Finite(f), "force")) return;
    pending_ = true;
    // One sum per mode, because mass and step length are applied only when the step resolves them.
    switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: acceleration_ += f; break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: velocityChange_ += f; break;
    }
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (!Accept(*this, Finite(t), "torque")) return;
    pending_ = true;
    switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Acceleration: angularAcceleration_ += t; break;
    case ForceMode::Impulse: angularImpulse_ += t; break;
    case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    if (!Accept(*this, Finite(f) && Finite(p), "force at position")) return;
    AddForce(f, mode);
    // The turning part is a real force (or impulse) at the point, whatever mode the push came in.
    const bool massless = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
    const bool overStep = mode == ForceMode::Force || mode == ForceMode::Acceleration;
    // With mass 2, an acceleration of (0, 0, 3) counts as a force of (0, 0, 6); applied 1 unit
    // along +x from the centre it gives a torque of (0, -6, 0).
    const Vector3 real = massless ? f * mass : f;
    AddTorque(Vector3::Cross(p - worldCenterOfMass(), real), overStep ? ForceMode::Force : ForceMode::Impulse);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& at, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!Accept(*this, std::isfinite(explosionForce) && Finite(at) && std::isfinite(radius) && std::isfinite(upwardsModifier),
                "explosion force"))
        return;
    // Starts as a single point at the centre of mass, which stays in use when there is no shape in
    // the world to take bounds from.
    Bounds box(worldCenterOfMass(), {});
    if (slot_ && slot_->solid && slot_->solid->object && slot_->solid->inWorld && !slot_->solid->colliders.empty()) {
        btVector3 mn, mx;
        slot_->solid->object->getCollisionShape()->getAabb(slot_->solid->object->getWorldTransform(), mn, mx);
        box.SetMinMax(FromBt(mn), FromBt(mx));
    }
    const Vector3 nearest = box.ClosestPoint(at);
    const float distance = Vector3::Distance(nearest, at);
    if (radius > 0 && distance > radius) return;
    // Radius 4 and distance 1 give 0.75, so a force of 200 pushes with 150. At distance 4 it
    // reaches 0.
    const float falloff = radius > 0 ? 1 - distance / radius : 1;
    // Only the direction uses the lowered centre; distance and falloff keep the real one.
    const Vector3 centre = at - Vector3::up() * upwardsModifier;
    Vector3 dir = nearest - centre;
    // A blast inside the box can coincide with the nearest point and leave no direction, so push
    // towards the centre of mass, or straight up if that fails too.
    if (dir.sqrMagnitude() < 1e-12f) dir = worldCenterOfMass() - centre;
    if (dir.sqrMagnitude() < 1e-12f) dir = Vector3::up();
    AddForceAtPosition(dir.normalized() * (explosionForce * falloff), nearest, mode);
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!Accept(*this, Finite(p), "MovePosition")) return;
    movePosition_ = p;
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!Accept(*this, Finite(q), "MoveRotation")) return;
    moveRotation_ = q.normalized();
    hasMoveRotation_ = true;
}

void Rigidbody::Sleep() {
    sleepRequest_ = 1;
    pending_ = true;
    // Out of the world, or kinematic, the request stays at 1 for the step to see. Otherwise it is
    // carried out here, and the cached velocities are zeroed with Bullet's so that the getters
    // agree.
    if (slot_ && slot_->solid && slot_->solid->object && slot_->solid->inWorld && !isKinematic) {
        btRigidBody* rb = slot_->solid->rigid();
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
        velocity_ = angularVelocity_ = Vector3{};
        sleepRequest_ = 0;
    }
}

void Rigidbody::WakeUp() {
    sleepRequest_ = -1;
    pending_ = true;
    if (slot_ && slot_->solid && slot_->solid->object && slot_->solid->inWorld) {
        slot_->solid->object->activate(true);
        sleepRequest_ = 0;
    }
}

bool Rigidbody::IsSleeping() const {
    // Tests the slot's kinematic state, not the isKinematic field, which takes effect only at the
    // next step.
    if (slot_ && slot_->solid && slot_->solid->object && slot_->solid->inWorld && !slot_->kinematic)
        return slot_->solid->object->getActivationState() == ISLAND_SLEEPING;
    return false;
}

} // namespace eng
