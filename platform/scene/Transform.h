#pragma once
// Position, rotation and scale in a parent hierarchy. World values are cached behind a dirty flag
// that a change to any ancestor sets.
#include "platform/math/Matrix4x4.h"
#include "platform/scene/Component.h"

#include <vector>

namespace eng {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform();
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& v);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& v);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    Vector3 position() const;
    void SetPosition(const Vector3& v);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // World scale as the product of the local scales up the chain (exact without skew).
    Vector3 lossyScale() const;
    void SetPositionAndRotation(const Vector3& pos, const Quaternion& rot);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Directions ignore scale; vectors do not.
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    // Re-parents. With worldPositionStays the world pose is kept and the local values change;
    // without it the local values are kept and the world pose follows the new parent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Room for n children, so that hanging that many under this transform later allocates nothing.
    void ReserveChildren(int n) { children_.reserve(static_cast<size_t>(n < 0 ? 0 : n)); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    Transform& root();
    bool IsChildOf(const Transform& ancestor) const;
    // Path of child names separated by '/', relative to this transform.
    Transform* Find(std::string_view path) const;

    // Set by every change of this transform or an ancestor; cleared by whoever consumes it.
    bool hasChanged = true;
    // Bumps on every change of the world pose; cheap change detection for caches.
    uint64_t version() const { return version_; }
    // The same version in a dense table of every transform's, at this transform's slot: a cache
    // that checks many transforms each frame reads one array instead of touching each transform.
    uint32_t stampSlot() const { return stampSlot_; }
    static uint64_t StampAt(uint32_t slot) { return Stamps()[slot]; }
    // Between these, a transform whose world pose was marked changed once is not marked again (its
    // subtree was marked with it): writers that set many transforms of one hierarchy at once, parents
    // and children alike, walk each subtree once. Nothing may read world values in between.
    static void BeginChangeBatch();
    static void EndChangeBatch() { Batch() = 0; }

    // Bumps whenever any transform is destroyed: raw transforms kept by a cache stay valid while it
    // stands still.
    static uint64_t destructions() { return Destructions(); }

private:
    friend class GameObject;
    friend class Scene;
    friend class World;
    void MarkDirty();
    void MarkSubtree(uint64_t* stamps, uint32_t batch);
    void DetachFromParent();
    static std::vector<uint64_t>& Stamps();
    static uint32_t& Batch() {
        static uint32_t batch = 0;
        return batch;
    }
    static uint64_t& Destructions() {
        static uint64_t changes = 0;
        return changes;
    }

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    mutable Matrix4x4 localToWorld_;
    mutable Quaternion worldRotation_;
    mutable bool dirty_ = true;
    mutable Vector3 lossyScale_{1, 1, 1};
    mutable bool scaleDirty_ = true;
    uint64_t version_ = 0;
    uint32_t stampSlot_ = 0;
    uint32_t batchMark_ = 0;
};

inline std::vector<uint64_t>& Transform::Stamps() {
    static std::vector<uint64_t> stamps;
    return stamps;
}

} // namespace eng
