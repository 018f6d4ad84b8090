#pragma once
// Value types shared by the physics components, the world and the queries.
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace eng {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force = 0,          // newtons, over the step: depends on mass
    Impulse = 1,        // newton-seconds, at once: depends on mass
    VelocityChange = 2, // metres per second, at once: ignores mass
    Acceleration = 5,   // metres per second squared, over the step: ignores mass
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// When two materials meet, the mode of higher priority wins: Average < Minimum < Multiply < Maximum.
enum class PhysicMaterialCombine { Average = 0, Multiply = 1, Minimum = 2, Maximum = 3 };

// Surface properties of a collider. A value: assigning one to a collider copies it.
struct PhysicMaterial {
    // The simulation uses one friction coefficient, the dynamic one; staticFriction is kept for files.
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    void Fields(FieldVisitor& f);
    bool operator==(const PhysicMaterial&) const = default;
};

// Combines two materials' values as their combine modes say.
float CombineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);

// Rigid body axis locks; a bit set.
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

// One hit of a ray or a sweep.
struct RaycastHit {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    // Along the query's direction from its origin; 0 for a sweep that starts overlapping the collider.
    float distance = 0;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// One point of a collision, seen from the object that receives it.
struct ContactPoint {
    Vector3 point;
    // Points away from the other collider, towards this one.
    Vector3 normal;
    // Negative while the shapes overlap.
    float separation = 0;
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// What OnCollisionEnter receives: everything about the other side of a new contact. The references
// read as null once their objects are destroyed.
struct Collision {
    Ref<Collider> collider;     // the other collider
    Ref<Rigidbody> rigidbody;   // the other collider's body, if it has one
    Ref<GameObject> gameObject; // the other collider's object
    Ref<Transform> transform;
    // The other body's velocity minus this body's, just before the step that made the contact.
    Vector3 relativeVelocity;
    // Total impulse the solver applied to resolve the contact in that step.
    Vector3 impulse;
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

} // namespace eng

ENG_ENUM_NAMES(eng::PhysicMaterialCombine, {"Average", 0}, {"Multiply", 1}, {"Minimum", 2}, {"Maximum", 3});
