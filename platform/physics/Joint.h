#pragma once
// Joints: constraints that tie the Rigidbody on their own object to a connected body (or, without
// one, to a point fixed in the world), for ragdolls and hanging props.
//
// The anchor and the axis are in the object's local space. The first time both bodies are in the
// world the joint takes their relative pose as its rest pose and keeps it for as long as it ties
// the same two bodies with the same anchor and axis: bodies switched between kinematic and dynamic,
// resized or moved by their transforms are tied back at that rest pose, not at wherever they are.
//
// The constraint is in the simulation while the joint and both bodies are enabled and in the world
// and at least one body is dynamic; it leaves at once when either body or the joint is disabled or
// destroyed. A connected body that was set and is gone (destroyed, disabled) leaves the joint
// idle; it never falls back to the world. Fields are read at the next step.
#include "platform/math/Quaternion.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <memory>

namespace eng {

class PhysicsWorld;
class Rigidbody;
struct JointSlot;

class Joint : public Component {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    Vector3 anchor;              // local to the object
    Vector3 axis{1, 0, 0};       // local to the object; the twist axis, or the hinge's axis
    // Whether the two bodies still collide with each other. Bodies tied together by joints with it
    // off, directly or through other bodies, never collide with one another: the bones of one
    // ragdoll pass through each other.
    bool enableCollision = false;

    // The constraint is in the simulation now.
    bool isConnected() const;
    // The anchor as the rest pose holds it: in the connected body's local space, or in world space
    // for a joint to the world. The anchor's current place until the rest pose is taken.
    Vector3 connectedAnchor() const;

    void Fields(FieldVisitor& f) override;
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

    // Used by the world: changes whenever a limit changes, so the constraint is rebuilt only then.
    virtual uint64_t limitsKey() const = 0;

protected:
    Joint();

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* world_ = nullptr;
    JointSlot* slot_ = nullptr;
    // Its slot and last constraint while it is switched off, for the next switch-on.
    struct SpareDeleter {
        void operator()(JointSlot* s) const;
    };
    std::unique_ptr<JointSlot, SpareDeleter> spare_;
    PhysicsWorld* roomIn_ = nullptr; // the world that made room for it when it was made

    // The rest pose lives with the joint, so that it outlasts the constraint and the world's slot.
    struct Rest {
        bool taken = false;
        ObjectId a, b; // the Rigidbody components it was taken for
        bool toWorld = false;
        Vector3 anchor, axis;
        // The joint's frame relative to each body's unscaled pose (for a world joint, frame B is
        // in world space).
        Vector3 posA, posB;
        Quaternion rotA, rotB;
    } rest_;
};

// A ball-and-socket joint with a cone limit on the swing of the axis and a limit on the twist about
// it (shoulders, hips, the neck). Spans are half-angles in degrees. The joint's frame has x along
// `axis`, y along the object's local up made perpendicular to it (local forward when the axis is
// within about 8 degrees of up or down) and z = x cross y: swingSpan1 limits the swing about z (the
// axis tilting towards y), swingSpan2 the swing about y (towards z), twistSpan the turn about x.
class ConeTwistJoint final : public Joint {
public:
    float swingSpan1 = 45;
    float swingSpan2 = 45;
    float twistSpan = 20;

    void Fields(FieldVisitor& f) override;
    uint64_t limitsKey() const override;
};

// A hinge about `axis` (elbows, knees). The angle is the own body's turn relative to the connected
// body about the axis, right-handed, in degrees, 0 at the rest pose; with useLimits it stays within
// [lowerAngle, upperAngle].
class HingeJoint final : public Joint {
public:
    bool useLimits = true;
    float lowerAngle = -90;
    float upperAngle = 90;

    void Fields(FieldVisitor& f) override;
    uint64_t limitsKey() const override;
};

} // namespace eng
