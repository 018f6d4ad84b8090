#pragma once
// Inside the physics module only: the Bullet side of the world and the conversions.
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

namespace eng {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}
inline btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

struct Entry;
struct BodySlot;
struct JointSlot;

// The turn from a transform's rotation to the frame its collider shapes are built in. Identity
// unless a parent has a negative scale: the matrix of a mirrored parent turns the axes of what lies
// below it in a way the composed rotation does not show.
Quaternion MirrorTurn(const Transform& t);

// A collider as the world holds it.
struct ColliderSlot {
    Collider* collider = nullptr;
    Transform* t = nullptr; // an object keeps its transform for life
    GameObject* go = nullptr;
    ObjectId id;
    uint64_t serial = 0; // order of joining; keys contacts and orders everything deterministically
    size_t index = 0;    // in PhysicsWorldImpl::colliders

    BodySlot* owner = nullptr; // null: static
    uint64_t ancestry = 0;     // signature of its chain of parents, to notice re-parenting
    bool ownerDirty = true;
    Entry* entry = nullptr;
    int childIndex = -1; // in the entry's compound

    std::unique_ptr<btCollisionShape> shape; // null while not built or degenerate
    bool shapeDirty = true;
    ColliderShape kind = ColliderShape::Box;
    std::array<uint32_t, 6> builtParams{}; // the shape's own fields when built, bit for bit
    Vector3 builtScale;
    Quaternion turn;        // MirrorTurn when built
    btTransform shapeLocal; // shape frame in the collider object's unscaled frame (turn, then centre)
    btTransform childFrame; // shape frame relative to its body's unscaled pose
    double volume = 0;

    uint64_t poseVersion = UINT64_MAX;
    int layer = -1;
    bool trigger = false;
    bool rejoined = false; // back from a switch-off with its shape: it joins at the next look
};

// What the world last saw of a collider that needed nothing more: while all of it still holds, the
// collider is skipped. Kept apart from the slots, side by side, so the walk over them is quick.
struct ColliderWatch {
    Collider* collider = nullptr;
    const Transform* t = nullptr;
    uint64_t version = 0;
    std::array<uint32_t, 6> params{};
    int layer = -1;
    ColliderShape kind = ColliderShape::Box;
    bool trigger = false;
    bool valid = false;
};

// A rigid body as the world holds it.
struct BodySlot {
    Rigidbody* body = nullptr;
    Transform* t = nullptr;
    GameObject* go = nullptr;
    ObjectId id;
    uint64_t serial = 0;
    size_t index = 0;

    Entry* solid = nullptr;   // the simulated body with its solid colliders
    Entry* trigger = nullptr; // its trigger colliders, carried along
    uint64_t poseVersion = UINT64_MAX;
    bool kinematic = false;
    float mass = 1;
    int constraints = 0;
    bool useGravity = true;
    float drag = -1, angularDrag = -1, dampingDt = 0;
    Vector3 gravity;
    bool driveTransform = false; // a kinematic MovePosition/MoveRotation to write back after the step
    Vector3 preStepVelocity;
    bool wasActive = false;
    bool poseWaits = false; // idle, and its transform moved since Bullet last took its pose
    int depth = 0;
    int jointRoom = 0; // joints resolved to it, for room in its solid entry's list

    // Kinematic, without colliders, constraints or triggers: nothing in Bullet meets it, so its pose
    // there is taken only when something reads it (an animated ragdoll bone before its fling).
    bool idle() const;
};

// One Bullet collision object: a static collider, or the solid or trigger part of a body.
struct Entry {
    BodySlot* body = nullptr;
    bool triggerPart = false; // the trigger colliders of a body, or a static trigger
    std::vector<ColliderSlot*> colliders;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionObject> spareObject; // the last object, out of Bullet, rebuilt in place
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    btTransform objectLocal; // object frame relative to its owner's unscaled pose
    btTransform prevOwner;   // owner's pose at the previous step, for sweeps; kept across rebuilds
    bool hasPrev = false;
    bool dirty = true;
    bool inWorld = false;
    bool movedStatic = false;
    int layer = 0;          // for the layer matrix
    uint32_t layerBits = 0; // layers of its colliders, for query masks
    uint64_t serial = 0;
    std::vector<JointSlot*> joints; // constraints built on its rigid body; they leave before it does
    bool countedTrigger = false;    // in PhysicsWorldImpl::triggersOnLayer, at layer
    int triggerIndex = -1;          // in PhysicsWorldImpl::triggerEntries while counted
    float sweepFloor = 0;           // at most the smallest side of its bounds, however it is turned
    // The last step whose narrow phase sees it elsewhere than the one before: placed by us since,
    // built, or moved by Bullet in the step before.
    uint32_t movedStep = 0;
    uint64_t placed = 0;   // PhysicsWorldImpl::placeClock when its pose last changed
    uint64_t followed = 0; // for a body's trigger part: its solid part's `placed` when last followed
    // Solid parts tied together by joints without collision share it (0: none); they never collide.
    uint64_t group = 0;
    // Scratch of GroupJointedBodies.
    Entry* groupLink = nullptr;
    uint64_t formerGroup = 0, groupLeast = 0;

    bool dynamic() const;
    bool isRigid() const { return object && object->getInternalType() == btCollisionObject::CO_RIGID_BODY; }
    btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
    ColliderSlot* ColliderAt(int index) const {
        if (colliders.empty()) return nullptr;
        if (compound) {
            if (index < 0 || static_cast<size_t>(index) >= colliders.size()) return nullptr;
            return colliders[static_cast<size_t>(index)];
        }
        return colliders[0];
    }
};

// A joint as the world holds it.
struct JointSlot {
    Joint* joint = nullptr;
    size_t index = 0; // in PhysicsWorldImpl::joints

    // Bodies, resolved again whenever the world's bodies or the connected reference change.
    uint64_t resolvedVersion = UINT64_MAX;
    ObjectId resolvedRef;
    BodySlot* a = nullptr;
    BodySlot* b = nullptr;
    bool wantsB = false;

    std::unique_ptr<btTypedConstraint> constraint;
    std::unique_ptr<btTypedConstraint> spareConstraint; // the last one, out of Bullet, rebuilt in place
    Entry* ea = nullptr; // entries the constraint is built on
    Entry* eb = nullptr;
    uint64_t builtLimits = 0;
    bool builtCollision = false;
};

inline Entry* EntryOf(const btCollisionObject* o) { return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr; }

// Whether two entries may touch at all: layers, never a body with itself, never two static
// colliders, and solid contacts need a dynamic side.
bool EntriesInteract(const Entry& a, const Entry& b);

struct PairKey {
    uint64_t a = 0, b = 0; // collider serials, a < b
    int kind = 0;          // 0 trigger, 1 collision
    auto operator<=>(const PairKey&) const = default;
};

struct PhysicsWorldImpl {
    explicit PhysicsWorldImpl(PhysicsWorld& owner);
    ~PhysicsWorldImpl();

    PhysicsWorld& owner;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox, boxSphere;

    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<ColliderWatch> watch; // by collider index
    uint64_t seenLayerChanges = UINT64_MAX;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<std::unique_ptr<Entry>> entries; // static entries and body parts
    std::vector<std::unique_ptr<Entry>> spareEntries; // deleted ones, for the next NewEntry
    std::vector<Collider*> childColliders;            // scratch of Add(Rigidbody)
    std::vector<btScalar> childMasses;                // scratch of Rebuild
    std::vector<std::unique_ptr<JointSlot>> joints;
    // Room made ahead for the components that woke with this world current, switched on or not
    // (PhysicsWorld::MakeRoom): entries counts those a body or a static or trigger collider may need.
    size_t roomColliders = 0, roomBodies = 0, roomJoints = 0, roomEntries = 0;
    size_t jointRoom = 0;      // the most joints prepared on one body
    size_t spareJointRoom = 0; // ... when the spare entries last got room for them
    void StockEntries(); // entries, spare ones and list room for roomEntries
    // Trigger entries in Bullet by layer, and the layers that have any: a body's sweep looks
    // only for triggers, so it is skipped when none is on a layer it meets.
    std::array<int, 32> triggersOnLayer{};
    int triggersOffLayers = 0; // on no valid layer: they meet every layer
    uint32_t triggerLayers = 0;
    void CountTrigger(Entry& e, int delta);
    bool AnyTriggerMeets(int layer) const;
    // The counted trigger entries, and their bounds as of this step's sweeps (minimum x, y, z, then
    // maximum x, y, z, side by side), gathered for the first sweep that looks only for triggers: a
    // path that none of them comes near needs no sweep through the broadphase.
    std::vector<Entry*> triggerEntries;
    std::array<std::vector<float>, 6> triggerBounds;
    btVector3 triggersLo, triggersHi; // around all of them
    bool triggerBoundsFresh = false;
    void GatherTriggerBounds();
    // The triggers whose bounds meet lo..hi and that can meet the mover, into nearTriggers; false
    // when there are none.
    bool TriggersNear(const Entry& mover, const btVector3& lo, const btVector3& hi);
    std::vector<Entry*> nearTriggers;
    // A sweep that looks only for triggers tests the near ones directly rather than walking the
    // broadphase; off only to compare against the walk of the whole broadphase at every sweep.
    bool directTriggerSweeps = true;
    void SweepNearTriggers(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                           btCollisionWorld::ConvexResultCallback& cb) const;
    uint64_t bodiesVersion = 0; // bumps whenever a body joins or leaves
    uint64_t nextSerial = 1;
    uint64_t matrixVersion = 0;
    Vector3 gravity;
    float lastDt = 0.02f;
    bool aabbsFresh = true; // broadphase bounds match the bodies (false after a step moved them)
    bool entriesDirty = true; // some entry waits for a rebuild
    bool ownersDirty = false;
    bool anyMovedStatic = false; // set once a static collider has moved; never cleared

    // Contacts of the last step, sorted by key.
    struct Touch {
        PairKey key;
        Collider* a = nullptr;
        Collider* b = nullptr;
        ObjectId ida, idb;
    };
    std::vector<Touch> touching, current;
    // Manifolds whose two objects slept through the last steps: Bullet leaves them as they were,
    // so their touches are taken over instead of read again. Sorted by manifold.
    struct Quiet {
        const btPersistentManifold* manifold = nullptr;
        const btCollisionObject* a = nullptr;
        const btCollisionObject* b = nullptr;
        uint32_t begin = 0, end = 0; // in quietTouches
        int steps = 0;               // quiet steps in a row, up to 2
        bool operator<(const Quiet& o) const { return manifold < o.manifold; }
    };
    std::vector<Quiet> quiet, nextQuiet;
    std::vector<Touch> quietTouches, nextQuietTouches;
    // Touches taken over from quiet manifolds in this step, and the manifolds they came from; the
    // sorted run of them as of the last step that took over a different set.
    std::vector<Touch> reused, sortedReused, merged;
    std::vector<const btPersistentManifold*> reusedFrom, sortedFrom;
    // Steps counted for the narrow phase: a trigger pair looked at in the last step whose two sides
    // have not moved since keeps its manifold instead of being tested again.
    uint32_t stepCount = 16;
    bool reuseTriggerPairs = true; // off only to compare against testing every pair every step
    uint64_t removals = 0;     // objects taken out of Bullet so far
    uint64_t quietRemovals = 0; // ... when the quiet manifolds were recorded
    std::vector<std::pair<ColliderSlot*, const char*>> degenerate;
    PhysicsWorld::Stats stats;
    bool timeLibraryStep = false;
    double libraryStepSeconds = 0;

    // Scene changes into Bullet. forStep also applies gathered forces and moves.
    void Sync(bool forStep, float dt);
    void Step(float dt);

    ColliderSlot* Add(Collider& c);
    void Remove(Collider& c);
    BodySlot* Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    JointSlot* Add(Joint& j);
    void Remove(Joint& j);

    // Internals of Sync.
    void ResolveOwner(ColliderSlot& s);
    void Watch(ColliderSlot& s);
    void CheckCollider(ColliderSlot& s);
    bool BuildShape(ColliderSlot& s, const char*& reason);
    void CheckBodyFlags(BodySlot& b);
    void UpdateBodyPose(BodySlot& b, bool forStep, float dt);
    void TakePose(BodySlot& b, float dt); // the transform's pose into Bullet, when it moved
    void ApplyPending(BodySlot& b);
    void ClampAngular(BodySlot& b);
    void Detach(ColliderSlot& s);
    void Attach(ColliderSlot& s);
    Entry* NewEntry(BodySlot* body, bool triggerPart);
    void DeleteEntry(Entry* e);
    void RemoveFromWorld(Entry& e);
    void Rebuild(Entry& e);
    void StartPath(Entry& e);
    void PlaceEntry(Entry& e, const btTransform& frame, bool teleport);
    void Moved(Entry& e); // its pose changed
    uint64_t placeClock = 0;
    btTransform OwnerPose(const Entry& e) const;
    // The body's pose in Bullet, or the transform's while an idle body's pose waits there.
    btTransform BodyPoseFromBullet(const BodySlot& b) const;
    void SyncJoints();
    bool ResolveJoint(JointSlot& j); // true when it looked again
    void ReserveJointRoom();
    void CaptureRest(JointSlot& j, BodySlot& a, BodySlot* b);
    void BuildJoint(JointSlot& j, BodySlot& a, BodySlot* b);
    void DropJoint(JointSlot& j);
    void GroupJointedBodies();
    bool groupsDirty = false; // a constraint came or went since the last grouping

    // Internals of Step.
    void SweepMovers(float dt);
    void SweepMover(Entry& e, float dt);
    void SweepEntry(Entry& e, const btTransform& from, const btTransform& to, bool onlyTriggers);
    void WriteBack();
    void CollectContacts();
    void CollectManifold(const btPersistentManifold& m);
    void SortCurrent();
    void Dispatch();
    void AddTouch(ColliderSlot& a, ColliderSlot& b);
    // A contact met along a swept path.
    void AddPassed(ColliderSlot& a, ColliderSlot& b);
    bool WasTouching(const PairKey& k) const;

    struct ContactRecord {
        PairKey key;
        Vector3 point, normal; // normal seen from the key's first collider
        float separation = 0, impulse = 0;
        uint32_t order = 0; // of collection, to keep a pair's points in Bullet's order
    };
    struct Event {
        Touch touch;
        bool enter = false;
        size_t pointsBegin = 0, pointsEnd = 0;
    };
    void RaiseEvent(const Event& ev);

    std::vector<BodySlot*> writeOrder;
    std::vector<ContactRecord> points;
    std::vector<Event> events, entering;
    std::vector<std::pair<Component*, ObjectId>> receivers;
    Collision scratchCollision;

    // Query scratch, reused so that queries into caller buffers allocate nothing once warm.
    struct QueryHit {
        RaycastHit hit;
        uint64_t serial = 0;
    };
    std::vector<QueryHit> hits;
    std::vector<std::pair<uint64_t, Collider*>> found;
};

} // namespace eng
