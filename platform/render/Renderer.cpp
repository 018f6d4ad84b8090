/*
 * Keeps the list of switched-on renderers, each one's materials, and the step that turns a
 * visibility change into hook calls. OnEnable gives a renderer a slot in registry_ and the same
 * slot in records_; Unregister, reached from OnDisable or the destructor, takes it back, so the
 * two lists must grow, shrink and reorder together. Materials also live in two lists matched by
 * index: materials_ holds the shared ones, own_ this renderer's copies, where null means none was
 * made. Drawing asks own_ first.
 */
#include "platform/render/Renderer.h"

#include "platform/math/Mathf.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <array>

namespace eng {

std::vector<Renderer*> Renderer::registry_;
std::vector<Renderer::VisibilityRecord> Renderer::records_;
std::vector<Renderer*> Renderer::updating_;
uint64_t Renderer::enables_ = 0;
uint64_t Renderer::reads_ = 0;
RenderSystem* Renderer::owing_ = nullptr;

size_t Renderer::prepared_ = 0;
size_t Renderer::preparedUpdating_ = 0;

namespace {
// Grows capacity only, never the size, and at least doubles it, so that a count rising by one does
// not reallocate each time: with capacity 8, asking for 9 reserves 16.
template <class T>
void Room(std::vector<T>& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}
} // namespace

Renderer::~Renderer() {
    // Destruction without the disable hook (an object that never went live) still leaves the list.
    Unregister();
    if (counted_) {
        --prepared_;
        if (updatesEachFrame_) --preparedUpdating_;
    }
}

void Renderer::Prepare() {
    // Room in the lists for every renderer made, switched on or not, so that one switched on for
    // the first time in the middle of play (a pooled effect) does not grow them.
    if (counted_) return;
    counted_ = true;
    Room(registry_, ++prepared_);
    Room(records_, prepared_);
    // updatesEachFrame_ must keep its value from here on: the destructor reads it again to give
    // the count back.
    if (updatesEachFrame_) Room(updating_, ++preparedUpdating_);
}

void Renderer::Unregister() {
    if (registryIndex_ == SIZE_MAX) return;
    // Swap-remove keeps the list dense; the moved renderer learns its new slot.
    Renderer* last = registry_.back();
    // With slots A, B, C, removing A leaves C, B, and C's index becomes 0. The order of slots
    // therefore means nothing, and an index is good only until the next removal.
    registry_[registryIndex_] = last;
    records_[registryIndex_] = records_.back();
    last->registryIndex_ = registryIndex_;
    registry_.pop_back();
    records_.pop_back();
    // Cleared after the moved renderer's index is written: when this renderer is itself the last,
    // that write lands on it and would otherwise leave it a stale slot.
    registryIndex_ = SIZE_MAX;
    if (updatingIndex_ != SIZE_MAX) {
        Renderer* lastUpdating = updating_.back();
        updating_[updatingIndex_] = lastUpdating;
        lastUpdating->updatingIndex_ = updatingIndex_;
        updating_.pop_back();
        updatingIndex_ = SIZE_MAX;
    }
}

std::vector<MaterialPtr> Renderer::sharedMaterials() const {
    std::vector<MaterialPtr> out;
    out.reserve(materials_.size());
    for (const auto& m : materials_) out.push_back(m.ptr());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<MaterialPtr>& materials) {
    materials_.clear();
    for (const auto& m : materials) materials_.emplace_back(m);
    // Drops the own copies, so drawing goes back to the shared materials just set.
    own_.assign(materials_.size(), nullptr);
}

MaterialPtr Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].ptr(); }

void Renderer::SetSharedMaterial(MaterialPtr m) {
    if (materials_.empty()) materials_.resize(1);
    own_.resize(materials_.size());
    materials_[0] = MaterialRef(std::move(m));
    own_[0] = nullptr;
}

Material* Renderer::material() {
    if (materials_.empty()) {
        materials_.resize(1);
        own_.assign(1, nullptr);
    }
    own_.resize(materials_.size());
    // Copied once; later calls return the same object. materials_[0] stays as it was, so
    // sharedMaterial() still gives the source.
    if (!own_[0]) {
        const MaterialPtr& src = materials_[0].ptr();
        own_[0] = std::make_shared<Material>(src ? *src : *Material::Default());
        own_[0]->name += " (Instance)";
    }
    return own_[0].get();
}

MaterialPtr Renderer::instanceMaterial() {
    material();
    return own_[0];
}

void Renderer::SetMaterial(MaterialPtr m) {
    if (materials_.empty()) materials_.resize(1);
    own_.resize(materials_.size());
    materials_[0] = MaterialRef(m);
    // Filling both lists makes material() return m itself instead of copying it.
    own_[0] = std::move(m);
}

std::vector<Material*> Renderer::materials() {
    own_.resize(materials_.size());
    std::vector<Material*> out;
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (!own_[i]) {
            const MaterialPtr& src = materials_[i].ptr();
            own_[i] = std::make_shared<Material>(src ? *src : *Material::Default());
            own_[i]->name += " (Instance)";
        }
        out.push_back(own_[i].get());
    }
    return out;
}

Material* Renderer::MaterialForDraw(int submesh) const {
    if (materials_.empty()) return Material::Default().get();
    // A submesh past the end uses the last material: with two materials, submesh 5 gives index 1.
    const size_t i = static_cast<size_t>(Mathf::Clamp(submesh, 0, static_cast<int>(materials_.size()) - 1));
    if (i < own_.size() && own_[i]) return own_[i].get();
    Material* m = materials_[i].get();
    return m ? m : Material::Default().get();
}

void Renderer::Fields(FieldVisitor& f) {
    AssetUserScope scope(*this, typeName());
    f("materials", materials_);
    f("sortingOrder", sortingOrder);
    f("receiveFog", receiveFog);
    // The visitor may have changed the number of materials.
    own_.resize(materials_.size());
}

void Renderer::OnEnable() {
    if (registryIndex_ != SIZE_MAX) return;
    registryIndex_ = registry_.size();
    registry_.push_back(this);
    records_.emplace_back();
    // The record starts from the renderer's own flag, so the two agree from the first frame.
    records_.back().visible = visible_;
    records_.back().enabledAt = ++enables_;
    if (updatesEachFrame_) {
        updatingIndex_ = updating_.size();
        updating_.push_back(this);
    }
}

void Renderer::OnDisable() {
    // Leaves the lists first, so SetVisible finds no record to write and only flips the flag and
    // calls the hooks.
    Unregister();
    if (visible_ && !gameObject().destroying()) SetVisible(false);
    // Covers an object being destroyed, which gets no hook.
    visible_ = false;
}

bool Renderer::isVisible() const {
    ++reads_;
    if (owing_ && registryIndex_ != SIZE_MAX) return owing_->OwedAnswer(registryIndex_);
    return visible_;
}

void Renderer::SetVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    if (registryIndex_ != SIZE_MAX) records_[registryIndex_].visible = v;
    // The hooks may add components; walk a snapshot, on the stack for the usual few components.
    constexpr size_t kInline = 16;
    std::array<Component*, kInline> inlineTargets{};
    std::vector<Component*> moreTargets;
    const auto& all = gameObject().components();
    if (all.size() > kInline) moreTargets.reserve(all.size());
    size_t count = 0;
    for (const auto& c : all) {
        if (c.get() == this || !(c->hookMask() & kHookVisibility)) continue;
        if (all.size() > kInline)
            moreTargets.push_back(c.get());
        else
            inlineTargets[count] = c.get();
        ++count;
    }
    Component* const* targets = all.size() > kInline ? moreTargets.data() : inlineTargets.data();
    for (size_t i = 0; i < count; ++i) {
        Component* c = targets[i];
        // Asked just before the call, since an earlier hook may have switched this component off.
        if (!c->isActiveAndEnabled()) continue;
        World::Guard(*c, v ? "OnBecameVisible" : "OnBecameInvisible", [&] {
            if (v)
                c->OnBecameVisible();
            else
                c->OnBecameInvisible();
        });
    }
}

Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    // Centre moves with the matrix; extents grow by the absolute rotation-scale part.
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    Vector3 ext;
    for (int row = 0; row < 3; ++row) {
        float s = 0;
        // Absolute values keep turned axes from cancelling: extents (1, 1, 1) turned 45 degrees
        // about z give x = 0.707 + 0.707 = 1.414, and z stays 1. The matrix is indexed column
        // first.
        for (int col = 0; col < 3; ++col) s += Mathf::Abs(m.m[col][row]) * (col == 0 ? e.x : col == 1 ? e.y : e.z);
        (row == 0 ? ext.x : row == 1 ? ext.y : ext.z) = s;
    }
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}

} // namespace eng
