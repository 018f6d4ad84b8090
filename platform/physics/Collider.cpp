/*
 * Turns each collider's fields and transform into plain shape geometry, and ties the component's
 * life to the physics world. BuildGeometry validates the scale and fields, then fills a Geometry
 * whose frame is the transform's rotation times MirrorTurn; bounds() takes the same path to
 * compute a world box on demand. The shapeKey hashes tell a caller when a shape's own parameters
 * changed. Enabling registers with the current world, while disabling and destruction go through
 * the world_ pointer the collider already holds.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace eng {
namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Cheap change key over the parameters of a shape.
struct KeyHash {
    uint64_t h = 1469598103934665603ull;
    KeyHash& Add(uint64_t v) {
        // Shifting the running hash into each step makes order count, so centres (1, 0, 0) and (0,
        // 1, 0) give different keys.
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return *this;
    }
    // Hashes the bits, not the value: 0.0f and -0.0f compare equal but give different keys.
    KeyHash& Add(float f) { return Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
    KeyHash& Add(const Vector3& v) { return Add(v.x).Add(v.y).Add(v.z); }
};

bool ScaleOk(const Vector3& s, const char*& reason) {
    // Must be tested on its own: NaN == 0 is false, so a NaN scale would pass the zero test below.
    if (!Finite(s)) {
        reason = "a non-finite scale";
        return false;
    }
    // A negative component mirrors the shape; only a flattened one is degenerate.
    if (s.x == 0 || s.y == 0 || s.z == 0) {
        reason = "a zero scale";
        return false;
    }
    return true;
}

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

class PointsSource final : public IConvexMeshSource {
public:
    explicit PointsSource(std::vector<Vector3> p) : points_(std::move(p)) {}
    std::span<const Vector3> colliderVertices() const override { return points_; }
    // The points never change after construction, so a constant will do; a new set of points is a
    // new source, which MeshCollider counts as an assignment.
    uint64_t colliderVersion() const override { return 0; }

private:
    std::vector<Vector3> points_;
};

// Distance-based volume test: four points spanning a tetrahedron of real size.
bool HasVolume(std::span<const Vector3> pts, const Vector3& scale) {
    // Picks the point farthest from the first, then the one farthest from that line, then measures
    // the greatest distance from the plane of the three. Needs at least one point; the caller has
    // already required four.
    auto P = [&](size_t i) { return Vector3::Scale(pts[i], scale); };
    const Vector3 a = P(0);
    size_t ib = 0;
    float best = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (float d = (P(i) - a).sqrMagnitude(); d > best) best = d, ib = i;
    const float extent = std::sqrt(best);
    // The tolerance grows with the shape: an extent of 10 needs a width and a thickness of about
    // 0.001.
    const float eps = 1e-4f * extent + 1e-7f;
    if (extent < 1e-6f) return false;
    const Vector3 b = P(ib);
    const Vector3 ab = (b - a) / extent;
    size_t ic = 0;
    best = 0;
    // ab has unit length, so the length of the cross product is the point's distance from the line
    // through a and b.
    for (size_t i = 0; i < pts.size(); ++i)
        if (float d = Vector3::Cross(P(i) - a, ab).magnitude(); d > best) best = d, ic = i;
    if (best < eps) return false;
    const Vector3 n = Vector3::Cross(b - a, P(ic) - a).normalized();
    best = 0;
    for (size_t i = 0; i < pts.size(); ++i) best = std::max(best, std::fabs(Vector3::Dot(P(i) - a, n)));
    return best >= eps;
}

} // namespace

// Extra turn to apply on the right of the transform's rotation. Only ancestors are searched,
// because the object's own negative scale already reaches the shape through the signs of the lossy
// scale.
Quaternion MirrorTurn(const Transform& t) {
    bool mirrored = false;
    for (const Transform* p = t.parent(); p && !mirrored; p = p->parent()) {
        const Vector3 s = p->localScale();
        mirrored = s.x < 0 || s.y < 0 || s.z < 0;
    }
    if (!mirrored) return Quaternion::identity();
    // The shape's axes are the matrix columns, each turned back along its own negative scale, so
    // that the shape's scaled points (signs included) land where the transform puts them.
    const glm::mat4& m = t.localToWorldMatrix().m;
    const Vector3 s = t.lossyScale();
    Vector3 c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = Vector3{m[i][0], m[i][1], m[i][2]};
        const float len = c[i].magnitude();
        // Written as !(len > 0) so that NaN fails too. A collapsed axis has no direction to
        // recover, so no turn is applied.
        if (!(len > 0) || !std::isfinite(len) || s[i] == 0) return Quaternion::identity();
        // Makes the column unit length and undoes its sign: (-2, 0, 0) with scale -2 becomes (1,
        // 0, 0).
        c[i] = c[i] * ((s[i] < 0 ? -1.0f : 1.0f) / len);
    }
    // Shear from non-uniform scale under a rotation is dropped, as the lossy scale drops it.
    const Vector3 x = c[0];
    Vector3 y = c[1] - x * Vector3::Dot(c[1], x);
    if (y.sqrMagnitude() < 1e-12f) return Quaternion::identity();
    y = y.normalized();
    // Taken from x and y rather than from c[2], so the basis is always right-angled with
    // determinant +1, as quat_cast needs.
    const Vector3 z = Vector3::Cross(x, y);
    glm::mat3 basis(glm::vec3(x.x, x.y, x.z), glm::vec3(y.x, y.y, y.z), glm::vec3(z.x, z.y, z.z));
    const Quaternion frame = Quaternion::FromGlm(glm::quat_cast(basis)).normalized();
    return (Quaternion::Inverse(t.rotation()) * frame).normalized();
}

// Collider ---------------------------------------------------------------------------------------

Collider::Collider() : spare_(new ColliderSlot()) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->MakeRoom(*this);
}

Collider::~Collider() {
    // The derived part is already destroyed here, so Unregister must not call shapeType,
    // BuildGeometry or shapeKey on this collider.
    if (world_) world_->Unregister(*this);
    if (roomIn_) PhysicsWorld::GiveRoomBack(*this);
}

void Collider::Prepare() {
    if (roomIn_) PhysicsWorld::MakeEntryRoom(*this);
}

void Collider::Fields(FieldVisitor& f) {
    f("isTrigger", isTrigger);
    f("material", material);
}

void Collider::OnEnable() {
    // With no current world the collider stays unregistered, and nothing here tries again until
    // the next OnEnable.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // While a slot exists the world's record decides, and a slot without an owner means static.
    // Otherwise the hierarchy is searched from this object upwards, passing over disabled bodies.
    if (slot_) return slot_->owner ? slot_->owner->body : nullptr;
    for (const GameObject* go = &gameObject(); go; go = go->parentObject())
        if (auto* rb = go->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation() * MirrorTurn(t);
    Geometry g;
    const char* reason = nullptr;
    // A non-finite position yields an empty box at the origin, so NaN never reaches the caller
    // through the centre.
    if (!Finite(p) || !BuildGeometry(t.lossyScale(), g, reason)) return Bounds(Finite(p) ? p : Vector3{}, {});
    const Vector3 ex = q * Vector3::right(), ey = q * Vector3::up(), ez = q * Vector3::forward();
    auto abs3 = [](const Vector3& v) { return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; };
    const Vector3 c = p + q * g.center;
    Bounds b;
    switch (g.type) {
    case ColliderShape::Box:
        b.center = c;
        // Each world axis sums what the three turned half sizes reach along it: a unit cube turned
        // 45 degrees about y gets extents of about (0.707, 0.5, 0.707).
        b.extents = abs3(ex) * g.halfExtents.x + abs3(ey) * g.halfExtents.y + abs3(ez) * g.halfExtents.z;
        break;
    case ColliderShape::Sphere:
        b.center = c;
        b.extents = Vector3::one() * g.radius;
        break;
    case ColliderShape::Capsule: {
        const Vector3 axis = g.axis == 0 ? ex : (g.axis == 1 ? ey : ez);
        b.center = c;
        // The box of the segment between the sphere centres, widened by the radius: halfHeight 0.5
        // and radius 0.5 along x give (1, 0.5, 0.5).
        b.extents = abs3(axis) * g.halfHeight + Vector3::one() * g.radius;
        break;
    }
    case ColliderShape::ConvexMesh: {
        // Starts from a real point, since starting from zero would stretch the box to the origin.
        // BuildGeometry guarantees at least four points.
        Vector3 mn = p + q * Vector3::Scale(g.points[0], g.scale), mx = mn;
        for (const Vector3& v : g.points) {
            const Vector3 w = p + q * Vector3::Scale(v, g.scale);
            mn = Vector3::Min(mn, w);
            mx = Vector3::Max(mx, w);
        }
        b.SetMinMax(mn, mx);
        break;
    }
    }
    return b;
}

// Shapes -----------------------------------------------------------------------------------------

void BoxCollider::Fields(FieldVisitor& f) {
    Collider::Fields(f);
    f("center", center);
    f("size", size);
}

bool BoxCollider::BuildGeometry(const Vector3& s, Geometry& g, const char*& reason) const {
    if (!ScaleOk(s, reason)) return false;
    if (!Finite(size) || !Finite(center) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        reason = "a zero, negative or non-finite size";
        return false;
    }
    g.type = ColliderShape::Box;
    // The centre keeps the scale's signs while the size drops them: scale (-2, 1, 1) moves centre
    // (1, 0, 0) to (-2, 0, 0), and a unit size gets half extents (1, 0.5, 0.5).
    g.center = Vector3::Scale(center, s);
    g.halfExtents = Vector3::Scale(size, Abs(s)) * 0.5f;
    return true;
}

// Covers the fields only. Scale is an argument of BuildGeometry, so whoever caches the geometry
// has to compare scale separately.
uint64_t BoxCollider::shapeKey() const { return KeyHash{}.Add(center).Add(size).h; }

void SphereCollider::Fields(FieldVisitor& f) {
    Collider::Fields(f);
    f("center", center);
    f("radius", radius);
}

bool SphereCollider::BuildGeometry(const Vector3& s, Geometry& g, const char*& reason) const {
    if (!ScaleOk(s, reason)) return false;
    if (!std::isfinite(radius) || radius <= 0 || !Finite(center)) {
        reason = "a zero, negative or non-finite radius";
        return false;
    }
    g.type = ColliderShape::Sphere;
    g.center = Vector3::Scale(center, s);
    const Vector3 a = Abs(s);
    // The largest axis wins, so the shape stays a sphere: radius 0.5 under scale (1, -3, 2)
    // becomes 1.5.
    g.radius = radius * std::max(a.x, std::max(a.y, a.z));
    return true;
}

uint64_t SphereCollider::shapeKey() const { return KeyHash{}.Add(center).Add(radius).h; }

void CapsuleCollider::Fields(FieldVisitor& f) {
    Collider::Fields(f);
    f("center", center);
    f("radius", radius);
    f("height", height);
    f("direction", direction);
}

bool CapsuleCollider::BuildGeometry(const Vector3& s, Geometry& g, const char*& reason) const {
    if (!ScaleOk(s, reason)) return false;
    if (!std::isfinite(radius) || radius <= 0 || !std::isfinite(height) || height < 0 || !Finite(center)) {
        reason = "a zero, negative or non-finite radius or height";
        return false;
    }
    // Has to precede the use of direction as an index into the scale below.
    if (direction < 0 || direction > 2) {
        reason = "a direction other than 0, 1 or 2";
        return false;
    }
    g.type = ColliderShape::Capsule;
    g.axis = direction;
    g.center = Vector3::Scale(center, s);
    const Vector3 a = Abs(s);
    const float across = direction == 0 ? std::max(a.y, a.z) : (direction == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y));
    g.radius = radius * across;
    // Height includes the caps, so the radius comes off each half. With direction 1, height 2,
    // radius 0.5 and scale (1, 3, 2), the radius is 1 and halfHeight is 3 - 1 = 2. A height too
    // small for its caps clamps to 0, leaving a sphere.
    g.halfHeight = std::max(0.0f, height * a[direction] * 0.5f - g.radius);
    return true;
}

uint64_t CapsuleCollider::shapeKey() const {
    // The cast picks the integer overload; a plain int would be ambiguous between uint64_t and
    // float.
    return KeyHash{}.Add(center).Add(radius).Add(height).Add(static_cast<uint64_t>(direction)).h;
}

void MeshCollider::Fields(FieldVisitor& f) {
    Collider::Fields(f);
    f("convex", convex);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const IConvexMeshSource> mesh) {
    mesh_ = std::move(mesh);
    // Changes the key even if a new mesh lands at a freed mesh's address with the same version, as
    // two point sources both reporting 0 could.
    ++assignments_;
}

void MeshCollider::SetConvexPoints(std::vector<Vector3> points) {
    SetSharedMesh(std::make_shared<PointsSource>(std::move(points)));
}

bool MeshCollider::BuildGeometry(const Vector3& s, Geometry& g, const char*& reason) const {
    if (!ScaleOk(s, reason)) return false;
    if (!mesh_) {
        reason = nullptr; // not degenerate: it joins once it has a mesh
        return false;
    }
    std::span<const Vector3> pts = mesh_->colliderVertices();
    if (pts.size() < 4) {
        reason = "a mesh of fewer than four points";
        return false;
    }
    // Checked before HasVolume, whose comparisons are false for NaN and would silently skip such
    // points.
    for (const Vector3& p : pts)
        if (!Finite(p)) {
            reason = "a mesh with non-finite points";
            return false;
        }
    // Tested with the scale applied, since a very small scale can flatten a sound mesh.
    if (!HasVolume(pts, s)) {
        reason = "a mesh whose points enclose no volume";
        return false;
    }
    g.type = ColliderShape::ConvexMesh;
    // A view, not a copy: it holds only while the mesh lives and its vertices stay put. They
    // remain unscaled, and the signed scale beside them does the mirroring.
    g.points = pts;
    g.scale = s;
    return true;
}

uint64_t MeshCollider::shapeKey() const {
    return KeyHash{}
        .Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(mesh_.get())))
        .Add(mesh_ ? mesh_->colliderVersion() : 0)
        .Add(assignments_)
        .h;
}

} // namespace eng
