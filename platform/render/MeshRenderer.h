#pragma once
// MeshFilter holds an object's mesh; MeshRenderer draws it with one material per submesh;
// SkinnedMeshRenderer deforms its own mesh by its bones every frame.
#include "platform/render/Renderer.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace eng {

class MeshFilter : public Component {
public:
    ~MeshFilter() override { ++Destructions(); }
    const MeshPtr& sharedMesh() const { return mesh_.ptr(); }
    void SetSharedMesh(MeshPtr m) {
        mesh_ = MeshRef(std::move(m));
        own_ = false;
        ++Changes();
    }
    // This filter's own copy of its mesh, made on first use; changing it changes no other object.
    Mesh* mesh();
    void SetMesh(MeshPtr m) {
        mesh_ = MeshRef(std::move(m));
        own_ = true;
        ++Changes();
    }

    void Fields(FieldVisitor& f) override;

    // Bumps whenever any filter's mesh is replaced.
    static uint64_t changes() { return Changes(); }
    // Bumps whenever any filter goes away: a kept filter needs no look-up while it holds.
    static uint64_t destructions() { return Destructions(); }

private:
    static uint64_t& Destructions() {
        static uint64_t destructions = 0;
        return destructions;
    }
    static uint64_t& Changes() {
        static uint64_t changes = 0;
        return changes;
    }
    MeshRef mesh_;
    bool own_ = false;
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer() { boxFollowsPose_ = true; }
    Bounds bounds() const override;
    // The filter bounds() used last.
    ObjectId filterId() const { return filter_.id(); }
    // The mesh of the object's MeshFilter, or null.
    Mesh* drawMesh() const;

protected:
    const char* typeName() const override { return "MeshRenderer"; }

private:
    // Asked for every frame: the filter found last, and the world box of the last pose and mesh box.
    mutable Ref<MeshFilter> filter_;
    mutable uint64_t boundsVersion_ = 0;
    mutable Bounds localBounds_, worldBounds_;
    mutable bool boundsKnown_ = false;
    // While no filter's mesh was replaced and no shared mesh edited, the pose alone decides.
    mutable uint64_t filterChanges_ = 0, meshEdits_ = 0;
    mutable uint32_t stampSlot_ = 0;
};

// Bones are transforms; bindposes map the mesh's space to each bone's space at bind time. A mesh
// without weights is bound automatically on start: each vertex follows the one or two bones nearest
// to it (by the bones' positions at that moment), which suits tubes and chains built from primitives.
class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer() { updatesEachFrame_ = true; }
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    // Kept for scene files. Deformation is done when the renderer is drawn, and its bounds follow the
    // bones whether it is drawn or not, so headless runs and windows see the same visibility.
    bool updateWhenOffscreen = true;

    const MeshPtr& sharedMesh() const { return mesh_.ptr(); }
    void SetSharedMesh(MeshPtr m);
    // The deformed mesh of the last update, in this renderer's local space.
    const Mesh* skinnedMesh() const { return skinned_.get(); }
    // Writes the current deformation into out.
    void BakeMesh(Mesh& out);
    // Deforms the mesh from the bones' current poses.
    void UpdateSkin();
    // The mesh to draw: deformed for the bones' poses of this frame (deforming it now if not yet).
    const Mesh* DrawMesh();
    // World-space bounds without deforming and without the bones' world matrices: every bone lies
    // within its chain's length (local offsets times scale, whatever the rotations) of the bones'
    // nearest common ancestor, so one box around that ancestor holds each bone's reach over the
    // vertices it moves in any pose.
    Bounds bounds() const override;
    void FrameUpdate(float) override { poseChanged_ = true; }

    void Fields(FieldVisitor& f) override;
    void Prepare() override;
    void Start() override;

protected:
    const char* typeName() const override { return "SkinnedMeshRenderer"; }

private:
    void EnsureBinding();
    void MakeSkinnedCopy(const Mesh& src);
    // Weights from the nearest bones, for a mesh that has none.
    void AssignWeights(const Mesh& mesh);
    MeshRef mesh_;
    MeshPtr skinned_;
    bool bound_ = false;
    std::vector<BoneWeight> weights_;
    std::vector<Matrix4x4> bindposes_;
    // Per bone, the farthest vertex it moves, in the bone's bind space.
    std::vector<float> reach_;
    // Kept buffers of a deformation; the vertex and normal ones trade places with the copy's.
    std::vector<Matrix4x4> skin_;
    std::vector<Vector3> skinVertices_, skinNormals_;
    bool poseChanged_ = true;
    // The bones' chains below their nearest common ancestor, parents first, as the hierarchy stood
    // when planned; with no common ancestor the bones are placed one by one by their positions.
    struct ChainNode {
        const Transform* transform;
        ObjectId id;
        int parent; // index in chain_, -1 for the root
        float reach;
    };
    void PlanChains() const;
    bool PlanHolds() const;
    mutable std::vector<ChainNode> chain_;
    mutable std::vector<float> chainScratch_;
    mutable std::vector<const Transform*> pathScratch_;
    mutable std::vector<size_t> looseBones_;
    mutable uint64_t destructionStamp_ = UINT64_MAX;
    mutable bool planned_ = false;
    mutable std::vector<ObjectId> plannedBones_;
};

} // namespace eng
