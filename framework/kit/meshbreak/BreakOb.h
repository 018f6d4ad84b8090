#pragma once
// The two piece kinds. Both carry the pose on their root and the body, geometry and collider on a
// child, so moving that child by the piece's offsetCenter puts the re-centred mesh back where its
// triangles were.
#include "framework/kit/meshbreak/AbstractBreakOb.h"

namespace eng {
class Rigidbody;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
class Mesh;
class GameObject;
} // namespace eng

namespace Groundwork {

// What both kinds share: loading, parking, showing and disposal.
class BreakObPiece : public AbstractBreakOb {
public:
    // The first of each on the piece or below it, found when the piece object is created.
    eng::Rigidbody* _rigidbody = nullptr;
    eng::MeshCollider* _meshCollider = nullptr;
    eng::MeshFilter* _meshFilter = nullptr;
    eng::MeshRenderer* _meshRenderer = nullptr;
    // The object that carries the body.
    eng::GameObject* GOBMesh = nullptr;
    // The filter's own mesh, refilled on every spawn.
    eng::Mesh* _mesh = nullptr;
    // Empty while pooled.
    ParamBreakObFactory paramBreakObFactory;

    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(ParamBreakObFactory paramBreakObFactory, eng::IMemoryPool* pool) override;
    void Dispose() override;
    void ShowOnScane() override;
    void LazyStart() override;
    void LazyFinish_ShowOnScane() override;

    // The parking place of a piece built ahead of its showing.
    static constexpr eng::Vector3 kParking{0, -1000, 0};
    // The 24 indices (8 triangles) of the collider around the six extreme points: the min-x and max-x
    // points are the apexes, the ring is min y, max z, max y, min z.
    static constexpr int kColliderTriangles[24] = {0, 1, 5, 0, 5, 4, 0, 4, 2, 0, 2, 1,
                                                   3, 4, 5, 3, 5, 1, 3, 1, 2, 3, 2, 4};

protected:
    void Place();
};

// The plain piece: falls from where it was cut.
class BreakOb_std : public BreakObPiece {};

// Also thrown forward and up when an immediate break shows it; a frame-spread break only lets it fall.
class BreakOb_goZ : public BreakObPiece {
public:
    void ShowOnScane() override;
};

} // namespace Groundwork
