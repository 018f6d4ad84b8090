// Scene queries: rays, box and sphere sweeps, overlaps.
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/Layers.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Brings pending scene changes into Bullet first, so a query made between steps sees colliders
// where their transforms are now. Gives null when no world exists, which each caller turns into
// its own "nothing found" result.
PhysicsWorldImpl* Synced() {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return nullptr;
    w->SyncTransforms();
    return &w->impl();
}

// Filtering runs in two stages because one entry can hold several colliders. EntryOk turns away
// whole objects before Bullet does narrow tests; SlotOk then judges the single collider that was
// hit, since an admitted entry may still contain colliders the query must ignore.
struct QueryFilter {
    uint32_t mask = 0;
    bool triggers = true;
    // The mask becomes unsigned so that it is tested purely as bits: a layerMask of -1 turns into
    // 0xFFFFFFFF and matches all 32 layers. UseGlobal is resolved here, once per query, from the
    // global setting.
    QueryFilter(int layerMask, QueryTriggerInteraction q)
        : mask(static_cast<uint32_t>(layerMask)),
          triggers(q == QueryTriggerInteraction::Collide ||
                   (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers())) {}
    bool EntryOk(const Entry* e) const {
        return e && e->inWorld && !e->colliders.empty() && (e->layerBits & mask) && (triggers || !e->triggerPart);
    }
    bool SlotOk(const ColliderSlot* s) const {
        return s && (Layers::Mask(s->layer) & mask) && (triggers || !s->trigger);
    }
};

// Bullet keeps the owning collision object in the proxy's m_clientObject, which leads back to the
// entry.
const Entry* ProxyEntry(const btBroadphaseProxy* proxy) {
    return EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// For a child of a compound shape Bullet reports the child's index in m_triangleIndex. Without
// shape info there is no child to name, and -1 is passed on to ColliderAt.
int ChildOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Far enough to leave everything in the world behind.
float QueryLength(const PhysicsWorldImpl& w, const Vector3& origin, float maxDistance, float padding) {
    if (std::isfinite(maxDistance)) return maxDistance;
    // An infinite distance cannot be given to Bullet as an end point, so the farthest corner of
    // the broadphase bounds sets the length. With bounds from -10 to 10 on each axis and the
    // origin at zero, the corner is about 17.32 away and an unpadded query gets 18.32.
    btVector3 mn, mx;
    w.broadphase->getBroadphaseAabb(mn, mx);
    const btVector3 o = ToBt(origin);
    btScalar far = 0;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose maximum or minimum per axis, which visits all eight
        // corners: i = 5 (binary 101) takes max x, min y, max z.
        const btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
        far = std::max(far, (corner - o).length());
    }
    return static_cast<float>(far) + padding + 1;
}

// Keeps the nearest collider that passes the filter. The slot stays null when nothing was
// accepted, and that is how Raycast recognises a miss.
struct RayCollector final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    const ColliderSlot* slot = nullptr;
    btVector3 normal;
    explicit RayCollector(const QueryFilter& f) : filter(f) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; // exact hits, not the approximate default
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.EntryOk(ProxyEntry(proxy)); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Entry* e = EntryOf(r.m_collisionObject);
        const ColliderSlot* s = e ? e->ColliderAt(ChildOf(r.m_localShapeInfo)) : nullptr;
        // Returning the unchanged fraction leaves the ray at its current length, so a filtered-out
        // collider does not hide what lies behind it.
        if (!filter.SlotOk(s)) return m_closestHitFraction;
        // When two colliders report the same fraction, the lower serial wins, so the choice does
        // not depend on the order in which Bullet visits them.
        if (r.m_hitFraction < m_closestHitFraction || (r.m_hitFraction == m_closestHitFraction && slot && s->serial < slot->serial)) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            slot = s;
            // A local normal is only rotated by the object's basis; a direction takes no
            // translation.
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
};

// Gathers the colliders touching the probe. Bullet reports each contact point separately, so one
// collider can appear in found several times and the caller has to remove duplicates. When points
// is given it grows in step with found: points[i] belongs to found[i].
struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<std::pair<uint64_t, Collider*>>& found;
    std::vector<Vector3>* points;
    OverlapCollector(const QueryFilter& f, const btCollisionObject* p, std::vector<std::pair<uint64_t, Collider*>>& out,
                     std::vector<Vector3>* pts)
        : filter(f), probe(p), found(out), points(pts) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.EntryOk(ProxyEntry(proxy)); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet may pass the probe as either side of the pair. The other side's wrapper, child
        // index and contact position must all be picked by the same test, or the hit would be
        // credited to the wrong shape.
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
        const Entry* e = EntryOf(other->getCollisionObject());
        const ColliderSlot* s = e ? e->ColliderAt(probeFirst ? i1 : i0) : nullptr;
        // A positive distance is a gap that Bullet still reports because it lies within the
        // contact threshold. Only touching or penetrating shapes count as overlapping.
        if (!filter.SlotOk(s) || cp.getDistance() > 0) return 0;
        found.emplace_back(s->serial, s->collider);
        if (points) points->push_back(FromBt(probeFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA()));
        return 0;
    }
};

struct SweepHit {
    const ColliderSlot* slot;
    float fraction;
    btVector3 point, normal;
};

// Records the accepted hits of a convex sweep. For a nearest-only query each hit shortens the
// sweep, but farther hits reported earlier stay in out, so the result still needs sorting.
// Otherwise the closest fraction keeps its initial 1 and Bullet goes on reporting colliders along
// the whole path.
struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    bool nearestOnly;
    std::vector<SweepHit>& out;
    SweepCollector(const QueryFilter& f, bool nearest, std::vector<SweepHit>& o) : filter(f), nearestOnly(nearest), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.EntryOk(ProxyEntry(proxy)); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const Entry* e = EntryOf(r.m_hitCollisionObject);
        const ColliderSlot* s = e ? e->ColliderAt(ChildOf(r.m_localShapeInfo)) : nullptr;
        if (!filter.SlotOk(s)) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The point is stored as it comes: for convex sweeps Bullet gives m_hitPointLocal in world
        // space despite its name. The normal may be local and is rotated when it is.
        out.push_back({s, static_cast<float>(r.m_hitFraction), r.m_hitPointLocal, n});
        if (nearestOnly) m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
        return m_closestHitFraction;
    }
};

// Sorting by serial puts repeated colliders next to each other, which std::unique needs, and fixes
// the result order. Serials 7, 3, 7 become 3, 7. The order says nothing about distance.
void SortUnique(std::vector<std::pair<uint64_t, Collider*>>& found) {
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
}

// Every collider the shape meets on its way from start along dir, starting overlaps at distance 0,
// nearest first; into w.hits.
void Sweep(PhysicsWorldImpl& w, const btConvexShape& shape, const btTransform& start, const Vector3& direction,
           float maxDistance, const QueryFilter& filter, bool nearestOnly, float padding) {
    // This buffer belongs to the world and is reused by the next sweep, so callers copy what they
    // need out of it before any other query runs.
    std::vector<PhysicsWorldImpl::QueryHit>& hits = w.hits;
    hits.clear();
    const Vector3 dir = direction.normalized();
    const Vector3 origin = FromBt(start.getOrigin());

    // Overlaps where the sweep starts.
    btCollisionObject probe;
    // Bullet's setter wants a non-const shape pointer, hence the cast. The probe is a local object
    // that is never added to the world.
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(start);
    std::vector<std::pair<uint64_t, Collider*>>& found = w.found;
    found.clear();
    // Kept between calls to reuse its memory. It pairs with found by index, so found must not be
    // sorted or made unique before the loop below has read both.
    static thread_local std::vector<Vector3> points;
    points.clear();
    OverlapCollector oc(filter, &probe, found, &points);
    w.world->contactTest(&probe, oc);
    for (size_t i = 0; i < found.size(); ++i) {
        bool seen = false;
        // Only the first contact point of each collider becomes a hit; later points of the same
        // serial are skipped.
        for (const auto& h : hits) seen = seen || h.serial == found[i].first;
        if (seen) continue;
        PhysicsWorldImpl::QueryHit& h = hits.emplace_back();
        h.serial = found[i].first;
        h.hit.collider = found[i].second;
        h.hit.point = points[i];
        // A shape that already overlaps has met no surface on its way, so the normal simply points
        // back against the sweep.
        h.hit.normal = -dir;
        h.hit.distance = 0;
    }
    // The path.
    if (maxDistance > 0 && dir.sqrMagnitude() > 0.5f) {
        // Reached only with a positive distance and a usable direction. A sweep of length zero
        // therefore still reports the overlaps at its start.
        const float length = QueryLength(w, origin, maxDistance, padding);
        btTransform end = start;
        end.setOrigin(start.getOrigin() + ToBt(dir * length));
        static thread_local std::vector<SweepHit> swept;
        swept.clear();
        // Shortening to the nearest hit applies only when nothing overlaps at the start. With a
        // starting overlap, the hits at distance 0 sort to the front whatever the path adds.
        SweepCollector sc(filter, nearestOnly && hits.empty(), swept);
        w.world->convexSweepTest(&shape, start, end, sc, 0);
        for (const SweepHit& s : swept) {
            PhysicsWorldImpl::QueryHit* existing = nullptr;
            for (auto& h : hits)
                if (h.serial == s.slot->serial) existing = &h;
            const float distance = s.fraction * length;
            // One hit is kept per collider, the nearer one. With a length of 20, a fraction of
            // 0.25 gives distance 5: it replaces an earlier hit at 8, but not a starting overlap
            // at 0.
            if (existing && existing->hit.distance <= distance) continue;
            PhysicsWorldImpl::QueryHit& h = existing ? *existing : hits.emplace_back();
            h.serial = s.slot->serial;
            h.hit.collider = s.slot->collider;
            h.hit.point = FromBt(s.point);
            h.hit.normal = FromBt(s.normal).normalized();
            h.hit.distance = distance;
        }
    }
    // Callers rely on this order: the single casts take the front element and the NonAlloc ones
    // copy a prefix. Equal distances fall back to the serial, so the order is repeatable.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.hit.distance != b.hit.distance) return a.hit.distance < b.hit.distance;
        return a.serial < b.serial;
    });
}

btBoxShape QueryBox(const Vector3& halfExtents) {
    btBoxShape box(ToBt(halfExtents));
    // Scaling with the thinnest side keeps the margin smaller than the box itself: a smallest half
    // extent of 0.005 gives a margin of 0.0005, while 0.01 and above give 0.001. The extents must
    // be positive, which BoxArgsOk checks beforehand.
    const float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    // A thin margin: the margin rounds the box's edges, and queries should be sharp.
    box.setMargin(std::min(0.001f, 0.1f * smallest));
    return box;
}

// Flat or inverted boxes are refused along with non-finite values. The orientation need only be
// finite here, because callers normalise it before building the pose.
bool BoxArgsOk(const Vector3& c, const Vector3& h, const Quaternion& q) {
    return Finite(c) && Finite(h) && Finite(q) && h.x > 0 && h.y > 0 && h.z > 0;
}

// Returns how many were written, not how many were found. Five hits and room for three give the
// three nearest and a result of 3.
int CopyHits(const std::vector<PhysicsWorldImpl::QueryHit>& hits, std::span<RaycastHit> results) {
    const size_t n = std::min(hits.size(), results.size());
    for (size_t i = 0; i < n; ++i) results[i] = hits[i].hit;
    return static_cast<int>(n);
}

// Leaves the distinct colliders in the world's found buffer, ordered by serial, and returns their
// count, or -1 without a world. Callers read the buffer straight afterwards, before another query
// can refill it.
int Overlap(const btConvexShape& shape, const btTransform& at, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorldImpl* w = Synced();
    if (!w) return -1;
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(at);
    w->found.clear();
    OverlapCollector oc(QueryFilter(layerMask, q), &probe, w->found, nullptr);
    w->world->contactTest(&probe, oc);
    SortUnique(w->found);
    return static_cast<int>(w->found.size());
}

} // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // Infinity is accepted as a distance, NaN is not. Unlike the casts with a volume, a ray of
    // length zero is refused. The caller's hit is left untouched on each path that returns false.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || !(maxDistance > 0)) return false;
    const Vector3 dir = direction.normalized();
    // A normalised vector has a squared length of about 1, so a value below 0.5 means the input
    // had no direction.
    if (dir.sqrMagnitude() < 0.5f) return false;
    PhysicsWorldImpl* w = Synced();
    if (!w) return false;
    const float length = QueryLength(*w, origin, maxDistance, 0);
    RayCollector cb{QueryFilter(layerMask, triggers)};
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    w->world->rayTest(from, to, cb);
    if (!cb.slot) return false;
    hit.collider = cb.slot->collider;
    // Bullet measures along the segment from 0 to 1: fraction 0.2 of a length of 50 is a distance
    // of 10. The point is then computed from that distance, so the two agree.
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(cb.normal).normalized();
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    if (!BoxArgsOk(center, halfExtents, orientation) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0)
        return false;
    PhysicsWorldImpl* w = Synced();
    if (!w) return false;
    const btBoxShape box = QueryBox(halfExtents);
    // The half diagonal is the padding for an infinite cast, so the whole box passes beyond the
    // world's bounds at any rotation: half extents 1, 2, 2 add 3.
    Sweep(*w, box, Pose(center, orientation.normalized()), direction, maxDistance, QueryFilter(layerMask, triggers), true,
          halfExtents.magnitude());
    if (w->hits.empty()) return false;
    hit = w->hits.front().hit;
    return true;
}

int Physics::BoxCastNonAlloc(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                             std::span<RaycastHit> results, const Quaternion& orientation, float maxDistance,
                             int layerMask, QueryTriggerInteraction triggers) {
    if (!BoxArgsOk(center, halfExtents, orientation) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0)
        return 0;
    PhysicsWorldImpl* w = Synced();
    if (!w) return 0;
    const btBoxShape box = QueryBox(halfExtents);
    // Passing false for nearestOnly keeps Bullet from cutting the path at the first hit, so
    // colliders behind it are reported too.
    Sweep(*w, box, Pose(center, orientation.normalized()), direction, maxDistance, QueryFilter(layerMask, triggers), false,
          halfExtents.magnitude());
    return CopyHits(w->hits, results);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    if (!Finite(origin) || !Finite(direction) || !std::isfinite(radius) || radius < 0 || std::isnan(maxDistance) ||
        maxDistance < 0)
        return false;
    PhysicsWorldImpl* w = Synced();
    if (!w) return false;
    // A radius of 0 is allowed and is raised to 0.0001, so Bullet gets a sphere with a real size.
    // The sweep padding still uses the radius as given.
    const btSphereShape sphere(std::max(radius, 1e-4f));
    Sweep(*w, sphere, Pose(origin, Quaternion::identity()), direction, maxDistance, QueryFilter(layerMask, triggers),
          true, radius);
    if (w->hits.empty()) return false;
    hit = w->hits.front().hit;
    return true;
}

int Physics::SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance, int layerMask,
                                QueryTriggerInteraction triggers) {
    if (!Finite(origin) || !Finite(direction) || !std::isfinite(radius) || radius < 0 || std::isnan(maxDistance) ||
        maxDistance < 0)
        return 0;
    PhysicsWorldImpl* w = Synced();
    if (!w) return 0;
    const btSphereShape sphere(std::max(radius, 1e-4f));
    Sweep(*w, sphere, Pose(origin, Quaternion::identity()), direction, maxDistance, QueryFilter(layerMask, triggers),
          false, radius);
    // When results is too small, the farthest hits are the ones dropped.
    return CopyHits(w->hits, results);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (!Finite(position) || !std::isfinite(radius) || radius < 0) return out;
    const btSphereShape sphere(std::max(radius, 1e-4f));
    if (Overlap(sphere, Pose(position, Quaternion::identity()), layerMask, triggers) <= 0) return out;
    // The check above also covers the missing world (-1), so Current() is not null here and is the
    // same world Overlap has just filled.
    for (const auto& f : PhysicsWorld::Current()->impl().found) out.push_back(f.second);
    return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction triggers) {
    if (!Finite(position) || !std::isfinite(radius) || radius < 0) return 0;
    const btSphereShape sphere(std::max(radius, 1e-4f));
    const int n = Overlap(sphere, Pose(position, Quaternion::identity()), layerMask, triggers);
    if (n <= 0) return 0;
    const auto& found = PhysicsWorld::Current()->impl().found;
    // Too small a buffer keeps the lowest serials, not the closest colliders: serials 3, 5, 9 with
    // room for two give 3 and 5.
    const size_t count = std::min(found.size(), results.size());
    for (size_t i = 0; i < count; ++i) results[i] = found[i].second;
    return static_cast<int>(count);
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (!BoxArgsOk(center, halfExtents, orientation)) return out;
    const btBoxShape box = QueryBox(halfExtents);
    // The orientation is normalised here because BoxArgsOk accepts any finite quaternion, and a
    // pose needs one of unit length.
    if (Overlap(box, Pose(center, orientation.normalized()), layerMask, triggers) <= 0) return out;
    for (const auto& f : PhysicsWorld::Current()->impl().found) out.push_back(f.second);
    return out;
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    if (!Finite(position) || !std::isfinite(radius) || radius < 0) return false;
    const btSphereShape sphere(std::max(radius, 1e-4f));
    // A missing world (-1) and an empty result (0) both come out as false.
    return Overlap(sphere, Pose(position, Quaternion::identity()), layerMask, triggers) > 0;
}

} // namespace eng
