#pragma once
// Project physics settings (gravity, the layer collision matrix) and the scene queries, which run
// against the current physics world. Queries first bring the world in line with the transforms.
//
// Layer masks are bit sets of layers (Layers::Mask(n) is layer n's bit). Sweeps that start inside
// a collider report it at distance 0; the other hits are ordered by distance. A query with a
// non-finite argument finds nothing.
#include "platform/math/Quaternion.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace eng {

class ComponentRegistry;

class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    // Physics layer of loose bodies: the knocked-over blob, ragdolls, debris, knocked-aside props.
    static constexpr int kLooseBodiesLayer = 10;
    static constexpr int AllLayers = -1;
    static constexpr int DefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Settings. They apply to every physics world; matrix changes take effect at the next step.
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Layers that `layer` collides with.
    static int GetLayerCollisionMask(int layer);
    static void SetLayerCollisionMask(int layer, int mask);
    // Whether queries report triggers when they ask with UseGlobal.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);
    // Gravity, layer names and ignored layer pairs from a settings file, over the defaults:
    //   { "gravity": [0, -9.81, 0], "layers": { "10": "Loose" }, "ignore": [[10, 6], [10, 8]],
    //     "queriesHitTriggers": true }
    // False with a message naming the file on any error; the settings are then left unchanged.
    static bool LoadSettings(const std::filesystem::path& file, std::string* error = nullptr);
    // Back to the defaults: everything collides, gravity (0, -9.81, 0).
    static void ResetSettings();
    // Bumps on every matrix change, so worlds know to re-filter their pairs.
    static uint64_t matrixVersion();

    // Rays.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Box sweeps: the nearest hit.
    static bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                        RaycastHit& hit, const Quaternion& orientation = Quaternion::identity(),
                        float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit, nearest first, up to results.size(); returns how many were written.
    static int BoxCastNonAlloc(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                               std::span<RaycastHit> results, const Quaternion& orientation = Quaternion::identity(),
                               float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Sphere sweeps.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                  std::span<RaycastHit> results, float maxDistance = kInfinity,
                                  int layerMask = DefaultRaycastLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Overlaps: colliders touching the shape, in the order they joined the world.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                     int layerMask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion::identity(),
                                             int layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Brings the current world in line with the transforms now (queries do this themselves).
    static void SyncTransforms();
};

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, ConeTwistJoint
// and HingeJoint.
void RegisterPhysicsComponents(ComponentRegistry& registry);

} // namespace eng
