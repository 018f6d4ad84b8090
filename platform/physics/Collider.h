#pragma once
// Collider components. A collider joins the physics world when it is enabled and leaves it when
// disabled or destroyed. It belongs to the nearest enabled Rigidbody on its object or above it;
// without one it is static (it still follows its transform when that moves).
//
// Configuration is plain fields, read by the world at the next step or query: changing isTrigger,
// a size, the object's scale or its layer takes effect then. A collider whose shape is degenerate
// (zero scale, zero or negative size, non-finite pose, a mesh with no volume) is disabled with one
// logged line that names the object.
//
// A negative scale, on the object or above it, mirrors the shape: boxes, spheres and capsules are
// their own mirror images and keep their absolute size; a mesh collider's hull is built from the
// mirrored points, which is the mirrored hull and still convex.
#include "platform/math/Bounds.h"
#include "platform/math/ConvexSource.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eng {

class PhysicsWorld;
struct ColliderSlot;

enum class ColliderShape { Box, Sphere, Capsule, ConvexMesh };

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;
    PhysicMaterial material;

    virtual ColliderShape shapeType() const = 0;
    // World-space box around the shape, from the transform as it is now (also before the collider
    // is in a world). Empty at the transform's position when the shape is degenerate.
    Bounds bounds() const;
    Vector3 ClosestPointOnBounds(const Vector3& position) const { return bounds().ClosestPoint(position); }
    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    void Fields(FieldVisitor& f) override;
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

    // Used by the world: the shape's points in the collider's local space (unscaled transform
    // space, centre applied), or false when the shape cannot be built. Scale is the object's
    // lossy scale, signs included; under a mirrored parent the unscaled frame is the transform's
    // rotation turned by MirrorTurn (PhysicsInternal.h).
    struct Geometry {
        ColliderShape type = ColliderShape::Box;
        Vector3 center;           // scaled, in the object's rotated frame
        Vector3 halfExtents;      // box
        float radius = 0;         // sphere, capsule
        float halfHeight = 0;     // capsule: half the distance between the two sphere centres
        int axis = 1;             // capsule: 0 x, 1 y, 2 z
        std::span<const Vector3> points; // convex mesh, unscaled
        Vector3 scale{1, 1, 1};   // applied to points
    };
    // False with a reason when the shape is degenerate; false with a null reason when there is
    // nothing to build yet (a mesh collider without a mesh).
    virtual bool BuildGeometry(const Vector3& lossyScale, Geometry& out, const char*& reason) const = 0;
    // Changes whenever the shape's own parameters change, so the world rebuilds only then.
    virtual uint64_t shapeKey() const = 0;

protected:
    Collider();

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* world_ = nullptr;
    ColliderSlot* slot_ = nullptr;
    // What a world built for it, kept while it is switched off: switching on again builds nothing.
    struct SpareDeleter {
        void operator()(ColliderSlot* s) const;
    };
    std::unique_ptr<ColliderSlot, SpareDeleter> spare_;
    // The world that made room for it when it was made, and whether that room has an entry of its own.
    PhysicsWorld* roomIn_ = nullptr;
    bool roomEntry_ = false;
};

class BoxCollider final : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};

    ColliderShape shapeType() const override { return ColliderShape::Box; }
    void Fields(FieldVisitor& f) override;
    bool BuildGeometry(const Vector3& lossyScale, Geometry& out, const char*& reason) const override;
    uint64_t shapeKey() const override;
};

class SphereCollider final : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;

    ColliderShape shapeType() const override { return ColliderShape::Sphere; }
    void Fields(FieldVisitor& f) override;
    bool BuildGeometry(const Vector3& lossyScale, Geometry& out, const char*& reason) const override;
    uint64_t shapeKey() const override;
};

// A cylinder with hemispherical ends along one local axis; height includes the ends.
class CapsuleCollider final : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1; // 0 x, 1 y, 2 z

    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
    void Fields(FieldVisitor& f) override;
    bool BuildGeometry(const Vector3& lossyScale, Geometry& out, const char*& reason) const override;
    uint64_t shapeKey() const override;
};

// A convex hull around a mesh's vertices. Without a mesh it stays out of the world quietly; a mesh
// of fewer than four points, or of points without volume, is degenerate.
class MeshCollider final : public Collider {
public:
    // Only convex hulls are built; a collider with convex off is built as its hull all the same.
    bool convex = true;

    ColliderShape shapeType() const override { return ColliderShape::ConvexMesh; }
    void Fields(FieldVisitor& f) override;
    bool BuildGeometry(const Vector3& lossyScale, Geometry& out, const char*& reason) const override;
    uint64_t shapeKey() const override;

    // Replacing the shared mesh (or the mesh changing its version) rebuilds the hull.
    void SetSharedMesh(std::shared_ptr<const IConvexMeshSource> mesh);
    const std::shared_ptr<const IConvexMeshSource>& sharedMesh() const { return mesh_; }
    // Convenience: a private mesh made of these points.
    void SetConvexPoints(std::vector<Vector3> points);

private:
    std::shared_ptr<const IConvexMeshSource> mesh_;
    uint64_t assignments_ = 0;
};

} // namespace eng
