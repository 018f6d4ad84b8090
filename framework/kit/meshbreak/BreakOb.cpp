/*
 * Fills a pooled piece with cut-out geometry, poses it, and empties it again on the way back to
 * its pool. OnSpawned loads mesh, materials, turn, scale and collider but not the world position,
 * so a caller must follow it with ShowOnScane, or with LazyStart and later LazyFinish_ShowOnScane.
 * Both ways read the position from the stored spawn parameter, so they must run before Dispose
 * clears it.
 */
#include "framework/kit/meshbreak/BreakOb.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

void BreakObPiece::Awake() {
    _rigidbody = GetComponentInChildren<eng::Rigidbody>(true);
    _meshCollider = GetComponentInChildren<eng::MeshCollider>(true);
    _meshFilter = GetComponentInChildren<eng::MeshFilter>(true);
    _meshRenderer = GetComponentInChildren<eng::MeshRenderer>(true);
    GOBMesh = _rigidbody ? &_rigidbody->gameObject() : nullptr;
    _mesh = _meshFilter ? _meshFilter->mesh() : nullptr;
}

void BreakObPiece::OnSpawned(ParamBreakObFactory param, eng::IMemoryPool* from) {
    paramBreakObFactory = std::move(param);
    const ParamMeshBreakOb& m = paramBreakObFactory.paramMeshBreakOb;
    // With any of the four arrays missing the mesh is left as it was, which after a Dispose means
    // empty.
    if (_mesh && m.newVertices && m.newTriangles && m.newSubMesh && m.newUV1) {
        _mesh->Clear();
        _mesh->SetVertices(*m.newVertices);
        _mesh->SetTriangles(*m.newTriangles);
        _mesh->SetSubMeshes(*m.newSubMesh);
        _mesh->SetUVs(0, *m.newUV1);
        _mesh->RecalculateNormals();
        _mesh->RecalculateBounds();
        _mesh->Optimize();
    }
    if (_meshRenderer && paramBreakObFactory.materials)
        _meshRenderer->SetSharedMaterials(*paramBreakObFactory.materials);

    eng::Transform& root = transform();
    root.SetRotation(paramBreakObFactory.rotOldOb);
    root.SetLocalScale(paramBreakObFactory.scaleOldOb);
    if (_rigidbody) {
        eng::Transform& body = _rigidbody->transform();
        body.SetLocalPosition(m.offsetCenter);
        // A piece that flew before comes back turned and moving; the new one starts square and still.
        body.SetLocalRotation(eng::Quaternion::identity());
        _rigidbody->SetVelocity(eng::Vector3::zero());
        _rigidbody->SetAngularVelocity(eng::Vector3::zero());
    }

    // The collider: the six extreme points, each moved along its own axis by half a unit of the
    // piece's scale, changed in place in the shared array.
    if (m.verticesForCol && m.verticesForCol->size() == 6) {
        std::vector<eng::Vector3>& p = *m.verticesForCol;
        const eng::Vector3 s = paramBreakObFactory.scaleOldOb;
        // Dividing by the scale keeps the shift at half a unit once the root has scaled it: at s.x
        // = 2 the point moves 0.25 in mesh units.
        p[0].x += 0.5f / s.x;
        p[3].x += 0.5f / s.x;
        p[1].y += 0.5f / s.y;
        p[4].y += 0.5f / s.y;
        p[2].z += 0.5f / s.z;
        p[5].z += 0.5f / s.z;
        if (_meshCollider) {
            auto hull = std::make_shared<eng::Mesh>();
            hull->name = "BreakOb collider";
            hull->SetVertices(p);
            hull->SetTriangles(
                std::vector<int>(std::begin(kColliderTriangles), std::end(kColliderTriangles)));
            _meshCollider->SetSharedMesh(std::move(hull));
            _meshCollider->convex = true;
        }
    }
    // From here isOut() is true and Dispose works.
    TakePool(from);
}

void BreakObPiece::Place() {
    // The move comes before the body is freed, so a parked piece does not start falling from its
    // parking place.
    transform().SetPosition(paramBreakObFactory.posOldOb);
    if (_rigidbody) _rigidbody->isKinematic = false;
}

void BreakObPiece::ShowOnScane() { Place(); }

void BreakObPiece::LazyStart() {
    transform().SetPosition(kParking);
    if (_rigidbody) _rigidbody->isKinematic = true;
}

void BreakObPiece::LazyFinish_ShowOnScane() { Place(); }

void BreakObPiece::Dispose() {
    // The pointer is copied because Despawn leads to OnDespawned, which clears the member. A
    // second Dispose then finds null and returns.
    eng::IMemoryPool* p = pool;
    if (!p) return;
    if (_mesh) _mesh->Clear();
    transform().SetRotation(eng::Quaternion::identity());
    transform().SetLocalScale(eng::Vector3::one());
    paramBreakObFactory = {};
    if (_rigidbody) _rigidbody->isKinematic = true;
    p->Despawn(this);
}

void BreakObPiece::OnDespawned() { ReleasePool(); }

void BreakOb_goZ::ShowOnScane() {
    BreakObPiece::ShowOnScane();
    // The push has to follow the base call, which makes the body non-kinematic; a kinematic body
    // does not respond to forces.
    if (_rigidbody)
        _rigidbody->AddForce(eng::Vector3::forward() * 500 + eng::Vector3::up() * 50,
                             eng::ForceMode::Impulse);
}

} // namespace Groundwork
