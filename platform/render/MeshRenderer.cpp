#include "platform/render/MeshRenderer.h"

#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

Mesh* MeshFilter::mesh() {
    if (!own_) {
        const MeshPtr& src = mesh_.ptr();
        auto copy = std::make_shared<Mesh>(src ? *src : Mesh());
        if (src) copy->name = src->name + " Instance";
        mesh_ = MeshRef(std::move(copy));
        own_ = true;
        ++Changes();
    }
    return mesh_.get();
}

void MeshFilter::Fields(FieldVisitor& f) {
    AssetUserScope scope(*this, "MeshFilter");
    const Mesh* before = mesh_.get();
    f("mesh", mesh_);
    if (mesh_.get() != before) own_ = false;
    ++Changes();
}

Mesh* MeshRenderer::drawMesh() const {
    if (!filter_) filter_ = GetComponent<MeshFilter>();
    const MeshFilter* filter = filter_.get();
    return filter && filter->sharedMesh() ? filter->sharedMesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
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
    skinned_->SetPrivateToRenderer();
    skinned_->name = src.name + " (Skinned)";
}

void SkinnedMeshRenderer::Start() { UpdateSkin(); }

void SkinnedMeshRenderer::EnsureBinding() {
    if (bound_) return;
    const Mesh* src = mesh_.get();
    if (!src) return;
    bound_ = true;
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    const size_t nb = bones.size();
    // Bindposes from the mesh if it has them for every bone, else from the bones' poses now.
    if (src->bindposes().size() == nb) {
        bindposes_ = src->bindposes();
    } else {
        bindposes_.assign(nb, Matrix4x4::identity());
        for (size_t i = 0; i < nb; ++i)
            if (Transform* b = bones[i].get()) bindposes_[i] = b->worldToLocalMatrix() * toWorld;
    }
    if (src->boneWeights().size() == src->vertices().size()) {
        weights_ = src->boneWeights();
    } else {
        AssignWeights(*src);
    }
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
}

void SkinnedMeshRenderer::AssignWeights(const Mesh& mesh) {
    const Mesh* src = &mesh;
    const size_t nb = bones.size();
    weights_.assign(src->vertices().size(), BoneWeight{});
    if (nb == 0) return;
    std::vector<Vector3> bonePos(nb);
    for (size_t i = 0; i < nb; ++i)
        bonePos[i] = bones[i] ? transform().InverseTransformPoint(bones[i]->position()) : Vector3::zero();
    for (size_t v = 0; v < src->vertices().size(); ++v) {
        const Vector3& p = src->vertices()[v];
        int best = 0, second = -1;
        float d0 = std::numeric_limits<float>::max(), d1 = d0;
        for (size_t i = 0; i < nb; ++i) {
            const float d = (p - bonePos[i]).sqrMagnitude();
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
    const Matrix4x4 toLocal = transform().worldToLocalMatrix();
    std::vector<Matrix4x4>& skin = skin_;
    skin.resize(nb);
    for (size_t i = 0; i < nb; ++i)
        skin[i] = bones[i] ? toLocal * bones[i]->localToWorldMatrix() * bindposes_[i] : Matrix4x4::identity();
    const auto& vs = src->vertices();
    const auto& ns = src->normals();
    std::vector<Vector3>& outV = skinVertices_;
    std::vector<Vector3>& outN = skinNormals_;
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
    if (!ns.empty()) skinned_->SwapNormals(outN);
    skinned_->RecalculateBounds();
    poseChanged_ = false;
}

const Mesh* SkinnedMeshRenderer::DrawMesh() {
    if (poseChanged_ || !skinned_) UpdateSkin();
    return skinned_ ? skinned_.get() : mesh_.get();
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    UpdateSkin();
    if (skinned_) out = *skinned_;
}

Bounds SkinnedMeshRenderer::bounds() const {
    bool any = false;
    Vector3 mn, mx;
    if (bound_ && reach_.size() == bones.size()) {
        for (size_t i = 0; i < bones.size(); ++i) {
            const Transform* b = bones[i].get();
            if (!b || reach_[i] <= 0) continue;
            const Vector3 s = b->lossyScale();
            const float r = reach_[i] * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            const Vector3 c = b->position();
            const Vector3 e = Vector3::one() * r;
            mn = any ? Vector3::Min(mn, c - e) : c - e;
            mx = any ? Vector3::Max(mx, c + e) : c + e;
            any = true;
        }
    }
    if (any) {
        Bounds out;
        out.SetMinMax(mn, mx);
        return out;
    }
    const Mesh* m = skinned_ ? skinned_.get() : mesh_.get();
    return TransformBounds(transform().localToWorldMatrix(), m ? m->bounds() : Bounds());
}

} // namespace eng
