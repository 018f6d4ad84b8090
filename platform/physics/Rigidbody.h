#pragma once
// A rigid body: the colliders on its object and below it (down to the next body) move as one.
// Dynamic bodies are simulated and write their pose back to the transform after every step;
// kinematic bodies follow their transform (or MovePosition/MoveRotation) and push dynamic ones.
//
// Fields are read by the world at the next step: switching isKinematic, changing mass or
// constraints takes effect then. Forces and torques gather until the next step, whatever their
// mode, and are dropped for a body that is kinematic at that step.
#include "platform/math/Quaternion.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Component.h"

#include <memory>

namespace eng {

class PhysicsWorld;
struct BodySlot;

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;
    float drag = 0;           // linear damping per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = kConstraintsNone; // RigidbodyConstraints bits
    float maxAngularVelocity = 7;       // radians per second

    // Linear velocity of the centre of mass, in world units per second.
    Vector3 velocity() const { return velocity_; }
    void SetVelocity(const Vector3& v);
    // Radians per second about each world axis.
    Vector3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const Vector3& w);

    // The body's pose as the world last simulated or placed it (the transform's, before it joins).
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Applied at a world point, so it also turns the body.
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition`, fading linearly to nothing at `explosionRadius` (a radius
    // of 0 pushes at any distance). It acts at the point of the body's bounds nearest the
    // explosion, so an off-centre blast also spins the body; `upwardsModifier` moves the apparent
    // centre of the blast down, lifting what it throws.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    // Moves the body to a pose at the next step: a kinematic body sweeps there (pushing what is in
    // the way), a dynamic one is placed there.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void Fields(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* world_ = nullptr;
    BodySlot* slot_ = nullptr;
    // Its slot while it is switched off, for the next switch-on.
    struct SpareDeleter {
        void operator()(BodySlot* s) const;
    };
    std::unique_ptr<BodySlot, SpareDeleter> spare_;
    PhysicsWorld* roomIn_ = nullptr; // the world that made room for it when it was made
    int jointsOnIt_ = 0;             // joints prepared with it on either side, for its entry's room

    Vector3 velocity_;
    Vector3 angularVelocity_;
    bool velocityDirty_ = false;
    bool angularVelocityDirty_ = false;
    // Gathered until the next step; resolved against the mass of that step.
    Vector3 force_, acceleration_, impulse_, velocityChange_;
    Vector3 torque_, angularAcceleration_, angularImpulse_, angularVelocityChange_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
    int sleepRequest_ = 0; // -1 wake, +1 sleep
    bool pending_ = false;  // something above waits for the next step
};

} // namespace eng
