/*
 * Gives objects their meshes and world boxes and deforms skinned meshes by their bones. A
 * MeshFilter hands out a shared mesh or its own copy, and MeshRenderer::bounds() keeps the world
 * box for as long as the counters of filters, meshes and transforms stand still. For skins,
 * UpdateSkin() binds the mesh once through EnsureBinding(), blends the vertices into kept buffers
 * and swaps them into a private copy, which DrawMesh() returns. The binding also records how far
 * each bone reaches, which lets SkinnedMeshRenderer::bounds() build a box without deforming.
 * Replacing the mesh drops both binding and copy.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

// Copies on the first call and returns the same copy until SetSharedMesh() or a newly read mesh
// clears own_. Without a source mesh the copy is an empty mesh, so the result is not null.
Mesh* MeshFilter::mesh() {
    if (!own_) {
        const MeshPtr& src = mesh_.ptr();
        auto copy = std::make_shared<Mesh>(src ? *src : Mesh());
        if (src) copy->name = src->name + " Instance";
        mesh_ = MeshRef(std::move(copy));
        own_ = true;
        // The pointer changed, so renderers that cached a box must look at their filter again.
        ++Changes();
    }
    return mesh_.get();
}

void MeshFilter::Fields(FieldVisitor& f) {
    AssetUserScope scope(*this, "MeshFilter");
    const Mesh* before = mesh_.get();
    f("mesh", mesh_);
    // A mesh that was read in belongs to others too, so the next mesh() call must copy it. If the
    // pointer stayed, the filter keeps its own copy.
    if (mesh_.get() != before) own_ = false;
    ++Changes();
}

Mesh* MeshRenderer::drawMesh() const {
    if (!filter_) filter_ = GetComponent<MeshFilter>();
    const MeshFilter* filter = filter_.get();
    return filter && filter->sharedMesh() ? filter->sharedMesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    // The cheap path compares counters without asking for the mesh or the transform's version. The
    // last test keeps an object without a filter off it, since adding a filter does not by itself
    // move a counter.
    if (boundsKnown_ && Transform::StampAt(stampSlot_) == boundsVersion_ && filterChanges_ == MeshFilter::changes() &&
        meshEdits_ == Mesh::edits() && filter_.get())
        return worldBounds_;
    filterChanges_ = MeshFilter::changes();
    meshEdits_ = Mesh::edits();
    stampSlot_ = transform().stampSlot();
    const Mesh* m = drawMesh();
    const Bounds local = m ? m->bounds() : Bounds();
    const uint64_t version = transform().version();
    auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // The counters are shared by all filters and meshes, so they also move for changes elsewhere.
    // If this pose and this local box are the same as before, the world box still holds and the
    // matrix work is saved.
    if (boundsKnown_ && version == boundsVersion_ && same(local.center, localBounds_.center) &&
        same(local.extents, localBounds_.extents))
        return worldBounds_;
    worldBounds_ = TransformBounds(transform().localToWorldMatrix(), local);
    localBounds_ = local;
    boundsVersion_ = version;
    boundsKnown_ = true;
    return worldBounds_;
}

// ---- Skinning ----

void SkinnedMeshRenderer::SetSharedMesh(MeshPtr m) {
    mesh_ = MeshRef(std::move(m));
    // Weights, bindposes and the deformed copy fit the old mesh's vertices. With skinned_ empty,
    // DrawMesh() deforms at once, even if the pose has not changed.
    bound_ = false;
    skinned_.reset();
}

void SkinnedMeshRenderer::Fields(FieldVisitor& f) {
    Renderer::Fields(f);
    AssetUserScope scope(*this, "SkinnedMeshRenderer");
    const Mesh* before = mesh_.get();
    f("mesh", mesh_);
    f("bones", bones);
    f("rootBone", rootBone);
    f("updateWhenOffscreen", updateWhenOffscreen);
    if (mesh_.get() != before) {
        bound_ = false;
        skinned_.reset();
    }
}

void SkinnedMeshRenderer::Prepare() {
    Renderer::Prepare();
    // The deformed copy and room for a deformation, made while the object loads: the first
    // deformation, when the renderer starts in the middle of play, allocates nothing.
    const Mesh* src = mesh_.get();
    if (!src) return;
    if (!skinned_) MakeSkinnedCopy(*src);
    skin_.reserve(bones.size());
    skinVertices_.reserve(src->vertices().size());
    skinNormals_.reserve(src->normals().size());
}

void SkinnedMeshRenderer::MakeSkinnedCopy(const Mesh& src) {
    skinned_ = std::make_shared<Mesh>(src);
    // Set before the first deformation: otherwise the swaps of every frame would move
    // Mesh::edits() and throw all MeshRenderers off their cheap bounds path.
    skinned_->SetPrivateToRenderer();
    skinned_->name = src.name + " (Skinned)";
}

// Also binds, unless an earlier draw or bake did. For a mesh without bindposes, the bones' poses
// at that moment become the bind pose.
void SkinnedMeshRenderer::Start() { UpdateSkin(); }

void SkinnedMeshRenderer::EnsureBinding() {
    if (bound_) return;
    const Mesh* src = mesh_.get();
    if (!src) return;
    // Set only once a mesh is there, so that a renderer still waiting for one is bound later.
    bound_ = true;
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    const size_t nb = bones.size();
    // Bindposes from the mesh if it has them for every bone, else from the bones' poses now.
    if (src->bindposes().size() == nb) {
        bindposes_ = src->bindposes();
    } else {
        // A missing bone keeps the identity here. For the others the product takes a point from
        // mesh space to the world and from there into the bone's space.
        bindposes_.assign(nb, Matrix4x4::identity());
        for (size_t i = 0; i < nb; ++i)
            if (Transform* b = bones[i].get()) bindposes_[i] = b->worldToLocalMatrix() * toWorld;
    }
    if (src->boneWeights().size() == src->vertices().size()) {
        weights_ = src->boneWeights();
    } else {
        AssignWeights(*src);
    }
    // A bone's reach is the largest distance from its origin to a vertex it has weight on:
    // vertices 0.5 and 2 away give 2. The test that skips a weight is the same as in UpdateSkin(),
    // so the box covers what is really moved.
    reach_.assign(nb, 0.0f);
    const auto& vs = src->vertices();
    for (size_t v = 0; v < vs.size() && v < weights_.size(); ++v) {
        const BoneWeight& w = weights_[v];
        const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
        for (int k = 0; k < 4; ++k) {
            if (wt[k] <= 0 || idx[k] < 0 || static_cast<size_t>(idx[k]) >= nb) continue;
            const auto b = static_cast<size_t>(idx[k]);
            reach_[b] = std::max(reach_[b], bindposes_[b].MultiplyPoint3x4(vs[v]).magnitude());
        }
    }
    // Planned with the binding, so that its lists are made where the binding's are.
    PlanChains();
}

void SkinnedMeshRenderer::AssignWeights(const Mesh& mesh) {
    const Mesh* src = &mesh;
    const size_t nb = bones.size();
    weights_.assign(src->vertices().size(), BoneWeight{});
    if (nb == 0) return;
    // Bone positions are brought into this renderer's space, where the vertices are, so that the
    // distances can be compared.
    std::vector<Vector3> bonePos(nb);
    for (size_t i = 0; i < nb; ++i)
        bonePos[i] = bones[i] ? transform().InverseTransformPoint(bones[i]->position()) : Vector3::zero();
    for (size_t v = 0; v < src->vertices().size(); ++v) {
        const Vector3& p = src->vertices()[v];
        int best = 0, second = -1;
        float d0 = std::numeric_limits<float>::max(), d1 = d0;
        for (size_t i = 0; i < nb; ++i) {
            const float d = (p - bonePos[i]).sqrMagnitude();
            // The old nearest bone becomes the second. For bone 0 this sets second to 0 as well,
            // and with a single bone it stays equal to best, which the test after the loop takes
            // as having no second.
            if (d < d0) {
                d1 = d0;
                second = best;
                d0 = d;
                best = static_cast<int>(i);
            } else if (d < d1) {
                d1 = d;
                second = static_cast<int>(i);
            }
        }
        BoneWeight w;
        w.boneIndex0 = best;
        if (second >= 0 && second != best) {
            // The nearest bone alone, blending with the second only where the two are about as near
            // (within a fifth of their summed distance), so joints bend smoothly and ends stay put.
            const float a = std::sqrt(d0), b = std::sqrt(d1);
            const float sum = a + b;
            // Distances 1 and 1.2 give 0.5 + 0.2 / (0.4 * 2.2), about 0.73 for the nearer bone and
            // 0.27 for the other; 1 and 1.5 already give 1 and 0. The test on sum avoids dividing
            // by zero when both bones sit on the vertex.
            const float w0 = sum > 1e-6f ? std::clamp(0.5f + (b - a) / (0.4f * sum), 0.5f, 1.0f) : 1.0f;
            w.boneIndex1 = second;
            w.weight0 = w0;
            w.weight1 = 1 - w0;
        }
        weights_[v] = w;
    }
}

void SkinnedMeshRenderer::UpdateSkin() {
    const Mesh* src = mesh_.get();
    if (!src) return;
    EnsureBinding();
    if (!skinned_) MakeSkinnedCopy(*src);
    const size_t nb = bones.size();
    // Each skin matrix goes from mesh space to the bone's bind space, out to the world by the
    // bone's present pose, and back into this renderer's space. The result can then be drawn with
    // the renderer's own matrix.
    const Matrix4x4 toLocal = transform().worldToLocalMatrix();
    std::vector<Matrix4x4>& skin = skin_;
    skin.resize(nb);
    for (size_t i = 0; i < nb; ++i)
        skin[i] = bones[i] ? toLocal * bones[i]->localToWorldMatrix() * bindposes_[i] : Matrix4x4::identity();
    const auto& vs = src->vertices();
    const auto& ns = src->normals();
    std::vector<Vector3>& outV = skinVertices_;
    std::vector<Vector3>& outN = skinNormals_;
    // After the last swap these buffers hold an older deformation, perhaps of another size. The
    // loop below writes each element anew.
    outV.resize(vs.size());
    outN.resize(ns.size());
    for (size_t v = 0; v < vs.size(); ++v) {
        if (nb == 0 || v >= weights_.size()) {
            outV[v] = vs[v];
            if (v < ns.size()) outN[v] = ns[v];
            continue;
        }
        const BoneWeight& w = weights_[v];
        const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
        Vector3 p, n;
        // Linear blending: the vertex is moved by each bone in turn and the results are summed by
        // weight. The weights are not rescaled here, so they must already sum to 1. Normals shrink
        // when directions are mixed and are normalised afterwards.
        for (int k = 0; k < 4; ++k) {
            if (wt[k] <= 0 || idx[k] < 0 || static_cast<size_t>(idx[k]) >= nb) continue;
            const Matrix4x4& m = skin[static_cast<size_t>(idx[k])];
            p += m.MultiplyPoint3x4(vs[v]) * wt[k];
            if (v < ns.size()) n += m.MultiplyVector(ns[v]) * wt[k];
        }
        outV[v] = p;
        if (v < ns.size()) outN[v] = n.normalized();
    }
    skinned_->SwapVertices(outV);
    // A mesh without normals leaves the copy's list empty too, so there is nothing to trade.
    if (!ns.empty()) skinned_->SwapNormals(outN);
    skinned_->RecalculateBounds();
    // Until FrameUpdate() sets it again, further DrawMesh() calls return this result without
    // deforming.
    poseChanged_ = false;
}

const Mesh* SkinnedMeshRenderer::DrawMesh() {
    if (poseChanged_ || !skinned_) UpdateSkin();
    return skinned_ ? skinned_.get() : mesh_.get();
}

// Deforms afresh even if the pose was already done this frame. Without a mesh, out is left as it
// was.
void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    UpdateSkin();
    if (skinned_) out = *skinned_;
}

namespace {
// An upper bound of how far a transform's local unit vector reaches in the world: the product of
// the largest local scale up the chain (rotations keep lengths; this holds under skew too).
float ScaleBound(const Transform* t) {
    float g = 1;
    for (; t; t = t->parent()) {
        const Vector3 s = t->localScale();
        // Absolute values, since a mirroring scale of -2 stretches as much as 2. A local scale of
        // (1, 2, 1) under a parent of (3, 1, 1) gives 6, which may be more than the true reach but
        // not less.
        g *= std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    }
    return g;
}
} // namespace

void SkinnedMeshRenderer::PlanChains() const {
    planned_ = true;
    destructionStamp_ = Transform::destructions();
    plannedBones_.clear();
    for (const auto& b : bones) plannedBones_.push_back(b.id());
    chain_.clear();
    looseBones_.clear();
    // The chains hang from the nearest transform that every moving bone is below (the root bone
    // need not be it: it is whichever bone the mesh named first).
    const Transform* root = nullptr;
    for (size_t i = 0; i < bones.size(); ++i) {
        const Transform* b = bones[i].get();
        // A bone with no reach moves no vertex away from its own origin, and including it could
        // pull the root needlessly far up.
        if (!b || reach_[i] <= 0) continue;
        if (!root) {
            root = b;
            continue;
        }
        while (root && !b->IsChildOf(*root)) root = root->parent();
        // The bones share no ancestor. The root stays null, the chain stays empty and all moving
        // bones go to looseBones_ below.
        if (!root) break;
    }
    if (root) chain_.push_back({root, root->id(), -1, 0.0f});
    // Every transform between the root and a bone joins the plan once, after its parent.
    for (size_t i = 0; i < bones.size(); ++i) {
        const Transform* b = bones[i].get();
        if (!b || reach_[i] <= 0) continue;
        if (!root || !b->IsChildOf(*root)) {
            looseBones_.push_back(i);
            continue;
        }
        pathScratch_.clear();
        // Collected from the bone upwards and then walked backwards, so that a parent has its
        // index before its child needs it. If the bone is the root itself the path is empty and
        // its reach goes to node 0.
        for (const Transform* t = b; t != root; t = t->parent()) pathScratch_.push_back(t);
        int parent = 0;
        for (auto it = pathScratch_.rbegin(); it != pathScratch_.rend(); ++it) {
            int found = -1;
            for (size_t k = 1; k < chain_.size() && found < 0; ++k)
                if (chain_[k].transform == *it) found = static_cast<int>(k);
            if (found < 0) {
                found = static_cast<int>(chain_.size());
                chain_.push_back({*it, (*it)->id(), parent, 0.0f});
            }
            parent = found;
        }
        // Two entries of bones may name the same transform, so the larger reach counts.
        chain_[static_cast<size_t>(parent)].reach = std::max(chain_[static_cast<size_t>(parent)].reach, reach_[i]);
    }
    // The first half holds distances, the second half gains. The zero written to the first
    // distance is the root's, and chainRadius() relies on it.
    chainScratch_.assign(chain_.size() * 2, 0.0f);
}

// Must pass before the raw pointers in chain_ are followed, because a destroyed transform would
// leave one dangling. Changed parents are not noticed here but in bounds().
bool SkinnedMeshRenderer::PlanHolds() const {
    if (!planned_ || plannedBones_.size() != bones.size()) return false;
    for (size_t i = 0; i < bones.size(); ++i)
        if (plannedBones_[i] != bones[i].id()) return false;
    // The plan's transforms are looked up again only after some transform was destroyed.
    if (destructionStamp_ != Transform::destructions()) {
        for (const ChainNode& node : chain_)
            if (!Object::IsAlive(node.id)) return false;
        destructionStamp_ = Transform::destructions();
    }
    return true;
}

Bounds SkinnedMeshRenderer::bounds() const {
    bool any = false;
    Vector3 mn, mx;
    // Widens the box by a cube of half side r around c; the first call sets it.
    auto add = [&](const Vector3& c, float r) {
        const Vector3 e = Vector3::one() * r;
        mn = any ? Vector3::Min(mn, c - e) : c - e;
        mx = any ? Vector3::Max(mx, c + e) : c + e;
        any = true;
    };
    if (bound_ && reach_.size() == bones.size()) {
        if (!PlanHolds()) PlanChains();
        // Per node, how far it can be from the root and how far a unit of its space reaches; false
        // when a node has another parent than planned, which calls for a new plan.
        auto chainRadius = [this](float& radius) {
            float* dist = chainScratch_.data();
            float* gain = dist + chain_.size();
            // With a root scale of 2 and a child at offset 3, scale 1 and reach 0.5, the child's
            // distance is 2 * 3 = 6, its gain 2 and the radius 6 + 0.5 * 2 = 7.
            gain[0] = ScaleBound(chain_[0].transform);
            radius = chain_[0].reach * gain[0];
            for (size_t k = 1; k < chain_.size(); ++k) {
                const ChainNode& node = chain_[k];
                const auto p = static_cast<size_t>(node.parent);
                if (node.transform->parent() != chain_[p].transform) return false;
                const Vector3 s = node.transform->localScale();
                dist[k] = dist[p] + gain[p] * node.transform->localPosition().magnitude();
                gain[k] = gain[p] * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
                radius = std::max(radius, dist[k] + node.reach * gain[k]);
            }
            return true;
        };
        float radius = 0;
        // A changed parent calls for one new plan. It is made from the present hierarchy, so the
        // second pass finds the parents as planned.
        if (!chain_.empty() && !chainRadius(radius)) {
            PlanChains();
            if (!chain_.empty()) chainRadius(radius);
        }
        if (chain_.size() > 1 || (chain_.size() == 1 && chain_[0].reach > 0)) {
            // A hair more than the sum, for the rounding of the matrices that place the vertices.
            add(chain_[0].transform->position(), radius * (1 + 1e-5f) + 1e-6f);
        }
        for (size_t i : looseBones_) {
            const Transform* b = bones[i].get();
            if (!b) continue;
            add(b->position(), reach_[i] * ScaleBound(b));
        }
    }
    if (any) {
        Bounds out;
        out.SetMinMax(mn, mx);
        return out;
    }
    // Not bound yet, or no bone moves a vertex: the box of the deformed copy, or else of the
    // source mesh, has to do.
    const Mesh* m = skinned_ ? skinned_.get() : mesh_.get();
    return TransformBounds(transform().localToWorldMatrix(), m ? m->bounds() : Bounds());
}

} // namespace eng
