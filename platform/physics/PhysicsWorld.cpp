#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>

namespace eng {
namespace {

// The steady clock, not the thread's CPU clock: that one is a system call, and reading it twice a
// step would weigh on the very run being measured.
double StepClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Live worlds in order of construction; the last one is current. The list is a local static, so it
// exists from the first call on, whatever order other statics are built in.
std::vector<PhysicsWorld*>& Worlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// A contact stays touching while its points are within this distance, so that resting contacts
// that hover around zero do not flicker between enter and exit.
constexpr float kKeepTouching = 0.01f;
// Motion faster than this between two steps is a teleport, not a path to sweep.
constexpr float kMaxSweepSpeed = 1000.0f;
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Room around a swept path when asking which triggers it may meet: more than a convex sweep
// counts as touching.
constexpr float kBoundsSlack = 0.15f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// The basis is tested through its quaternion, four numbers in place of nine.
bool Finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.x()) &&
           std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

btTransform TransformPose(const Transform& t) { return Pose(t.position(), t.rotation()); }

// Equal within 0.0001 units of distance (1e-8 is that squared) and about 0.16 degrees of turn. The
// absolute value is needed because q and -q are the same rotation and their dot product is -1.
bool SameFrame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    return std::fabs(a.getRotation().dot(b.getRotation())) > 1 - 1e-6f;
}

// Walks up the parents and puts each name in front, so a Hand below Arm below Root reads
// 'Root/Arm/Hand'.
std::string ObjectPath(const GameObject& go) {
    std::string path = go.name();
    for (const GameObject* p = go.parentObject(); p; p = p->parentObject()) path = p->name() + "/" + path;
    return path;
}

const char* ShapeName(const Collider& c) {
    switch (c.shapeType()) {
    case ColliderShape::Box: return "BoxCollider";
    case ColliderShape::Sphere: return "SphereCollider";
    case ColliderShape::Capsule: return "CapsuleCollider";
    case ColliderShape::ConvexMesh: return "MeshCollider";
    }
    return "Collider";
}

// Drag as a fraction of velocity lost per second over steps of dt.
float Damping(float drag, float dt) {
    // The negated tests also catch NaN, which fails each comparison and so counts as no drag.
    if (!(drag > 0) || !(dt > 0)) return 0;
    // Bullet scales velocity by (1 - damping) to the power dt in a step, so the damping is chosen
    // to make that factor equal 1 - drag * dt. With drag 2 and dt 0.02, keep is 0.96, its 50th
    // power is about 0.13 and the damping about 0.87; over one step Bullet is back at 0.96. The
    // result depends on dt and must be set again when the step length changes.
    const float keep = 1 - drag * dt;
    if (keep <= 0) return 1;
    return 1 - std::pow(keep, 1 / dt);
}

// The dynamics world as we step it. Bodies asleep keep the pose and the zero velocity Bullet left
// them with, so their motion is not predicted: a body that wakes is active again before the next
// prediction, and what reads a sleeping body's predicted pose (its bounds) is placed by us first.
class StepWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }

    // No body of ours has a motion threshold for Bullet's own sweeps (SweepMovers finds what a
    // fast body passes), so there are no predictive contacts to make: Bullet would only predict
    // every awake body's motion again to find that out.
    void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

public:
    void updateAabbs() override;
};

// Kinematic and static objects with colliders get their bounds when we place them (PlaceEntry) or
// add them: the step refreshes only what Bullet itself moves.
void StepWorld::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!o->isActive()) continue;
        if (o->isStaticOrKinematicObject()) {
            const Entry* e = EntryOf(o);
            if (e && !e->colliders.empty()) continue;
        }
        updateSingleAabb(o);
    }
}

// The dispatcher that knows its world, for the near callback.
class StepDispatcher final : public btCollisionDispatcher {
public:
    StepDispatcher(btCollisionConfiguration* config, PhysicsWorldImpl& w) : btCollisionDispatcher(config), impl(w) {
        setNearCallback(&NearCallback);
    }
    PhysicsWorldImpl& impl;

private:
    // A trigger pair only tells overlap, and its manifold is a function of the two poses: when the
    // last step looked at it and neither side has moved since, what it found still holds.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const Entry* a = EntryOf(o0);
        const Entry* b = EntryOf(o1);
        if (!a || !b || !(a->triggerPart || b->triggerPart)) {
            if (a && b && a->group != 0 && a->group == b->group) {
                // Tied by joints that keep them apart from each other: no contact, and none kept
                // from before they were tied.
                if (pair.m_algorithm) {
                    pair.m_algorithm->~btCollisionAlgorithm();
                    d.freeCollisionAlgorithm(pair.m_algorithm);
                    pair.m_algorithm = nullptr;
                    ++static_cast<StepDispatcher&>(d).impl.removals;
                }
                return;
            }
            defaultNearCallback(pair, d, info);
            return;
        }
        if (!d.needsCollision(o0, o1)) return; // the default callback does nothing either
        PhysicsWorldImpl& w = static_cast<StepDispatcher&>(d).impl;
        const uint32_t now = w.stepCount;
        // The pair's own slot in the pair cache, zero when the pair is made: the step that last
        // looked at it.
        const bool keep = w.reuseTriggerPairs && pair.m_algorithm &&
                          static_cast<uint32_t>(pair.m_internalTmpValue) == now - 1 && a->movedStep != now &&
                          b->movedStep != now;
        if (keep)
            ++w.stats.keptTriggerPairs;
        else
            defaultNearCallback(pair, d, info);
        pair.m_internalTmpValue = static_cast<int>(now);
    }
};

class LayerFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Entry* a = EntryOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Entry* b = EntryOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (a->group != 0 && a->group == b->group) return false; // tied together (StepDispatcher)
        return EntriesInteract(*a, *b);
    }
};

// The index is the child number within a compound, which the entry maps back to a collider. A
// reference is returned, so the fallback has to be static.
const PhysicMaterial& MaterialAt(const btCollisionObjectWrapper* w, int index) {
    static const PhysicMaterial kDefault;
    const Entry* e = w ? EntryOf(w->getCollisionObject()) : nullptr;
    const ColliderSlot* s = e ? e->ColliderAt(index) : nullptr;
    return s ? s->collider->material : kDefault;
}

// Friction and bounce of every contact point, from the two colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                      const btCollisionObjectWrapper* w1, int, int i1) {
    // Bullet calls this for a contact point when at least one of the two objects carries
    // CF_CUSTOM_MATERIAL_CALLBACK, which is why Rebuild sets that flag on the objects it makes.
    const PhysicMaterial& a = MaterialAt(w0, i0);
    const PhysicMaterial& b = MaterialAt(w1, i1);
    cp.m_combinedFriction = std::max(0.0f, CombineMaterialValue(a.dynamicFriction, a.frictionCombine,
                                                                b.dynamicFriction, b.frictionCombine));
    // A restitution above 1 would give back more speed than came in, so a bounce outside 0 to 1 is
    // clipped.
    cp.m_combinedRestitution =
        std::clamp(CombineMaterialValue(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine), 0.0f, 1.0f);
    return true;
}

// The shape's own fields, bit for bit: comparing them is how an unchanged collider costs little.
using ShapeParams = std::array<uint32_t, 6>;
// Comparing bits rather than floats makes a NaN equal to itself, so such a field does not look
// changed at each Sync. The price is that 0 and -0 differ, which costs one needless rebuild.
void Put(ShapeParams& p, size_t& i, float f) { p[i++] = std::bit_cast<uint32_t>(f); }
void Put(ShapeParams& p, size_t& i, const Vector3& v) {
    Put(p, i, v.x);
    Put(p, i, v.y);
    Put(p, i, v.z);
}
// Lays the fields out in fixed places: the centre in words 0 to 2, then the size in 3 to 5, or the
// radius in 3, the height in 4 and the direction in 5. Unused words stay zero so that whole arrays
// compare. The casts are unchecked, so kind has to match the collider's real class.
ShapeParams ParamsOf(const Collider& c, ColliderShape kind) {
    ShapeParams p{};
    size_t i = 0;
    switch (kind) {
    case ColliderShape::Box: {
        const auto& b = static_cast<const BoxCollider&>(c);
        Put(p, i, b.center);
        Put(p, i, b.size);
        break;
    }
    case ColliderShape::Sphere: {
        const auto& b = static_cast<const SphereCollider&>(c);
        Put(p, i, b.center);
        Put(p, i, b.radius);
        break;
    }
    case ColliderShape::Capsule: {
        const auto& b = static_cast<const CapsuleCollider&>(c);
        Put(p, i, b.center);
        Put(p, i, b.radius);
        Put(p, i, b.height);
        p[i++] = static_cast<uint32_t>(b.direction);
        break;
    }
    case ColliderShape::ConvexMesh: { // the mesh and its version are behind the key
        // Split into a low and a high half: a key of 0x0000000200000005 gives p[0] = 5 and p[1] =
        // 2.
        const uint64_t key = c.shapeKey();
        p[0] = static_cast<uint32_t>(key);
        p[1] = static_cast<uint32_t>(key >> 32);
        break;
    }
    }
    return p;
}

// ParamsOf(c, kind) == p, without building the array: the walk over all colliders calls it.
inline bool SameBits(float f, uint32_t bits) { return std::bit_cast<uint32_t>(f) == bits; }
inline bool SameBits(const Vector3& v, const uint32_t* bits) {
    return SameBits(v.x, bits[0]) && SameBits(v.y, bits[1]) && SameBits(v.z, bits[2]);
}
// Reads the places ParamsOf writes, so a field added to one has to be added to the other. If they
// disagree, a collider is rebuilt again and again or its change is missed. Passing &p[3] hands
// over the three words from there on.
inline bool SameParams(const Collider& c, ColliderShape kind, const ShapeParams& p) {
    switch (kind) {
    case ColliderShape::Box: {
        const auto& b = static_cast<const BoxCollider&>(c);
        return SameBits(b.center, &p[0]) && SameBits(b.size, &p[3]);
    }
    case ColliderShape::Sphere: {
        const auto& b = static_cast<const SphereCollider&>(c);
        return SameBits(b.center, &p[0]) && SameBits(b.radius, p[3]);
    }
    case ColliderShape::Capsule: {
        const auto& b = static_cast<const CapsuleCollider&>(c);
        return SameBits(b.center, &p[0]) && SameBits(b.radius, p[3]) && SameBits(b.height, p[4]) &&
               static_cast<uint32_t>(b.direction) == p[5];
    }
    case ColliderShape::ConvexMesh: return ParamsOf(c, kind) == p;
    }
    // A kind outside the enum counts as changed, which sends the collider down the full check.
    return false;
}

// Bullet objects rebuilt in the storage of the last one of their kind, which left Bullet before.
std::unique_ptr<btCollisionObject> ReuseObject(std::unique_ptr<btCollisionObject>& spare) {
    if (!spare || spare->getInternalType() != btCollisionObject::CO_COLLISION_OBJECT)
        return std::make_unique<btCollisionObject>();
    btCollisionObject* o = spare.release();
    o->~btCollisionObject();
    return std::unique_ptr<btCollisionObject>(new (o) btCollisionObject());
}
std::unique_ptr<btRigidBody> ReuseBody(std::unique_ptr<btCollisionObject>& spare,
                                       const btRigidBody::btRigidBodyConstructionInfo& info) {
    if (!spare || spare->getInternalType() != btCollisionObject::CO_RIGID_BODY) return std::make_unique<btRigidBody>(info);
    auto* b = static_cast<btRigidBody*>(spare.release());
    b->~btRigidBody();
    return std::unique_ptr<btRigidBody>(new (b) btRigidBody(info));
}

// A turned shape's bounds are at least as wide on every axis as its thinnest side: a box turned
// onto an axis spans more than its shortest half extent, a sphere or capsule its diameter. A little
// under that, for rounding; 0 when not known.
float SmallestSideFloor(const btCollisionShape& shape) {
    float side = 0;
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        side = 2 * std::min(h.x(), std::min(h.y(), h.z()));
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE: side = 2 * static_cast<const btSphereShape&>(shape).getRadius(); break;
    case CAPSULE_SHAPE_PROXYTYPE: side = 2 * static_cast<const btCapsuleShape&>(shape).getRadius(); break;
    default: break;
    }
    return side > 0 ? 0.999f * side : 0;
}

// Room for at least n in a list, doubling so that a level's worth of components reserves few times.
template <class T>
void Room(std::vector<T>& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// The Rigidbody component nearest on the object or above it, enabled or not.
const Rigidbody* NearestBody(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->parentObject())
        if (const auto* rb = g->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

PhysicsWorld* Alive(PhysicsWorld* w) {
    const auto& all = Worlds();
    return std::find(all.begin(), all.end(), w) != all.end() ? w : nullptr;
}

// A count of room given back; a later world at a gone one's address never had it, so it stops at 0.
void Less(size_t& n) {
    if (n > 0) --n;
}

// Number of ancestors, 0 for a root. WriteBack sorts by it.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

} // namespace

// Reads the slot's copy of the kinematic flag, taken when the body was last built, so it describes
// what Bullet holds now and not what the component was set to since.
bool Entry::dynamic() const { return body && !triggerPart && !body->kinematic; }

bool BodySlot::idle() const { return kinematic && !trigger && solid && solid->colliders.empty() && solid->joints.empty(); }

// The one rule for which entries may meet. The broadphase filter, the sweeps and the contact walk
// all ask it, so they agree on what can touch. Swapping the arguments gives the same answer.
bool EntriesInteract(const Entry& a, const Entry& b) {
    if (a.colliders.empty() || b.colliders.empty()) return false;
    // The solid and the trigger part of one body are separate Bullet objects and overlap for good;
    // they must not report each other.
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    // An entry has a single layer here. For a body with several colliders it is the layer of the
    // body's object, not those of the colliders.
    if (Physics::GetIgnoreLayerCollision(a.layer, b.layer)) return false;
    // Without a trigger, one side has to be dynamic: a kinematic body against a static wall gives
    // no contact, while the same body against a static trigger does.
    if (!a.triggerPart && !b.triggerPart && !a.dynamic() && !b.dynamic()) return false;
    return true;
}

// PhysicsWorld -----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsWorldImpl>(*this)) {
    // Being last in the list makes this world the current one.
    Worlds().push_back(this);
    // Components enabled before this world existed join it now.
    if (World* w = World::TryCurrent()) {
        // Register returns at once for a component already in this world, and takes one still held
        // by another world out of there first, so the newest world ends up with them.
        for (Rigidbody* rb : w->FindObjectsOfType<Rigidbody>())
            if (rb->isActiveAndEnabled() && rb->awoken()) Register(*rb);
        for (Collider* c : w->FindObjectsOfType<Collider>())
            if (c->isActiveAndEnabled() && c->awoken()) Register(*c);
        for (Joint* j : w->FindObjectsOfType<Joint>())
            if (j->isActiveAndEnabled() && j->awoken()) Register(*j);
    }
}

// The delegated constructor has already registered the components and read gravity and the layer
// matrix. Settings loaded here still reach them, because Sync reads the gravity again and compares
// the matrix version.
PhysicsWorld::PhysicsWorld(IEngineHost& host) : PhysicsWorld() {
    host_ = &host;
    const std::filesystem::path settings = host.assetsRoot() / "physics.json";
    std::error_code ec;
    // The overload with an error code does not throw. A missing file leaves the settings as they
    // are, and one that fails to load is logged without stopping the world.
    if (std::filesystem::exists(settings, ec)) {
        std::string error;
        if (!Physics::LoadSettings(settings, &error)) Log::Error("physics: " + error);
    }
    host.SetPhysics(this);
}

PhysicsWorld::~PhysicsWorld() {
    // A host that already went is no longer current.
    if (host_ && IEngineHost::TryCurrent() == host_ && host_->physics() == this) host_->SetPhysics(nullptr);
    auto& w = Worlds();
    // Worlds may go in a different order than they came, so this one is taken out wherever it
    // stands; if it was current, the newest of the rest becomes so.
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    // Done after the list has let go of this world, so that Current cannot return it while the
    // components are being cut loose.
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Current() { return Worlds().empty() ? nullptr : Worlds().back(); }

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
// For use between steps. Passing false leaves forces, sleep requests and MovePosition targets
// waiting for the next Step; the last step's length sets how far a kinematic body may move before
// it counts as a jump.
void PhysicsWorld::SyncTransforms() { impl_->Sync(false, impl_->lastDt); }

void PhysicsWorld::SetLibraryStepTiming(bool on) {
    impl_->timeLibraryStep = on;
    if (on) impl_->libraryStepSeconds = 0;
}

double PhysicsWorld::libraryStepSeconds() const { return impl_->libraryStepSeconds; }

// Totals are counted at the time of the call, whereas the sweep and touching-pair figures are
// those of the last step. A body counts as awake when it is not kinematic, is in Bullet and is
// active there.
PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s = impl_->stats;
    s.colliders = static_cast<int>(impl_->colliders.size());
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.awakeBodies = 0;
    s.joints = static_cast<int>(impl_->joints.size());
    s.connectedJoints = 0;
    for (const auto& j : impl_->joints) s.connectedJoints += j->constraint ? 1 : 0;
    for (const auto& b : impl_->bodies)
        if (!b->kinematic && b->solid && b->solid->inWorld && b->solid->object->isActive()) ++s.awakeBodies;
    return s;
}

// A component belongs to one world at a time. Registering it twice in the same world changes
// nothing, and registering it elsewhere takes it out of its old world first.
void PhysicsWorld::Register(Collider& c) {
    if (c.world_ == this) return;
    if (c.world_) c.world_->Unregister(c);
    impl_->Add(c);
}
// A component held by another world, or by none, is left alone.
void PhysicsWorld::Unregister(Collider& c) {
    if (c.world_ == this) impl_->Remove(c);
}
void PhysicsWorld::Register(Rigidbody& b) {
    if (b.world_ == this) return;
    if (b.world_) b.world_->Unregister(b);
    impl_->Add(b);
}
void PhysicsWorld::Unregister(Rigidbody& b) {
    if (b.world_ == this) impl_->Remove(b);
}
void PhysicsWorld::Register(Joint& j) {
    if (j.world_ == this) return;
    if (j.world_) j.world_->Unregister(j);
    impl_->Add(j);
}
void PhysicsWorld::Unregister(Joint& j) {
    if (j.world_ == this) impl_->Remove(j);
}

void PhysicsWorld::MakeRoom(Collider& c) {
    PhysicsWorldImpl& w = *impl_;
    c.roomIn_ = this;
    Room(w.colliders, ++w.roomColliders);
    Room(w.watch, w.roomColliders);
}
void PhysicsWorld::MakeEntryRoom(Collider& c) {
    // The world that made room for it may have gone since.
    if (!Alive(c.roomIn_) || c.roomEntry_) return;
    PhysicsWorldImpl& w = *c.roomIn_->impl_;
    // A solid collider under a body joins the body's entry; any other has one of its own.
    c.roomEntry_ = c.isTrigger || !NearestBody(c.gameObject());
    if (!c.roomEntry_) return;
    ++w.roomEntries;
    w.StockEntries();
}
void PhysicsWorld::MakeJointRoom(Joint& j) {
    if (!Alive(j.roomIn_)) return;
    PhysicsWorldImpl& w = *j.roomIn_->impl_;
    // Every entry may end up a body's, so spare ones get room for the most joints on one body.
    for (Rigidbody* rb : {j.GetComponent<Rigidbody>(), j.connectedBody.get()})
        if (rb) w.jointRoom = std::max(w.jointRoom, static_cast<size_t>(++rb->jointsOnIt_));
    w.StockEntries();
}
void PhysicsWorld::MakeRoom(Rigidbody& b) {
    PhysicsWorldImpl& w = *impl_;
    b.roomIn_ = this;
    Room(w.bodies, ++w.roomBodies);
    Room(w.writeOrder, w.roomBodies);
    ++w.roomEntries;
    w.StockEntries();
}
void PhysicsWorld::MakeRoom(Joint& j) {
    PhysicsWorldImpl& w = *impl_;
    j.roomIn_ = this;
    Room(w.joints, ++w.roomJoints);
}
void PhysicsWorld::GiveRoomBack(Collider& c) {
    if (PhysicsWorld* world = Alive(c.roomIn_)) {
        Less(world->impl_->roomColliders);
        if (c.roomEntry_) Less(world->impl_->roomEntries);
    }
    c.roomIn_ = nullptr;
}
void PhysicsWorld::GiveRoomBack(Rigidbody& b) {
    if (PhysicsWorld* world = Alive(b.roomIn_)) {
        Less(world->impl_->roomBodies);
        Less(world->impl_->roomEntries);
    }
    b.roomIn_ = nullptr;
}
void PhysicsWorld::GiveRoomBack(Joint& j) {
    if (PhysicsWorld* world = Alive(j.roomIn_)) Less(world->impl_->roomJoints);
    j.roomIn_ = nullptr;
}

// Impl: membership -------------------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o) : owner(o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<StepDispatcher>(config.get(), *this);
    // Spheres against boxes in closed form: the general convex test loses precision against long
    // boxes (a track), and rolling balls gain energy from it.
    sphereBox = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere->m_swapped = true;
    dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox.get());
    dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // A moving body's tree node reaches ahead along its motion: a flying ragdoll bone leaves its
    // node, and is refitted and tested against the trees, every few steps rather than every step.
    broadphase->m_prediction = 2.0f;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    // Only moving objects get their bounds refreshed each step; static ones are refreshed when moved.
    world->setForceUpdateAllAabbs(false);
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    gContactAddedCallback = &CombineMaterials;
    gravity = Physics::gravity();
    world->setGravity(ToBt(gravity));
    matrixVersion = Physics::matrixVersion();
    // Room for a level's contacts and callbacks up front, so that steps do not grow them.
    touching.reserve(256);
    current.reserve(256);
    quiet.reserve(256);
    nextQuiet.reserve(256);
    quietTouches.reserve(256);
    nextQuietTouches.reserve(256);
    reused.reserve(256);
    sortedReused.reserve(256);
    merged.reserve(256);
    reusedFrom.reserve(256);
    sortedFrom.reserve(256);
    points.reserve(512);
    triggerEntries.reserve(256);
    nearTriggers.reserve(256);
    for (auto& v : triggerBounds) v.reserve(256);
    events.reserve(128);
    entering.reserve(128);
    receivers.reserve(16);
    scratchCollision.contacts.reserve(16);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // Joints go first, since their constraints point at rigid bodies that the next loop destroys.
    // Clearing the back pointers as the members go means a component that outlives the world does
    // not reach into freed slots.
    for (auto& j : joints) {
        DropJoint(*j);
        j->joint->world_ = nullptr;
        j->joint->slot_ = nullptr;
    }
    // Takes the Bullet objects down before the slots are released, because the objects point at
    // the slots' shapes.
    for (auto& e : entries) RemoveFromWorld(*e);
    for (auto& s : colliders) {
        s->collider->world_ = nullptr;
        s->collider->slot_ = nullptr;
    }
    for (auto& b : bodies) {
        b->body->world_ = nullptr;
        b->body->slot_ = nullptr;
    }
    entries.clear();
    // Destroyed by hand while the solver, broadphase and dispatcher it points to still exist.
    world.reset();
}

void Collider::SpareDeleter::operator()(ColliderSlot* s) const { delete s; }
void Rigidbody::SpareDeleter::operator()(BodySlot* s) const { delete s; }

ColliderSlot* PhysicsWorldImpl::Add(Collider& c) {
    std::unique_ptr<ColliderSlot> s(c.spare_.release());
    if (s) {
        // Its shape and what it was built from stay; it joins as a new member.
        s->owner = nullptr;
        s->ancestry = 0;
        s->ownerDirty = true;
        s->entry = nullptr;
        s->childIndex = -1;
        s->poseVersion = UINT64_MAX;
        s->rejoined = s->shape && !s->shapeDirty && s->kind == c.shapeType();
        if (!s->rejoined) {
            s->shape.reset();
            s->shapeDirty = true;
        }
    } else {
        s = std::make_unique<ColliderSlot>();
    }
    s->collider = &c;
    s->t = &c.transform();
    s->go = &c.gameObject();
    s->id = c.id();
    s->serial = nextSerial++;
    s->index = colliders.size();
    s->kind = c.shapeType();
    c.world_ = &owner;
    c.slot_ = s.get();
    ColliderWatch w; // not valid until the first look
    w.collider = &c;
    w.t = s->t;
    w.kind = s->kind;
    watch.push_back(w);
    colliders.push_back(std::move(s));
    ownersDirty = true;
    return colliders.back().get();
}

void PhysicsWorldImpl::Remove(Collider& c) {
    ColliderSlot* s = c.slot_;
    Detach(*s);
    c.world_ = nullptr;
    c.slot_ = nullptr;
    const size_t i = s->index;
    std::unique_ptr<ColliderSlot> gone = std::move(colliders[i]);
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
        watch[i] = watch.back();
    }
    colliders.pop_back();
    watch.pop_back();
    std::erase_if(degenerate, [s](const auto& d) { return d.first == s; });
    gone->owner = nullptr;
    c.spare_.reset(gone.release());
}

BodySlot* PhysicsWorldImpl::Add(Rigidbody& rb) {
    std::unique_ptr<BodySlot> b(rb.spare_.release());
    if (b)
        *b = BodySlot{};
    else
        b = std::make_unique<BodySlot>();
    b->body = &rb;
    b->t = &rb.transform();
    b->go = &rb.gameObject();
    b->id = rb.id();
    b->serial = nextSerial++;
    b->index = bodies.size();
    rb.world_ = &owner;
    rb.slot_ = b.get();
    ++bodiesVersion;
    BodySlot* raw = b.get();
    bodies.push_back(std::move(b));
    Room(writeOrder, bodies.size());
    raw->solid = NewEntry(raw, false);
    // Colliders below it may now belong to it. Its entry gets room for the solid ones that are
    // its own, switched on or not, so that switching them on later does not grow the list.
    rb.gameObject().GetComponentsInChildren<Collider>(childColliders, true);
    size_t own = 0;
    for (Collider* c : childColliders) {
        if (c->slot_ && c->world_ == &owner) {
            c->slot_->ownerDirty = true;
            watch[c->slot_->index].valid = false;
        }
        if (!c->isTrigger && NearestBody(c->gameObject()) == &rb) ++own;
    }
    raw->solid->colliders.reserve(own);
    raw->solid->joints.reserve(static_cast<size_t>(rb.jointsOnIt_));
    ownersDirty = true;
    return raw;
}

void PhysicsWorldImpl::Remove(Rigidbody& rb) {
    BodySlot* b = rb.slot_;
    for (Entry* e : {b->solid, b->trigger}) {
        if (!e) continue;
        RemoveFromWorld(*e);
        for (ColliderSlot* s : e->colliders) {
            s->entry = nullptr;
            s->owner = nullptr;
            s->ownerDirty = true;
            watch[s->index].valid = false;
        }
        e->colliders.clear();
        DeleteEntry(e);
    }
    b->solid = b->trigger = nullptr;
    ownersDirty = true;
    ++bodiesVersion;
    rb.world_ = nullptr;
    rb.slot_ = nullptr;
    const size_t i = b->index;
    std::unique_ptr<BodySlot> gone = std::move(bodies[i]);
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    rb.spare_.reset(gone.release());
}

void PhysicsWorldImpl::StockEntries() {
    const size_t want = roomEntries;
    size_t have = entries.size() + spareEntries.size();
    Room(entries, want);
    Room(spareEntries, std::max(want, have));
    for (; have < want; ++have) {
        auto e = std::make_unique<Entry>();
        e->colliders.reserve(1);
        e->joints.reserve(jointRoom);
        spareEntries.push_back(std::move(e));
    }
    if (jointRoom > spareJointRoom) {
        spareJointRoom = jointRoom;
        for (auto& e : spareEntries) e->joints.reserve(jointRoom);
    }
}

Entry* PhysicsWorldImpl::NewEntry(BodySlot* body, bool triggerPart) {
    std::unique_ptr<Entry> e;
    if (spareEntries.empty()) {
        e = std::make_unique<Entry>();
        // Every entry may come back as a spare.
        Room(spareEntries, entries.size() + 1);
    } else {
        // A deleted one with its buffers and its last Bullet object, as good as new otherwise.
        e = std::move(spareEntries.back());
        spareEntries.pop_back();
        e->colliders.clear();
        e->joints.clear();
        e->objectLocal.setIdentity();
        e->prevOwner.setIdentity();
        e->hasPrev = false;
        e->dirty = true;
        e->inWorld = false;
        e->movedStatic = false;
        e->layer = 0;
        e->layerBits = 0;
    }
    e->body = body;
    e->triggerPart = triggerPart;
    e->serial = nextSerial++;
    entries.push_back(std::move(e));
    entriesDirty = true;
    return entries.back().get();
}

void PhysicsWorldImpl::DeleteEntry(Entry* e) {
    RemoveFromWorld(*e);
    auto it = std::find_if(entries.begin(), entries.end(), [e](const auto& p) { return p.get() == e; });
    if (it != entries.end()) {
        spareEntries.push_back(std::move(*it));
        entries.erase(it);
    }
}

void PhysicsWorldImpl::RemoveFromWorld(Entry& e) {
    // Constraints hold the rigid body: they leave first.
    while (!e.joints.empty()) DropJoint(*e.joints.back());
    if (e.inWorld) {
        world->removeCollisionObject(e.object.get());
        ++removals; // its manifolds went with it
        if (e.countedTrigger) CountTrigger(e, -1);
    }
    e.inWorld = false;
    e.group = 0; // grouped again with its joints
    if (e.object) e.spareObject = std::move(e.object);
    e.compound.reset();
    e.dirty = true;
    entriesDirty = true;
}

// Takes a collider out of its entry; the entry leaves Bullet at once (its shapes may be going).
void PhysicsWorldImpl::Detach(ColliderSlot& s) {
    Entry* e = s.entry;
    if (!e) return;
    RemoveFromWorld(*e);
    std::erase(e->colliders, &s);
    s.entry = nullptr;
    s.childIndex = -1;
    // An entry without a body holds a single collider and goes with it. A trigger part goes once
    // it is empty, but an empty solid part stays, because the body still needs its rigid body to
    // move and carry joints.
    if (!e->body) {
        DeleteEntry(e);
    } else if (e->triggerPart && e->colliders.empty()) {
        e->body->trigger = nullptr;
        DeleteEntry(e);
    }
}

void PhysicsWorldImpl::Attach(ColliderSlot& s) {
    // Without a shape there is nothing to add yet. CheckCollider calls this again once one is
    // built.
    if (s.entry || !s.shape) return;
    Entry* e = nullptr;
    if (s.owner) {
        // A reference to the slot's pointer, so that a part created on the next line is stored in
        // the body slot too.
        Entry*& part = s.trigger ? s.owner->trigger : s.owner->solid;
        if (!part) part = NewEntry(s.owner, s.trigger);
        e = part;
        RemoveFromWorld(*e);
    } else {
        e = NewEntry(nullptr, s.trigger);
    }
    // Keeps the colliders in order of serial, whatever order they were attached in: with 3 and 9
    // present, 5 goes between them. Child numbers and the first collider, whose material the
    // object takes, then depend only on who is in the list.
    auto at = std::upper_bound(e->colliders.begin(), e->colliders.end(), &s,
                               [](const ColliderSlot* x, const ColliderSlot* y) { return x->serial < y->serial; });
    e->colliders.insert(at, &s);
    e->dirty = true;
    entriesDirty = true;
    s.entry = e;
}

// Impl: bringing Bullet in line -----------------------------------------------------------------

void PhysicsWorldImpl::ResolveOwner(ColliderSlot& s) {
    // Re-parenting moves a transform (its version bumps), so only moved colliders need a look.
    if (s.t->version() != s.poseVersion) {
        uint64_t chain = 0;
        for (const Transform* p = s.t->parent(); p; p = p->parent())
            chain = chain * 0x100000001b3ull ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        if (chain != s.ancestry) {
            s.ancestry = chain;
            s.ownerDirty = true;
        }
    }
    if (!s.ownerDirty) return;
    s.ownerDirty = false;
    BodySlot* found = nullptr;
    for (const GameObject* go = s.go; go && !found; go = go->parentObject())
        for (const auto& comp : go->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->world_ == &owner && rb->slot_) {
                found = rb->slot_;
                break;
            }
    // Out of any entry with a shape built: its body left, and it stays on as a static collider.
    if (found != s.owner || (!s.entry && s.shape && !s.rejoined)) {
        Detach(s);
        s.owner = found;
        Attach(s);
    }
}

// Makes the shape and its frame for the current scale. On failure the slot is left as it was; a
// non-null reason means that the shape is unusable, a null one that there is nothing to build at
// the moment.
bool PhysicsWorldImpl::BuildShape(ColliderSlot& s, const char*& reason) {
    const Collider& c = *s.collider;
    const Vector3 scale = s.t->lossyScale();
    Collider::Geometry g;
    if (!c.BuildGeometry(scale, g, reason)) return false;
    std::unique_ptr<btCollisionShape> shape;
    constexpr double kPi = 3.14159265358979;
    switch (g.type) {
    case ColliderShape::Box: {
        auto box = std::make_unique<btBoxShape>(ToBt(g.halfExtents));
        // A tenth of the smallest half extent, at most 0.04. For half extents of 0.5, 0.5 and 0.05
        // it is 0.005, where a margin of 0.04 would take up most of the thin side. Setting it
        // leaves a box's outer size unchanged.
        const float smallest = std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z));
        box->setMargin(std::min(0.04f, 0.1f * smallest));
        // The full sides are twice the half extents, hence the factor 8. Volumes only serve to
        // share a body's mass among its colliders.
        s.volume = 8.0 * g.halfExtents.x * g.halfExtents.y * g.halfExtents.z;
        shape = std::move(box);
        break;
    }
    case ColliderShape::Sphere:
        shape = std::make_unique<btSphereShape>(g.radius);
        s.volume = 4.0 / 3.0 * kPi * g.radius * g.radius * g.radius;
        break;
    case ColliderShape::Capsule:
        // One upright capsule, turned onto its axis by the shape frame.
        shape = std::make_unique<btCapsuleShape>(g.radius, 2 * g.halfHeight);
        // Cylinder plus the two half spheres: radius 0.5 and half height 0.5 give about 1.31. The
        // half height covers the straight part alone, which is also the length Bullet's capsule
        // takes.
        s.volume = kPi * g.radius * g.radius * (2.0 * g.halfHeight + 4.0 / 3.0 * g.radius);
        break;
    case ColliderShape::ConvexMesh: {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds until all points are in; they are then computed once
        // by recalcLocalAabb.
        for (const Vector3& p : g.points) hull->addPoint(ToBt(Vector3::Scale(p, g.scale)), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        btVector3 mn, mx;
        hull->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 size = mx - mn;
        // The hull's margin lies outside its points: keep it thin.
        hull->setMargin(std::min(0.01f, 0.05f * static_cast<float>(size[size.minAxis()])));
        // The volume of the bounding box, not of the hull. It is an estimate that affects how mass
        // is shared when a body has several colliders.
        s.volume = static_cast<double>(size.x()) * size.y() * size.z();
        shape = std::move(hull);
        break;
    }
    }
    // Leads from a Bullet shape back to its slot, which stays at the same address while the arrays
    // are reordered.
    shape->setUserPointer(&s);
    s.shape = std::move(shape);
    btQuaternion axis = btQuaternion::getIdentity();
    // Bullet's capsule stands along y. A quarter turn about z lays it along x, and one about x
    // lays it along z; which end points where makes no difference to a capsule.
    if (g.type == ColliderShape::Capsule && g.axis == 0) axis = btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI);
    if (g.type == ColliderShape::Capsule && g.axis == 2) axis = btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI);
    s.turn = MirrorTurn(*s.t);
    // Read from right to left: the shape is turned onto its axis, moved to its centre, then given
    // the mirror's turn. Multiplying this by the transform's pose gives the shape's place in the
    // world.
    s.shapeLocal = btTransform(ToBt(s.turn)) * btTransform(axis, ToBt(g.center));
    s.builtScale = scale;
    return true;
}

void PhysicsWorldImpl::CheckCollider(ColliderSlot& s) {
    Collider& c = *s.collider;
    Transform& t = *s.t;
    const uint64_t version = t.version();
    const bool moved = version != s.poseVersion;
    if (moved) {
        if (!Finite(t.position()) || !Finite(t.rotation())) {
            degenerate.emplace_back(&s, "a non-finite position or rotation");
            return;
        }
        if (!(t.lossyScale() == s.builtScale) || !s.shape) s.shapeDirty = true;
        // Under a mirror, turning what lies below it turns the shape frame differently.
        if (!s.shapeDirty && std::fabs(Quaternion::Dot(MirrorTurn(t), s.turn)) < 1 - 1e-6f) s.shapeDirty = true;
    }
    const ShapeParams key = ParamsOf(c, s.kind);
    if (key != s.builtParams) s.shapeDirty = true;
    if (s.shapeDirty) {
        Detach(s);
        s.shape.reset();
        const char* reason = nullptr;
        if (!BuildShape(s, reason)) {
            if (reason) {
                degenerate.emplace_back(&s, reason);
            } else {
                s.builtParams = key; // nothing to build yet; tried again when the shape changes
                s.shapeDirty = false;
            }
            return;
        }
        s.builtParams = key;
        s.shapeDirty = false;
        s.trigger = c.isTrigger;
        s.layer = s.go->layer();
        s.poseVersion = version;
        Attach(s);
        return;
    }
    if (s.rejoined) {
        // As after a fresh build; its owner may have taken it in already, by the old flag.
        s.rejoined = false;
        if (s.entry && c.isTrigger != s.trigger) Detach(s);
        s.trigger = c.isTrigger;
        s.layer = s.go->layer();
        s.poseVersion = version;
        Attach(s);
        return;
    }
    if (c.isTrigger != s.trigger) {
        Detach(s);
        s.trigger = c.isTrigger;
        Attach(s);
    }
    if (const int layer = s.go->layer(); layer != s.layer) {
        s.layer = layer;
        if (s.entry) {
            RemoveFromWorld(*s.entry);
        }
    }
    if (!moved) return;
    s.poseVersion = version;
    Entry* e = s.entry;
    if (!e || e->dirty) return;
    const btTransform frame = TransformPose(t) * s.shapeLocal;
    if (!e->body) {
        PlaceEntry(*e, frame, true);
        if (!e->movedStatic) {
            // A static collider that moves must meet sleeping bodies too.
            e->movedStatic = true;
            anyMovedStatic = true;
            e->object->setActivationState(DISABLE_DEACTIVATION);
        }
        return;
    }
    // A collider that moved relative to its body changes the body's shape.
    const btTransform rel = TransformPose(*e->body->t).inverse() * frame;
    if (!SameFrame(rel, s.childFrame)) RemoveFromWorld(*e);
}

// Copies what Sync compares into one compact record, so that an unchanged collider can be passed
// over without touching its slot. It has to run after ResolveOwner and CheckCollider, whose
// results it stores.
void PhysicsWorldImpl::Watch(ColliderSlot& s) {
    ColliderWatch& w = watch[s.index];
    w.collider = s.collider;
    w.t = s.t;
    w.version = s.poseVersion;
    w.params = s.builtParams;
    w.layer = s.layer;
    w.kind = s.kind;
    w.trigger = s.trigger;
    // Only a collider left fully in line may be skipped; one waiting for a usable pose is not.
    w.valid = !s.ownerDirty && !s.shapeDirty && s.poseVersion == s.t->version();
}

void PhysicsWorldImpl::PlaceEntry(Entry& e, const btTransform& frame, bool teleport) {
    e.object->setWorldTransform(frame);
    Moved(e);
    // Bullet keeps no path for what sleeps: it arrives as if teleported.
    if (teleport || !e.object->isActive()) e.object->setInterpolationWorldTransform(frame);
    // Bounds of what has no colliders and no joint matter to nothing.
    if (!e.colliders.empty() || !e.joints.empty()) world->updateSingleAabb(e.object.get());
}

void PhysicsWorldImpl::Moved(Entry& e) {
    e.movedStep = stepCount + 1; // the next step's narrow phase sees it elsewhere
    e.placed = ++placeClock;
}

// The pose that child frames are measured from. An entry without a body uses its first collider,
// so its list must not be empty.
btTransform PhysicsWorldImpl::OwnerPose(const Entry& e) const {
    if (e.body) return TransformPose(*e.body->t);
    return TransformPose(*e.colliders[0]->t);
}

btTransform PhysicsWorldImpl::BodyPoseFromBullet(const BodySlot& b) const {
    if (b.poseWaits) {
        const btTransform now = TransformPose(*b.t);
        if (Finite(now)) return now;
    }
    if (b.solid && b.solid->inWorld) return b.solid->object->getWorldTransform() * b.solid->objectLocal.inverse();
    return TransformPose(*b.t);
}

void PhysicsWorldImpl::Rebuild(Entry& e) {
    RemoveFromWorld(e);
    e.dirty = false;
    if (!e.body && e.colliders.empty()) return;
    const btTransform ownerPose = OwnerPose(e);
    if (!Finite(ownerPose)) {
        e.dirty = true; // retried once the pose is usable again
        entriesDirty = true;
        return;
    }
    e.layerBits = 0;
    for (size_t i = 0; i < e.colliders.size(); ++i) {
        ColliderSlot& s = *e.colliders[i];
        s.childIndex = static_cast<int>(i);
        s.childFrame = ownerPose.inverse() * (TransformPose(*s.t) * s.shapeLocal);
        e.layerBits |= Layers::Mask(s.layer);
    }
    const size_t n = e.colliders.size();
    btCollisionShape* shape = nullptr;
    btVector3 inertia(0, 0, 0);
    e.objectLocal.setIdentity();
    if (n == 0) {
        if (!e.empty) e.empty = std::make_unique<btEmptyShape>();
        shape = e.empty.get();
    } else if (n == 1) {
        shape = e.colliders[0]->shape.get();
        e.objectLocal = e.colliders[0]->childFrame;
    } else {
        e.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
        shape = e.compound.get();
        for (ColliderSlot* s : e.colliders) e.compound->addChildShape(s->childFrame, s->shape.get());
    }
    e.sweepFloor = n == 1 ? SmallestSideFloor(*shape) : 0;
    Moved(e);
    e.followed = 0;
    e.layer = !e.body || n == 1 ? e.colliders[0]->layer : e.body->go->layer();
    if (!e.body) e.triggerPart = e.colliders[0]->trigger;

    const PhysicMaterial& mat = n ? e.colliders[0]->collider->material : PhysicMaterial{};
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (e.triggerPart || n == 0) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;

    if (!e.body) {
        std::unique_ptr<btCollisionObject> obj = ReuseObject(e.spareObject);
        obj->setCollisionShape(shape);
        obj->setWorldTransform(ownerPose * e.objectLocal);
        obj->setInterpolationWorldTransform(obj->getWorldTransform());
        obj->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        obj->setActivationState(e.movedStatic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        e.object = std::move(obj);
    } else if (e.triggerPart) {
        std::unique_ptr<btCollisionObject> obj = ReuseObject(e.spareObject);
        obj->setCollisionShape(shape);
        obj->setWorldTransform(BodyPoseFromBullet(*e.body) * e.objectLocal);
        obj->setInterpolationWorldTransform(obj->getWorldTransform());
        obj->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        obj->setActivationState(DISABLE_DEACTIVATION);
        e.object = std::move(obj);
    } else {
        BodySlot& b = *e.body;
        Rigidbody& rb = *b.body;
        b.kinematic = rb.isKinematic;
        b.constraints = rb.constraints;
        b.mass = std::isfinite(rb.mass) ? std::max(rb.mass, 1e-4f) : 1.0f;
        const float mass = b.kinematic ? 0.0f : b.mass;
        if (n >= 2) {
            // Centre of mass and principal axes from the children, by volume.
            double total = 0;
            for (ColliderSlot* s : e.colliders) total += s->volume;
            std::vector<btScalar>& masses = childMasses;
            masses.clear();
            for (ColliderSlot* s : e.colliders)
                masses.push_back(static_cast<btScalar>(total > 0 ? b.mass * s->volume / total : b.mass / n));
            btTransform principal;
            e.compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
            const btTransform toPrincipal = principal.inverse();
            for (int i = 0; i < static_cast<int>(n); ++i)
                e.compound->updateChildTransform(i, toPrincipal * e.colliders[static_cast<size_t>(i)]->childFrame, false);
            e.compound->recalculateLocalAabb();
            e.objectLocal = principal;
        } else if (n == 1) {
            shape->calculateLocalInertia(b.mass, inertia);
        } else {
            inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
        }
        if (b.kinematic) inertia.setValue(0, 0, 0);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = ownerPose * e.objectLocal;
        info.m_friction = mat.dynamicFriction;
        info.m_restitution = mat.bounciness;
        info.m_linearSleepingThreshold = kSleepLinear;
        info.m_angularSleepingThreshold = kSleepAngular;
        std::unique_ptr<btRigidBody> body = ReuseBody(e.spareObject, info);
        if (b.kinematic) {
            body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Without colliders it meets nothing: asleep, Bullet leaves its bounds alone until a
            // joint holds it.
            body->setActivationState(n == 0 ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        } else {
            body->setCollisionFlags(flags);
            const int c = b.constraints;
            body->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                            (c & kFreezePositionZ) ? 0 : 1));
            body->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                             (c & kFreezeRotationZ) ? 0 : 1));
            body->setLinearVelocity(ToBt(rb.velocity_));
            body->setAngularVelocity(ToBt(rb.angularVelocity_));
        }
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY); // gravity is ours to set per body
        b.useGravity = rb.useGravity;
        b.gravity = gravity;
        body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        body->setDamping(Damping(b.drag, b.dampingDt), Damping(b.angularDrag, b.dampingDt));
        body->setUserPointer(&e);
        world->addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        e.object = std::move(body);
        e.inWorld = true;
        b.poseVersion = b.t->version();
        // Its trigger part follows the new pose.
        if (b.trigger && b.trigger->inWorld) PlaceEntry(*b.trigger, BodyPoseFromBullet(b) * b.trigger->objectLocal, true);
        StartPath(e);
        return;
    }
    e.object->setFriction(mat.dynamicFriction);
    e.object->setRestitution(mat.bounciness);
    e.object->setUserPointer(&e);
    world->addCollisionObject(e.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    e.inWorld = true;
    if (e.triggerPart) CountTrigger(e, +1);
    StartPath(e);
}

void PhysicsWorldImpl::CountTrigger(Entry& e, int delta) {
    e.countedTrigger = delta > 0;
    if (delta > 0) {
        e.triggerIndex = static_cast<int>(triggerEntries.size());
        triggerEntries.push_back(&e);
    } else if (e.triggerIndex >= 0) {
        Entry* last = triggerEntries.back();
        triggerEntries[static_cast<size_t>(e.triggerIndex)] = last;
        last->triggerIndex = e.triggerIndex;
        triggerEntries.pop_back();
        e.triggerIndex = -1;
    }
    triggerBoundsFresh = false;
    if (e.layer < 0 || e.layer >= static_cast<int>(triggersOnLayer.size())) {
        triggersOffLayers += delta;
        return;
    }
    int& n = triggersOnLayer[static_cast<size_t>(e.layer)];
    n += delta;
    if (n > 0)
        triggerLayers |= 1u << e.layer;
    else
        triggerLayers &= ~(1u << e.layer);
}

bool PhysicsWorldImpl::AnyTriggerMeets(int layer) const {
    if (triggersOffLayers > 0 || layer < 0 || layer >= static_cast<int>(triggersOnLayer.size())) return true;
    return (static_cast<uint32_t>(Physics::GetLayerCollisionMask(layer)) & triggerLayers) != 0;
}

// A new entry's path starts where it was built; a rebuilt one (resized, switched) goes on from
// where it was at the last step.
void PhysicsWorldImpl::StartPath(Entry& e) {
    if (e.hasPrev) return;
    // Kept as the owner's pose, without objectLocal. A rebuild may move the centre of mass, and a
    // path stored for the Bullet object would then show a jump that did not happen.
    e.prevOwner = e.object->getWorldTransform() * e.objectLocal.inverse();
    e.hasPrev = true;
}

void PhysicsWorldImpl::CheckBodyFlags(BodySlot& b) {
    Rigidbody& rb = *b.body;
    Entry* e = b.solid;
    if (!e->inWorld || e->dirty) return;
    const float mass = std::isfinite(rb.mass) ? std::max(rb.mass, 1e-4f) : 1.0f;
    // These are fixed when the rigid body is built. Taking the entry out is enough, since Sync
    // rebuilds dirty entries right after this check. The layer counts just for several colliders,
    // because a lone one brings its own.
    if (rb.isKinematic != b.kinematic || rb.constraints != b.constraints || (!b.kinematic && mass != b.mass) ||
        (e->colliders.size() > 1 && b.go->layer() != e->layer)) {
        RemoveFromWorld(*e);
        return;
    }
    btRigidBody* body = e->rigid();
    // Gravity can be changed on the existing body, without a rebuild.
    if (rb.useGravity != b.useGravity || !(gravity == b.gravity)) {
        b.useGravity = rb.useGravity;
        b.gravity = gravity;
        body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        // A sleeping body would otherwise hang in place when gravity is turned on or changes
        // direction. Turning gravity off does not wake it.
        if (b.useGravity) body->activate();
    }
}

void PhysicsWorldImpl::TakePose(BodySlot& b, float dt) {
    Entry& e = *b.solid;
    Transform& t = *b.t;
    // A pose that waited carries no velocity: where the body was when it started waiting is long past.
    if (b.poseWaits) dt = 0;
    b.poseWaits = false;
    if (!e.inWorld || t.version() == b.poseVersion) return;
    btRigidBody* body = e.rigid();
    b.poseVersion = t.version();
    if (Finite(t.position()) && Finite(t.rotation())) {
        const btTransform frame = TransformPose(t) * e.objectLocal;
        if (b.kinematic) {
            // Moved by its transform: it carries a velocity into the step unless it jumped.
            const float jump = (frame.getOrigin() - body->getInterpolationWorldTransform().getOrigin()).length();
            PlaceEntry(e, frame, dt <= 0 || jump > kMaxSweepSpeed * dt);
        } else {
            PlaceEntry(e, frame, true);
            body->updateInertiaTensor();
            body->activate(true);
        }
    }
    // A non-finite pose is not taken: the body stays where it was (its colliders say why).
}

void PhysicsWorldImpl::UpdateBodyPose(BodySlot& b, bool forStep, float dt) {
    Rigidbody& rb = *b.body;
    Entry& e = *b.solid;
    if (!e.inWorld) return;
    btRigidBody* body = e.rigid();
    if (!b.idle() || rb.hasMovePosition_ || rb.hasMoveRotation_)
        TakePose(b, dt);
    else if (b.t->version() != b.poseVersion)
        b.poseWaits = true;
    if (!forStep) return;
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
        const btTransform current = BodyPoseFromBullet(b);
        const btVector3 p = rb.hasMovePosition_ ? ToBt(rb.movePosition_) : current.getOrigin();
        const btQuaternion q = rb.hasMoveRotation_ ? ToBt(rb.moveRotation_) : current.getRotation();
        const btTransform frame = btTransform(q, p) * e.objectLocal;
        if (b.kinematic) {
            PlaceEntry(e, frame, false);
            b.driveTransform = true;
        } else {
            PlaceEntry(e, frame, true);
            body->updateInertiaTensor();
            body->activate(true);
        }
        rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    }
    if (dt != b.dampingDt || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
        b.dampingDt = dt;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        body->setDamping(Damping(b.drag, dt), Damping(b.angularDrag, dt));
    }
    ApplyPending(b);
}

// Hands what was gathered since the last step to Bullet: set velocities first, then forces and
// impulses on top of them, then a sleep request, then the spin limit. The gathered values are
// cleared so that they act once.
void PhysicsWorldImpl::ApplyPending(BodySlot& b) {
    Rigidbody& rb = *b.body;
    btRigidBody* body = b.solid->rigid();
    if (!rb.pending_) {
        // Nothing gathered: only an awake body's spin needs a look (its limit may have changed).
        if (!b.kinematic && body->isActive()) ClampAngular(b);
        return;
    }
    rb.pending_ = false;
    const Vector3 zero;
    auto clear = [&] {
        rb.force_ = rb.acceleration_ = rb.impulse_ = rb.velocityChange_ = zero;
        rb.torque_ = rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularVelocityChange_ = zero;
        rb.velocityDirty_ = rb.angularVelocityDirty_ = false;
    };
    // Negative asks for waking, positive for sleep; sleep is dealt with at the end so that it
    // overrides the motion applied in between.
    if (rb.sleepRequest_ < 0) body->activate(true);
    // Forces do not move a kinematic body. They are dropped rather than kept, or they would all
    // act at once if it became dynamic later.
    if (b.kinematic) {
        clear();
        rb.sleepRequest_ = 0;
        return;
    }
    bool wake = false;
    if (rb.velocityDirty_) {
        body->setLinearVelocity(ToBt(rb.velocity_));
        wake = true;
    }
    if (rb.angularVelocityDirty_) {
        body->setAngularVelocity(ToBt(rb.angularVelocity_));
        wake = true;
    }
    const float m = b.mass;
    // Turned into one force: an acceleration of 3 on a mass of 2 adds 6. Bullet applies it over
    // the step.
    const Vector3 force = rb.force_ + rb.acceleration_ * m;
    if (!(force == zero)) {
        body->applyCentralForce(ToBt(force));
        wake = true;
    }
    // Changes of speed that act at once: an impulse of 10 on a mass of 2 adds 5, while a velocity
    // change ignores the mass.
    const Vector3 dv = rb.impulse_ / m + rb.velocityChange_;
    if (!(dv == zero)) {
        // The velocity is set directly, so the frozen axes have to be masked here.
        body->setLinearVelocity(body->getLinearVelocity() + ToBt(dv) * body->getLinearFactor());
        wake = true;
    }
    // The inverse inertia read next has to match the current rotation.
    body->updateInertiaTensor();
    const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
    if (!(rb.torque_ == zero) || !(rb.angularAcceleration_ == zero)) {
        btVector3 torque = ToBt(rb.torque_);
        if (!(rb.angularAcceleration_ == zero)) {
            // The world inertia tensor is the inverse of Bullet's inverse one, axis by axis of the body.
            const btMatrix3x3 basis = body->getWorldTransform().getBasis();
            const btVector3 inv = body->getInvInertiaDiagLocal();
            const btVector3 local = basis.transpose() * ToBt(rb.angularAcceleration_);
            // Torque is inertia times angular acceleration, so with an inverse inertia of 0.5 an
            // acceleration of 3 needs a torque of 6. An inverse of zero means that the axis cannot
            // turn; it gets no torque instead of a division by zero.
            const btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                                   inv.z() > 0 ? local.z() / inv.z() : 0);
            torque += basis * scaled;
        }
        body->applyTorque(torque);
        wake = true;
    }
    // The angular impulse passes through the inverse inertia to become a change of spin; the
    // velocity change is added as it is.
    const btVector3 dw = invI * ToBt(rb.angularImpulse_) + ToBt(rb.angularVelocityChange_);
    if (!dw.fuzzyZero()) {
        body->setAngularVelocity(body->getAngularVelocity() + dw * body->getAngularFactor());
        wake = true;
    }
    clear();
    if (wake) body->activate(true);
    // Runs after everything else and wipes the velocities just applied, so a request to sleep
    // beats forces added before the same step.
    if (rb.sleepRequest_ > 0) {
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setActivationState(ISLAND_SLEEPING);
        rb.velocity_ = rb.angularVelocity_ = zero; // the step reads back only what is awake
    }
    rb.sleepRequest_ = 0;
    ClampAngular(b);
}

void PhysicsWorldImpl::ClampAngular(BodySlot& b) {
    btRigidBody* body = b.solid->rigid();
    const float limit = b.body->maxAngularVelocity;
    // A negative or NaN limit means no limit.
    if (!(limit >= 0)) return;
    const btVector3 w = body->getAngularVelocity();
    const btScalar len = w.length();
    // Scales the whole vector, which keeps the axis of spin: (0, 9, 12) has length 15, and a limit
    // of 7.5 makes it (0, 4.5, 6).
    if (len > limit && len > 0) body->setAngularVelocity(w * (limit / len));
}

void PhysicsWorldImpl::Sync(bool forStep, float dt) {
    if (const uint64_t v = Physics::matrixVersion(); v != matrixVersion) {
        matrixVersion = v;
        for (auto& e : entries) RemoveFromWorld(*e);
    }
    gravity = Physics::gravity();
    ownersDirty = false;
    const uint64_t layerChanges = GameObject::layerChanges();
    const bool layersHeld = layerChanges == seenLayerChanges;
    seenLayerChanges = layerChanges;
    const size_t count = colliders.size();
    for (size_t i = 0; i < count; ++i) {
        // The collider a few places on is in another part of memory: ask for it early.
        if (i + 8 < count) __builtin_prefetch(&watch[i + 8].collider->isTrigger);
        // Most colliders neither moved nor changed since the last look.
        const ColliderWatch& w = watch[i];
        if (w.valid && w.t->version() == w.version && w.collider->isTrigger == w.trigger &&
            (layersHeld || w.collider->gameObject().layer() == w.layer) && SameParams(*w.collider, w.kind, w.params))
            continue;
        ColliderSlot& s = *colliders[i];
        ResolveOwner(s);
        CheckCollider(s);
        Watch(s);
    }
    // Degenerate shapes leave with one line each; disabling unregisters them.
    while (!degenerate.empty()) {
        auto [s, reason] = degenerate.back();
        degenerate.pop_back();
        Collider& c = *s->collider;
        Detach(*s);
        s->shape.reset();
        Log::Warn("physics: " + std::string(ShapeName(c)) + " on '" + ObjectPath(c.gameObject()) + "' has " + reason +
                  "; collider disabled");
        c.SetEnabled(false);
        if (c.world_ == &owner) Remove(c); // still registered when the disable hook did not run
    }
    if (ownersDirty) {
        ownersDirty = false;
        for (auto& c : colliders) ResolveOwner(*c);
    }
    for (auto& b : bodies) CheckBodyFlags(*b);
    if (entriesDirty) {
        bool retry = false; // an entry whose pose was not usable stays dirty
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->dirty) {
                Rebuild(*entries[i]);
                retry = retry || entries[i]->dirty;
            }
        entriesDirty = retry;
    }
    for (auto& b : bodies) UpdateBodyPose(*b, forStep, dt);
    if (!joints.empty()) SyncJoints();
    for (auto& b : bodies)
        if (b->trigger && b->trigger->inWorld) {
            // Its frame follows the solid part's pose: nothing to do while that stayed put.
            Entry& tr = *b->trigger;
            const bool solidIn = b->solid->inWorld;
            if (solidIn && tr.followed == b->solid->placed) continue;
            const btTransform frame = BodyPoseFromBullet(*b) * tr.objectLocal;
            if (!(frame == tr.object->getWorldTransform())) PlaceEntry(tr, frame, true);
            tr.followed = solidIn ? b->solid->placed : 0;
        }
    // Queries between steps see moving bodies' bounds as they are now (the step refreshes them
    // itself before it looks for contacts).
    if (!forStep && !aabbsFresh) {
        world->updateAabbs();
        aabbsFresh = true;
    }
}

// Impl: the step ---------------------------------------------------------------------------------

void PhysicsWorldImpl::Step(float dt) {
    if (!(dt > 0)) return;
    lastDt = dt;
    Sync(true, dt);
    current.clear();
    stats.sweptTriggers = 0;
    SweepMovers(dt);
    ++stepCount; // what was placed since the last step counts as moved in this one
    stats.keptTriggerPairs = 0;
    for (auto& b : bodies) {
        b->wasActive = false;
        if (b->solid->inWorld && !b->kinematic) {
            btRigidBody* body = b->solid->rigid();
            b->preStepVelocity = FromBt(body->getLinearVelocity());
            b->wasActive = body->isActive();
        } else {
            b->preStepVelocity = b->body->velocity_;
        }
    }
    if (timeLibraryStep) {
        const double before = StepClockSeconds();
        world->stepSimulation(dt, 0, dt);
        libraryStepSeconds += StepClockSeconds() - before;
    } else {
        world->stepSimulation(dt, 0, dt);
    }
    aabbsFresh = false;
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.solid->inWorld || b.kinematic) continue;
        btRigidBody* body = b.solid->rigid();
        if (!b.wasActive && !body->isActive()) continue; // slept through the step: nothing changed
        Moved(*b.solid); // Bullet may have moved it
        ClampAngular(b);
        if (!Finite(body->getWorldTransform()) || !Finite(FromBt(body->getLinearVelocity())) ||
            !Finite(FromBt(body->getAngularVelocity()))) {
            Log::Warn("physics: Rigidbody on '" + ObjectPath(b.body->gameObject()) +
                      "' reached a non-finite state; put back at its last pose");
            const btTransform frame = TransformPose(b.body->transform()) * b.solid->objectLocal;
            body->setWorldTransform(frame);
            body->setInterpolationWorldTransform(frame);
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->clearForces();
            world->updateSingleAabb(body);
            b.wasActive = false;
        }
        b.body->velocity_ = FromBt(body->getLinearVelocity());
        b.body->angularVelocity_ = FromBt(body->getAngularVelocity());
    }
    WriteBack();
    CollectContacts();
    Dispatch();
}

void PhysicsWorldImpl::WriteBack() {
    std::vector<BodySlot*>& order = writeOrder;
    order.clear();
    for (auto& b : bodies) {
        if (!b->solid->inWorld) continue;
        const bool moving = !b->kinematic && (b->wasActive || b->solid->object->isActive());
        if (moving || b->driveTransform) {
            b->depth = Depth(*b->t);
            order.push_back(b.get());
        }
    }
    // Parents first, so that every body ends at its own simulated pose.
    std::sort(order.begin(), order.end(), [](const BodySlot* x, const BodySlot* y) {
        return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
    });
    // Parents come before their children and only read what is already final, so one mark per
    // subtree is enough however many bodies a ragdoll writes under it.
    if (!order.empty()) Transform::BeginChangeBatch();
    for (BodySlot* b : order) {
        b->driveTransform = false;
        Transform& t = *b->t;
        const btTransform pose = b->solid->object->getWorldTransform() * b->solid->objectLocal.inverse();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation())); // it normalises
        b->poseVersion = t.version();
        for (Entry* e : {b->solid, b->trigger})
            if (e)
                for (ColliderSlot* s : e->colliders) {
                    s->poseVersion = s->t->version();
                    if (ColliderWatch& w = watch[s->index]; w.valid) w.version = s->poseVersion;
                }
    }
    if (!order.empty()) Transform::EndChangeBatch();
}

// Impl: sweeps against tunnelling ---------------------------------------------------------------

namespace {

// The lower serial goes first, so both orders give one key: serials 7 and 4 become a = 4, b = 7.
// Kind is 0 as soon as one side is a trigger and 1 for a collision, so switching a collider to a
// trigger starts a new pair.
PairKey KeyOf(const ColliderSlot& a, const ColliderSlot& b) {
    PairKey k;
    k.a = std::min(a.serial, b.serial);
    k.b = std::max(a.serial, b.serial);
    k.kind = a.trigger || b.trigger ? 0 : 1;
    return k;
}

struct PassCollector final : btCollisionWorld::ConvexResultCallback {
    PhysicsWorldImpl& impl;
    Entry& mover;
    ColliderSlot& moving;
    bool onlyTriggers;
    PassCollector(PhysicsWorldImpl& i, Entry& e, ColliderSlot& s, bool t) : impl(i), mover(e), moving(s), onlyTriggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Entry* other = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!other || other == &mover) return false;
        if (onlyTriggers && !other->triggerPart) return false;
        if (!EntriesInteract(mover, *other)) return false;
        // A pair that touched at the last step is left to the end pose (AddPassed): no need to
        // find it along the path.
        if (other->colliders.size() == 1 && impl.WasTouching(KeyOf(moving, *other->colliders[0]))) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        Entry* other = EntryOf(r.m_hitCollisionObject);
        ColliderSlot* s = other ? other->ColliderAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
        if (s) impl.AddPassed(moving, *s);
        return m_closestHitFraction; // keep collecting every collider along the path
    }
};

} // namespace

void PhysicsWorldImpl::SweepMovers(float dt) {
    triggerBoundsFresh = false; // triggers may have moved since the last step
    // Touches found along paths are sorted afterwards, so the order of the walk does not matter:
    // while no static collider has ever moved, only the bodies' parts can have a path.
    if (anyMovedStatic) {
        for (auto& e : entries) SweepMover(*e, dt);
        return;
    }
    for (auto& b : bodies)
        for (Entry* e : {b->solid, b->trigger})
            if (e) SweepMover(*e, dt);
}

void PhysicsWorldImpl::SweepMover(Entry& e, float dt) {
    if (!e.inWorld || e.colliders.empty()) return;
    // Static colliders that never moved keep the frame they were built at; sleeping bodies go
    // nowhere and start a new path when they wake.
    if (!e.body && !e.movedStatic) return;
    if (!e.object->isActive()) {
        e.hasPrev = false;
        return;
    }
    const btTransform now = e.object->getWorldTransform();
    const btTransform nowOwner = now * e.objectLocal.inverse();
    if (e.hasPrev) {
        const btTransform from = e.prevOwner * e.objectLocal;
        const float moved = (now.getOrigin() - from.getOrigin()).length();
        if (moved > 1e-6f && moved <= kMaxSweepSpeed * dt) {
            bool sweep = e.triggerPart;
            // Paths shorter than half the thinnest side need no look at the bounds.
            if (!sweep && moved > 0.5f * e.sweepFloor && AnyTriggerMeets(e.layer)) {
                btVector3 mn, mx;
                e.object->getCollisionShape()->getAabb(now, mn, mx);
                const btVector3 size = mx - mn;
                sweep = moved > 0.5f * std::min(size.x(), std::min(size.y(), size.z()));
            }
            if (sweep) SweepEntry(e, from, now, !e.triggerPart);
        }
    }
    e.prevOwner = nowOwner;
    e.hasPrev = true;
}

void PhysicsWorldImpl::GatherTriggerBounds() {
    triggerBoundsFresh = true;
    const size_t n = triggerEntries.size();
    for (auto& v : triggerBounds) v.resize(n);
    triggersLo.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    triggersHi = -triggersLo;
    for (size_t i = 0; i < n; ++i) {
        // The bounds the broadphase holds: they take in the shape, and move with it.
        const btBroadphaseProxy* p = triggerEntries[i]->object->getBroadphaseHandle();
        for (int k = 0; k < 3; ++k) {
            triggerBounds[static_cast<size_t>(k)][i] = p->m_aabbMin[k];
            triggerBounds[static_cast<size_t>(k) + 3][i] = p->m_aabbMax[k];
        }
        triggersLo.setMin(p->m_aabbMin);
        triggersHi.setMax(p->m_aabbMax);
    }
}

bool PhysicsWorldImpl::TriggersNear(const Entry& mover, const btVector3& lo, const btVector3& hi) {
    nearTriggers.clear();
    if (!triggerBoundsFresh) GatherTriggerBounds();
    for (int k = 0; k < 3; ++k)
        if (lo[k] > triggersHi[k] || hi[k] < triggersLo[k]) return false;
    const size_t n = triggerEntries.size();
    const float* mn[3] = {triggerBounds[0].data(), triggerBounds[1].data(), triggerBounds[2].data()};
    const float* mx[3] = {triggerBounds[3].data(), triggerBounds[4].data(), triggerBounds[5].data()};
    const float l0 = lo.x(), l1 = lo.y(), l2 = lo.z(), h0 = hi.x(), h1 = hi.y(), h2 = hi.z();
    // Whether any bounds overlap at all, without a branch per trigger; then which, and whether it
    // can meet the mover.
    int any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= (mn[0][i] <= h0) & (mx[0][i] >= l0) & (mn[1][i] <= h1) & (mx[1][i] >= l1) & (mn[2][i] <= h2) &
               (mx[2][i] >= l2);
    if (!any) return false;
    for (size_t i = 0; i < n; ++i) {
        const bool overlap = mn[0][i] <= h0 && mx[0][i] >= l0 && mn[1][i] <= h1 && mx[1][i] >= l1 && mn[2][i] <= h2 &&
                             mx[2][i] >= l2;
        if (overlap && triggerEntries[i] != &mover && EntriesInteract(mover, *triggerEntries[i]))
            nearTriggers.push_back(triggerEntries[i]);
    }
    return !nearTriggers.empty();
}

// What a convex sweep through the world does for each object it reaches, for the near triggers
// only: the same swept bounds, the same test against each one's tree node (so that a trigger the
// walk would pass by is passed by here too), then the same shape cast.
void PhysicsWorldImpl::SweepNearTriggers(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                                         btCollisionWorld::ConvexResultCallback& cb) const {
    btVector3 castMin, castMax;
    {
        btVector3 linVel, angVel;
        btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
        btTransform turn;
        turn.setIdentity();
        turn.setRotation(from.getRotation());
        shape.calculateTemporalAabb(turn, btVector3(0, 0, 0), angVel, 1.0f, castMin, castMax);
    }
    const btVector3 path = to.getOrigin() - from.getOrigin();
    const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
    btVector3 inv;
    unsigned int signs[3];
    for (int k = 0; k < 3; ++k) {
        inv[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[k];
        signs[k] = inv[k] < 0;
    }
    const btScalar lambdaMax = dir.dot(path);
    for (Entry* t : nearTriggers) {
        btCollisionObject* o = t->object.get();
        const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        const btVector3 bounds[2] = {proxy->leaf->volume.Mins() - castMax, proxy->leaf->volume.Maxs() - castMin};
        btScalar tmin = 1;
        if (!btRayAabb2(from.getOrigin(), inv, signs, bounds, tmin, 0, lambdaMax)) continue;
        if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
        btCollisionWorld::objectQuerySingle(&shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0);
    }
}

void PhysicsWorldImpl::SweepEntry(Entry& e, const btTransform& from, const btTransform& to, bool onlyTriggers) {
    for (ColliderSlot* s : e.colliders) {
        const btTransform local = e.compound ? e.compound->getChildTransform(s->childIndex) : btTransform::getIdentity();
        const auto* shape = static_cast<const btConvexShape*>(s->shape.get());
        PassCollector cb(*this, e, *s, onlyTriggers);
        if (onlyTriggers && directTriggerSweeps) {
            // Whatever turn the sweep takes between its ends, the shape stays within its bounding
            // sphere about a point on the straight path, and every trigger's shape within the
            // bounds the broadphase holds for it.
            btVector3 centre;
            btScalar radius = 0;
            s->shape->getBoundingSphere(centre, radius);
            const btVector3 a = (from * local).getOrigin(), b = (to * local).getOrigin();
            const btScalar reach = centre.length() + radius + kBoundsSlack;
            btVector3 lo = a, hi = a;
            lo.setMin(b);
            hi.setMax(b);
            if (!TriggersNear(e, lo - btVector3(reach, reach, reach), hi + btVector3(reach, reach, reach))) continue;
            SweepNearTriggers(*shape, from * local, to * local, cb);
            ++stats.sweptTriggers;
            continue;
        }
        world->convexSweepTest(shape, from * local, to * local, cb, 0);
        ++stats.sweptTriggers;
    }
}

// Impl: contacts and callbacks ------------------------------------------------------------------

void PhysicsWorldImpl::AddTouch(ColliderSlot& a, ColliderSlot& b) {
    Touch t;
    t.key = KeyOf(a, b);
    ColliderSlot& first = a.serial < b.serial ? a : b;
    ColliderSlot& second = a.serial < b.serial ? b : a;
    t.a = first.collider;
    t.b = second.collider;
    t.ida = first.id;
    t.idb = second.id;
    current.push_back(t);
}

// A binary search, so touching must be sorted by key. It is, being the last step's result of
// SortCurrent.
bool PhysicsWorldImpl::WasTouching(const PairKey& k) const {
    auto it = std::lower_bound(touching.begin(), touching.end(), k,
                               [](const Touch& t, const PairKey& key) { return t.key < key; });
    return it != touching.end() && it->key == k;
}

// A pair that touched at the last step is left to the end pose: if it no longer touches there, it
// ended in this step and exits now, before anything the path entered.
void PhysicsWorldImpl::AddPassed(ColliderSlot& a, ColliderSlot& b) {
    if (!WasTouching(KeyOf(a, b))) AddTouch(a, b);
}

void PhysicsWorldImpl::CollectContacts() {
    points.clear();
    nextQuiet.clear();
    nextQuietTouches.clear();
    reused.clear();
    reusedFrom.clear();
    // Removed objects take their manifolds along, and new ones may come at the same addresses.
    if (removals != quietRemovals) {
        quiet.clear();
        quietRemovals = removals;
    }
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        // Both asleep after this step and the two before: neither was simulated nor swept in this
        // step or the last, so the manifold and what it gave at the last step still hold.
        const bool still = !oa->isActive() && !ob->isActive();
        const Quiet* before = nullptr;
        if (still) {
            // The list is searched by manifold alone; both objects are then compared as well,
            // because Bullet may use a manifold's memory again for another pair.
            Quiet probe;
            probe.manifold = m;
            auto it = std::lower_bound(quiet.begin(), quiet.end(), probe);
            if (it != quiet.end() && it->manifold == m && it->a == oa && it->b == ob) before = &*it;
        }
        const bool reuse = before && before->steps >= 2;
        std::vector<Touch>& into = reuse ? reused : current;
        // Where this manifold's touches start in the list, so that the same run can be copied for
        // the next step below.
        const size_t first = into.size();
        if (reuse) {
            reused.insert(reused.end(), quietTouches.begin() + before->begin, quietTouches.begin() + before->end);
            // Remembers which manifolds were reused; SortCurrent compares this list with the one
            // behind its sorted run.
            reusedFrom.push_back(m);
        } else {
            CollectManifold(*m);
        }
        if (still) {
            Quiet q;
            q.manifold = m;
            q.a = oa;
            q.b = ob;
            q.begin = static_cast<uint32_t>(nextQuietTouches.size());
            nextQuietTouches.insert(nextQuietTouches.end(), into.begin() + static_cast<std::ptrdiff_t>(first), into.end());
            q.end = static_cast<uint32_t>(nextQuietTouches.size());
            // Counts quiet steps up to 2: the first stores 1, the second 2, and from the third on
            // the stored touches are reused. A manifold with an object awake gets no record and
            // starts over.
            q.steps = before ? std::min(before->steps + 1, 2) : 1;
            nextQuiet.push_back(q);
        }
    }
    // Sorted for the search at the next step.
    std::sort(nextQuiet.begin(), nextQuiet.end());
    quiet.swap(nextQuiet);
    quietTouches.swap(nextQuietTouches);
    SortCurrent();
}

void PhysicsWorldImpl::CollectManifold(const btPersistentManifold& mf) {
    const btPersistentManifold* m = &mf;
    {
        Entry* ea = EntryOf(m->getBody0());
        Entry* eb = EntryOf(m->getBody1());
        if (!ea || !eb || !EntriesInteract(*ea, *eb)) return;
        // A pair can outlive the overlap of its bounds, and a box leaving a box straight along the
        // contact normal keeps its old points (they only look deeper): apart bounds touch nothing.
        const btBroadphaseProxy* pa = m->getBody0()->getBroadphaseHandle();
        const btBroadphaseProxy* pb = m->getBody1()->getBroadphaseHandle();
        if (pa && pb && !TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) return;
        PairKey last;
        bool haveLast = false, lastWas = false, lastAdded = false;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            ColliderSlot* ca = ea->ColliderAt(p.m_index0);
            ColliderSlot* cb = eb->ColliderAt(p.m_index1);
            if (!ca || !cb) continue;
            const PairKey key = KeyOf(*ca, *cb);
            if (!haveLast || !(key == last)) {
                last = key;
                haveLast = true;
                lastWas = WasTouching(key);
                lastAdded = false;
            }
            if (p.getDistance() > 0 && !(p.getDistance() <= kKeepTouching && lastWas)) continue;
            if (!lastAdded) {
                AddTouch(*ca, *cb);
                lastAdded = true;
            }
            if (key.kind == 1 && !lastWas) {
                // A new collision: its points, seen from the pair's first collider (the normal
                // points away from the second).
                const bool aIsFirst = ca->serial < cb->serial;
                ContactRecord r;
                r.key = key;
                r.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                r.normal = FromBt(aIsFirst ? p.m_normalWorldOnB : -p.m_normalWorldOnB);
                r.separation = p.getDistance();
                r.impulse = p.getAppliedImpulse();
                r.order = static_cast<uint32_t>(points.size());
                points.push_back(r);
            }
        }
    }
}

void PhysicsWorldImpl::SortCurrent() {
    const auto less = [](const Touch& x, const Touch& y) { return x.key < y.key; };
    const auto same = [](const Touch& x, const Touch& y) { return x.key == y.key; };
    // The same quiet manifolds as at the last step give the same touches: their sorted run is kept,
    // and only what was read afresh is sorted and merged in.
    if (reusedFrom != sortedFrom) {
        // The old lists end up in reused and reusedFrom, which the next CollectContacts clears;
        // swapping keeps their memory for later steps.
        sortedFrom.swap(reusedFrom);
        sortedReused.swap(reused);
        std::sort(sortedReused.begin(), sortedReused.end(), less);
        sortedReused.erase(std::unique(sortedReused.begin(), sortedReused.end(), same), sortedReused.end());
    }
    std::sort(current.begin(), current.end(), less);
    if (!sortedReused.empty()) {
        merged.clear();
        // Both runs are sorted, so one pass joins them and the long quiet part is not sorted
        // again.
        std::merge(current.begin(), current.end(), sortedReused.begin(), sortedReused.end(), std::back_inserter(merged),
                   less);
        current.swap(merged);
    }
    // A pair can come from a sweep and from a manifold, or from several manifolds; one touch
    // remains. Dispatch relies on keys being unique.
    current.erase(std::unique(current.begin(), current.end(), same), current.end());
    // Ties broken by collection order: the result of a stable sort, without its buffer.
    std::sort(points.begin(), points.end(), [](const ContactRecord& x, const ContactRecord& y) {
        return x.key < y.key || (x.key == y.key && x.order < y.order);
    });
    stats.touchingPairs = static_cast<int>(current.size());
}

void PhysicsWorldImpl::Dispatch() {
    // Decide every event before raising any: callbacks may change the world.
    // Exits first, then enters, each in key order.
    events.clear();
    entering.clear();
    size_t i = 0, j = 0;
    // Walks both sorted lists side by side. A key found only in the old list is an exit, only in
    // the new one an enter, and in both no event: with old keys 1 and 3 and new keys 3 and 4, pair
    // 1 exits and pair 4 enters.
    while (i < touching.size() || j < current.size()) {
        if (j == current.size() || (i < touching.size() && touching[i].key < current[j].key)) {
            events.push_back({touching[i], false, 0, 0});
            ++i;
        } else if (i == touching.size() || current[j].key < touching[i].key) {
            entering.push_back({current[j], true, 0, 0});
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    events.insert(events.end(), entering.begin(), entering.end());
    for (Event& ev : events) {
        if (!ev.enter || ev.touch.key.kind != 1) continue;
        auto lo = std::lower_bound(points.begin(), points.end(), ev.touch.key,
                                   [](const ContactRecord& r, const PairKey& k) { return r.key < k; });
        // The pair's points lie together in the sorted list, so a begin and an end are enough. A
        // collision without recorded points gets an empty range.
        ev.pointsBegin = static_cast<size_t>(lo - points.begin());
        ev.pointsEnd = ev.pointsBegin;
        while (ev.pointsEnd < points.size() && points[ev.pointsEnd].key == ev.touch.key) ++ev.pointsEnd;
    }
    // This step's pairs become the ones to compare with next time. It happens before the
    // callbacks, and the events hold copies of their touches.
    touching.swap(current);
    for (const Event& ev : events) RaiseEvent(ev);
}

void PhysicsWorldImpl::RaiseEvent(const Event& ev) {
    const Touch& t = ev.touch;
    if (!ev.enter && t.key.kind == 1) return; // components have no hook for a collision ending
    // A collider that left the world (or came back as a new member) drops its contacts silently.
    auto stillIn = [&](const Collider* c, ObjectId id, uint64_t serial) {
        // The id is tested first, because the pointer must not be followed once the object is
        // gone. The serial then rules out a collider that was removed and registered again during
        // an earlier callback.
        return Object::IsAlive(id) && c->world_ == &owner && c->slot_ && c->slot_->serial == serial;
    };
    if (!stillIn(t.a, t.ida, t.key.a) || !stillIn(t.b, t.idb, t.key.b)) return;
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? t.a : t.b;
        Collider* other = side == 0 ? t.b : t.a;
        const ObjectId selfId = side == 0 ? t.ida : t.idb;
        const ObjectId otherId = side == 0 ? t.idb : t.ida;
        // Checked again for the second side, as the first side's callbacks may have destroyed
        // either collider.
        if (!Object::IsAlive(selfId) || !Object::IsAlive(otherId)) return;
        // Every component of the collider's object, and of its body's object when that differs.
        receivers.clear();
        GameObject* objects[2] = {&self->gameObject(), nullptr};
        if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != objects[0]) objects[1] = &rb->gameObject();
        for (GameObject* go : objects)
            if (go)
                for (const auto& c : go->components()) receivers.emplace_back(c.get(), c->id());
        Collision* collision = nullptr;
        if (ev.enter && t.key.kind == 1) {
            // One object is reused for all collisions to spare allocations. Its contents change
            // with the next side or event, so a receiver that wants to keep them has to copy them.
            collision = &scratchCollision;
            collision->collider = other;
            Rigidbody* otherBody = other->attachedRigidbody();
            Rigidbody* selfBody = self->attachedRigidbody();
            collision->rigidbody = otherBody;
            collision->gameObject = &other->gameObject();
            collision->transform = &other->transform();
            // A side without a registered body counts as standing still.
            const Vector3 vo = otherBody && otherBody->slot_ ? otherBody->slot_->preStepVelocity : Vector3{};
            const Vector3 vs = selfBody && selfBody->slot_ ? selfBody->slot_->preStepVelocity : Vector3{};
            collision->relativeVelocity = vo - vs;
            collision->impulse = Vector3{};
            collision->contacts.clear();
            // Stored normals point away from the pair's second collider. Seen from that one they
            // have to be turned round.
            const float sign = side == 0 ? 1.0f : -1.0f;
            for (size_t k = ev.pointsBegin; k < ev.pointsEnd; ++k) {
                const ContactRecord& r = points[k];
                ContactPoint cp;
                cp.point = r.point;
                cp.normal = r.normal * sign;
                cp.separation = r.separation;
                cp.thisCollider = self;
                cp.otherCollider = other;
                // Adds each point's impulse along its normal: 2 and 3 along (0, 1, 0) make (0, 5,
                // 0). Friction is not part of it.
                collision->impulse += cp.normal * r.impulse;
                collision->contacts.push_back(cp);
            }
        }
        for (auto& receiver : receivers) {
            // Not a structured binding: the lambdas below capture it, which clang 14 refuses.
            Component* const c = receiver.first;
            // A callback earlier in the list may have destroyed this receiver or the other
            // collider.
            if (!Object::IsAlive(receiver.second) || !Object::IsAlive(otherId)) continue;
            if (!c->isActiveAndEnabled()) continue;
            if (ev.enter && t.key.kind == 1) {
                World::Guard(*c, "OnCollisionEnter", [&] { c->OnCollisionEnter(*collision); });
            } else if (ev.enter) {
                World::Guard(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
            } else if (t.key.kind == 0) {
                World::Guard(*c, "OnTriggerExit", [&] { c->OnTriggerExit(*other); });
            }
        }
    }
}

} // namespace eng
