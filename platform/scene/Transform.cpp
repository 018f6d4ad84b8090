/*
 * Keeps local pose values as the source and derives world values from them on demand. Setters
 * write local values, converting from world space through the parent where needed, then mark the
 * whole subtree dirty; the next read recomputes through the ancestors and caches the result.
 * Marking also bumps a version that is mirrored in a table shared by all transforms, whose slots
 * are recycled. Re-parenting relinks the hierarchy, hands the subtree to another scene if
 * necessary, and either restores the world pose or lets it follow the new parent.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

#include <algorithm>
#include <iterator>

namespace eng {

namespace {
// Slots given back by destroyed transforms. They are used up before the stamp table grows, so its
// length follows the largest number of transforms alive at once.
std::vector<uint32_t>& FreeStampSlots() {
    static std::vector<uint32_t> slots;
    return slots;
}
} // namespace

Transform::Transform() {
    auto& stamps = Stamps();
    auto& free = FreeStampSlots();
    if (free.empty()) {
        stampSlot_ = static_cast<uint32_t>(stamps.size());
        stamps.push_back(version_);
        // Room to hand back every slot: destroying objects allocates nothing.
        if (free.capacity() < stamps.capacity()) free.reserve(stamps.capacity());
    } else {
        stampSlot_ = free.back();
        free.pop_back();
        stamps[stampSlot_] = version_;
    }
}

Transform::~Transform() {
    FreeStampSlots().push_back(stampSlot_);
    ++Destructions();
}

// Each batch takes a fresh number, so marks left on transforms by an earlier batch need no
// clearing.
void Transform::BeginChangeBatch() {
    static uint32_t batches = 0;
    if (++batches == 0) ++batches; // 0 means no batch
    Batch() = batches;
}

// The table's address is fetched once for the whole walk, which holds because marking creates no
// transform and so cannot make the table grow.
void Transform::MarkDirty() { MarkSubtree(Stamps().data(), Batch()); }

void Transform::MarkSubtree(uint64_t* stamps, uint32_t batch) {
    // Always walk the whole subtree: consumers clear hasChanged independently of the cache. Within
    // a batch, once is enough: the walk of the first mark covered the whole subtree.
    if (batch) {
        if (batchMark_ == batch) return;
        batchMark_ = batch;
    }
    dirty_ = true;
    scaleDirty_ = true;
    hasChanged = true;
    stamps[stampSlot_] = ++version_;
    for (Transform* c : children_) c->MarkSubtree(stamps, batch);
}

void Transform::SetLocalPosition(const Vector3& v) {
    localPosition_ = v;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& v) {
    localScale_ = v;
    MarkDirty();
}

// Asking the parent first refreshes dirty ancestors, and the recursion stops at the first clean
// one. Matrix and world rotation are refreshed together under one flag, which is why rotation()
// calls this and drops the result.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        if (parent_) {
            localToWorld_ = parent_->localToWorldMatrix() * local;
            // Built from rotations alone rather than read out of the matrix, so scale does not
            // enter into it.
            worldRotation_ = parent_->rotation() * localRotation_;
        } else {
            localToWorld_ = local;
            worldRotation_ = localRotation_;
        }
        dirty_ = false;
    }
    return localToWorld_;
}

Vector3 Transform::position() const { return localToWorldMatrix().GetPosition(); }

void Transform::SetPosition(const Vector3& v) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(v) : v;
    MarkDirty();
}

Quaternion Transform::rotation() const {
    localToWorldMatrix();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // world one, in that order.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& pos, const Quaternion& rot) {
    // Both follow from the parent alone, which marking this subtree leaves as it is: one walk.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * rot : rot).normalized();
    localPosition_ = parent_ ? parent_->InverseTransformPoint(pos) : pos;
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    // Bones ask for it every frame; kept behind its own dirty flag, which a change anywhere above sets.
    if (scaleDirty_) {
        // A parent scale of (2, 2, 2) and a local scale of (3, 1, 1) give (6, 2, 2).
        lossyScale_ = parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
        scaleDirty_ = false;
    }
    return lossyScale_;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Most parents that objects are placed under in play (a pool's home, a level's holders) are
    // neither turned nor scaled: their inverse is a shift back, with no 4x4 inverse to work out.
    const glm::mat4& m = localToWorldMatrix().m;
    // The matrix is indexed by column, then row, so column 3 holds the shift: with (5, 0, 0)
    // there, the point (7, 1, 0) becomes (2, 1, 0). The comparisons are exact; a parent that is
    // off by rounding just takes the full inverse below.
    if (m[0][0] == 1 && m[1][1] == 1 && m[2][2] == 1 && m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 &&
        m[1][2] == 0 && m[2][0] == 0 && m[2][1] == 0)
        return Vector3(p.x - m[3][0], p.y - m[3][1], p.z - m[3][2]);
    return worldToLocalMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return worldToLocalMatrix().MultiplyVector(v);
}

void Transform::Translate(const Vector3& delta, Space space) {
    // A Self delta is turned but not scaled: (1, 0, 0) moves one world unit even under a scale of
    // 2.
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays
    // as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : gameObject().scene().rootTransforms();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& siblings = parent_ ? parent_->children_ : gameObject().scene().roots_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // The index counts places after the transform is taken out: in A, B, C, moving A to 1 gives B,
    // A, C, and moving it to 5 is clamped to 2 and gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

// The clamp in SetSiblingIndex turns this oversized index into the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(1u << 30)); }

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as its own child; SetParent relies on that
    // to refuse a transform as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Takes the first child whose name matches at each level and never backs up to try a later sibling
// of the same name. An empty path gives this transform, and empty parts are skipped, so "a//b"
// reads as "a/b".
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        t = next;
    }
    return const_cast<Transform*>(t);
}

void Transform::DetachFromParent() {
    if (parent_) {
        // From the back: a pool's home holds many children, and the one leaving is mostly the
        // last one that came back.
        auto& s = parent_->children_;
        const auto it = std::find(s.rbegin(), s.rend(), this);
        // A reverse iterator's base() points one past its element, so it is advanced first to
        // erase the element found.
        if (it != s.rend()) s.erase(std::next(it).base());
        parent_ = nullptr;
    } else {
        gameObject().scene().RemoveRoot(this);
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("SetParent: '" + gameObject().name() + "' cannot become a child of its own descendant");
        return;
    }
    // The world pose is only worked out when it is to be kept.
    Vector3 worldPos, worldScale;
    Quaternion worldRot;
    // Read before any relinking, since these getters work through the old parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }

    GameObject& go = gameObject();
    // Ownership moves before the links change, so that both AddRoot and RemoveRoot below act on
    // the scene the object is now in.
    if (newParent && &newParent->gameObject().scene() != &go.scene())
        Scene::MoveSubtree(go, newParent->gameObject().scene());
    DetachFromParent();
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(this);
    else
        go.scene().AddRoot(this);

    if (worldPositionStays) {
        if (parent_) {
            Vector3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 becomes local 3; under a parent scale of 0
            // no local value could restore it, so 6 is kept.
            auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
            localRotation_ = (Quaternion::Inverse(parent_->rotation()) * worldRot).normalized();
            localPosition_ = parent_->InverseTransformPoint(worldPos);
        } else {
            localScale_ = worldScale;
            localRotation_ = worldRot;
            localPosition_ = worldPos;
        }
    }
    MarkDirty();
    // A root has nothing above it to switch it off, hence true.
    go.UpdateActiveInHierarchy(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

} // namespace eng
