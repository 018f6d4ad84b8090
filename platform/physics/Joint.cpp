#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace eng {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// How much of a joint's gap is closed per step. Spinning bodies open a gap every step (the solver
// works on straight-line velocities): closing all of it keeps flung ragdolls in one piece.
constexpr float kLinearErp = 1.0f;
// Solver passes for joints (contacts keep the world's): a kick on one end of a chain of bodies has
// to reach the far end within the step. With the full correction above, flung ragdolls' joints
// open less with 16 passes than with 20 and a correction of 0.8, on average, at the 99th
// percentile and at the widest (bench_physics Ragdoll/fling measures it); with 15 the widest
// already open further, and more passes barely narrow them.
constexpr int kJointIterations = 16;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Order counts here, so swapping two unequal spans also gives a new key.
uint64_t Mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
// Keys are made from bit patterns because a NaN never equals itself as a float; as bits it
// matches, so a NaN limit does not force a rebuild at each sync.
uint64_t Bits(float f) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(f)); }

// Degrees in [lo, hi]; a non-finite value counts as lo.
float Span(float degrees, float lo, float hi) { return std::isfinite(degrees) ? std::clamp(degrees, lo, hi) : lo; }

btTransform BodyPose(const Transform& t) { return Pose(t.position(), t.rotation()); }

} // namespace

// Component side -------------------------------------------------------------------------------

Joint::Joint() : spare_(new JointSlot()) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->MakeRoom(*this);
}

Joint::~Joint() {
    if (world_) world_->Unregister(*this);
    if (roomIn_) PhysicsWorld::GiveRoomBack(*this);
}

void Joint::Prepare() {
    if (roomIn_) PhysicsWorld::MakeJointRoom(*this);
}

void Joint::Fields(FieldVisitor& f) {
    f("connectedBody", connectedBody);
    f("anchor", anchor);
    f("axis", axis);
    f("enableCollision", enableCollision);
}

void Joint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}

void Joint::OnDisable() {
    if (world_) world_->Unregister(*this);
}

// The slot exists from registration on, but its constraint only while both bodies are ready and at
// least one is dynamic.
bool Joint::isConnected() const { return slot_ && slot_->constraint; }

Vector3 Joint::connectedAnchor() const {
    Rigidbody* other = connectedBody.get();
    if (rest_.taken) {
        if (rest_.toWorld) return rest_.posB;
        if (other && other->id() == rest_.b) {
            // posB ignores the body's scale, so it goes through world space to become a local
            // point. With an unrotated body at scale 2, a posB of (2, 0, 0) comes back as (1, 0,
            // 0).
            const Vector3 world = FromBt(BodyPose(other->transform()) * ToBt(rest_.posB));
            return other->transform().InverseTransformPoint(world);
        }
    }
    const Vector3 world = transform().TransformPoint(anchor);
    return other ? other->transform().InverseTransformPoint(world) : world;
}

void ConeTwistJoint::Fields(FieldVisitor& f) {
    Joint::Fields(f);
    f("swingSpan1", swingSpan1);
    f("swingSpan2", swingSpan2);
    f("twistSpan", twistSpan);
}

uint64_t ConeTwistJoint::limitsKey() const {
    return Mix(Mix(Mix(1, Bits(swingSpan1)), Bits(swingSpan2)), Bits(twistSpan));
}

void HingeJoint::Fields(FieldVisitor& f) {
    Joint::Fields(f);
    f("useLimits", useLimits);
    f("lowerAngle", lowerAngle);
    f("upperAngle", upperAngle);
}

uint64_t HingeJoint::limitsKey() const {
    return Mix(Mix(Mix(2, useLimits ? 1 : 0), Bits(lowerAngle)), Bits(upperAngle));
}

// World side -----------------------------------------------------------------------------------

void Joint::SpareDeleter::operator()(JointSlot* s) const { delete s; }

JointSlot* PhysicsWorldImpl::Add(Joint& j) {
    std::unique_ptr<JointSlot> s(j.spare_.release());
    if (s) {
        // Resolved and built again as for a new joint; only the constraint's storage is kept.
        s->resolvedVersion = UINT64_MAX;
        s->resolvedRef = ObjectId{};
        s->a = s->b = nullptr;
        s->wantsB = false;
        s->ea = s->eb = nullptr;
        s->builtLimits = 0;
        s->builtCollision = false;
    } else {
        s = std::make_unique<JointSlot>();
    }
    s->joint = &j;
    s->index = joints.size();
    j.world_ = &owner;
    j.slot_ = s.get();
    joints.push_back(std::move(s));
    return joints.back().get();
}

void PhysicsWorldImpl::Remove(Joint& j) {
    JointSlot* s = j.slot_;
    DropJoint(*s);
    j.world_ = nullptr;
    j.slot_ = nullptr;
    const size_t i = s->index;
    std::unique_ptr<JointSlot> gone = std::move(joints[i]);
    if (i + 1 != joints.size()) {
        joints[i] = std::move(joints.back());
        joints[i]->index = i;
    }
    joints.pop_back();
    j.spare_.reset(gone.release());
}

void PhysicsWorldImpl::DropJoint(JointSlot& j) {
    if (!j.constraint) return;
    groupsDirty = true;
    world->removeConstraint(j.constraint.get());
    for (Entry* e : {j.ea, j.eb})
        if (e) std::erase(e->joints, &j);
    j.ea = j.eb = nullptr;
    j.spareConstraint = std::move(j.constraint);
}

bool PhysicsWorldImpl::ResolveJoint(JointSlot& j) {
    const Joint& joint = *j.joint;
    if (j.resolvedVersion == bodiesVersion && j.resolvedRef == joint.connectedBody.id()) return false;
    j.resolvedVersion = bodiesVersion;
    j.resolvedRef = joint.connectedBody.id();
    j.a = j.b = nullptr;
    if (auto* rb = joint.gameObject().GetComponent<Rigidbody>(); rb && rb->world_ == &owner) j.a = rb->slot_;
    j.wantsB = static_cast<bool>(joint.connectedBody.id());
    if (Rigidbody* rb = joint.connectedBody.get(); rb && rb->world_ == &owner) j.b = rb->slot_;
    return true;
}

// Each body's solid entry gets room for every joint that may be built on it, when the joints are
// resolved (bodies joined or left), rather than when a joint first connects in the middle of play
// (a ragdoll switched on).
void PhysicsWorldImpl::ReserveJointRoom() {
    for (auto& b : bodies) b->jointRoom = 0;
    for (auto& j : joints) {
        if (j->a) ++j->a->jointRoom;
        if (j->b && j->b != j->a) ++j->b->jointRoom;
    }
    for (auto& b : bodies)
        if (b->solid) b->solid->joints.reserve(static_cast<size_t>(b->jointRoom));
}

void PhysicsWorldImpl::CaptureRest(JointSlot& j, BodySlot& a, BodySlot* b) {
    Joint& joint = *j.joint;
    const Transform& t = joint.transform();
    Vector3 axisLocal = Finite(joint.axis) && joint.axis.sqrMagnitude() > 1e-12f ? joint.axis.normalized() : Vector3::right();
    // A reference nearly parallel to the axis would leave almost nothing once made perpendicular;
    // an axis of (0, 1, 0) therefore uses forward.
    Vector3 refLocal = std::fabs(Vector3::Dot(axisLocal, Vector3::up())) < 0.99f ? Vector3::up() : Vector3::forward();
    // The frame in world space: x along the axis, y from the reference made perpendicular.
    Vector3 x = t.TransformVector(axisLocal);
    Vector3 ref = t.TransformVector(refLocal);
    // A zero scale can flatten the vector to nothing; the rotation alone still gives a direction.
    if (!Finite(x) || x.sqrMagnitude() < 1e-12f) x = t.rotation() * axisLocal;
    if (!Finite(ref) || ref.sqrMagnitude() < 1e-12f) ref = t.rotation() * refLocal;
    x = x.normalized();
    // Subtracts the part of ref along x: with x (1, 0, 0) and ref (0.6, 0.8, 0), (0, 0.8, 0)
    // remains and normalizes to (0, 1, 0).
    Vector3 y = ref - x * Vector3::Dot(ref, x);
    if (y.sqrMagnitude() < 1e-12f) y = Vector3::Cross(x, Vector3::forward());
    if (y.sqrMagnitude() < 1e-12f) y = Vector3::Cross(x, Vector3::up());
    y = y.normalized();
    const Vector3 z = Vector3::Cross(x, y);
    // btMatrix3x3 takes its elements row by row, so x, y and z end up as the columns.
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    Vector3 at = t.TransformPoint(Finite(joint.anchor) ? joint.anchor : Vector3{});
    if (!Finite(at)) at = t.position();
    const btTransform frameWorld(basis, ToBt(at));
    // Both frames come from one world frame, so they coincide at the moment of capture; that is
    // the joint's zero position.
    const btTransform fa = BodyPoseFromBullet(a).inverse() * frameWorld;
    const btTransform fb = b ? BodyPoseFromBullet(*b).inverse() * frameWorld : frameWorld;
    Joint::Rest& r = joint.rest_;
    r.taken = true;
    r.a = a.id;
    r.b = b ? b->id : ObjectId{};
    r.toWorld = !b;
    // Stored raw, before any fallback, because SyncJoints compares them with the fields. Storing
    // the replacement for a zero axis would look like a change at each sync.
    r.anchor = joint.anchor;
    r.axis = joint.axis;
    r.posA = FromBt(fa.getOrigin());
    r.rotA = FromBt(fa.getRotation());
    r.posB = FromBt(fb.getOrigin());
    r.rotB = FromBt(fb.getRotation());
}

namespace {

// A constraint built in the storage of the last one of its kind, which left Bullet before.
template <class T, class... Args>
std::unique_ptr<T> Rebuilt(std::unique_ptr<btTypedConstraint>& spare, int type, Args&&... args) {
    if (!spare || spare->getConstraintType() != type) return std::make_unique<T>(std::forward<Args>(args)...);
    T* c = static_cast<T*>(spare.release());
    c->~T();
    return std::unique_ptr<T>(new (c) T(std::forward<Args>(args)...));
}

} // namespace

void PhysicsWorldImpl::BuildJoint(JointSlot& j, BodySlot& a, BodySlot* b) {
    Joint& joint = *j.joint;
    btRigidBody& ra = *a.solid->rigid();
    btRigidBody& rb = b ? *b->solid->rigid() : btTypedConstraint::getFixedBody();
    // Frames relative to the simulated bodies, whose origin is the centre of mass.
    const Joint::Rest& r = joint.rest_;
    btTransform fa = a.solid->objectLocal.inverse() * Pose(r.posA, r.rotA);
    btTransform fb = b ? b->solid->objectLocal.inverse() * Pose(r.posB, r.rotB) : Pose(r.posB, r.rotB);
    std::unique_ptr<btTypedConstraint> c;
    if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
        auto ct = Rebuilt<btConeTwistConstraint>(j.spareConstraint, CONETWIST_CONSTRAINT_TYPE, ra, rb, fa, fb);
        ct->setLimit(Span(cone->swingSpan1, 0, 179) * kDegToRad, Span(cone->swingSpan2, 0, 179) * kDegToRad,
                     Span(cone->twistSpan, 0, 180) * kDegToRad);
        for (int axis = 0; axis < 3; ++axis) ct->setParam(BT_CONSTRAINT_ERP, kLinearErp, axis);
        c = std::move(ct);
    } else if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
        // The hinge turns about its frames' z: the joint's axis moves from x to z.
        const btMatrix3x3 toZ(0, 0, 1, 1, 0, 0, 0, 1, 0);
        fa.setBasis(fa.getBasis() * toZ);
        fb.setBasis(fb.getBasis() * toZ);
        auto h = Rebuilt<btHingeConstraint>(j.spareConstraint, HINGE_CONSTRAINT_TYPE, ra, rb, fa, fb, false);
        h->setParam(BT_CONSTRAINT_ERP, kLinearErp, -1);
        if (hinge->useLimits) {
            float lo = Span(hinge->lowerAngle, -180, 180), hi = Span(hinge->upperAngle, -180, 180);
            if (lo > hi) std::swap(lo, hi);
            h->setLimit(lo * kDegToRad, hi * kDegToRad);
        }
        c = std::move(h);
    } else {
        return;
    }
    c->setOverrideNumSolverIterations(kJointIterations);
    world->addConstraint(c.get(), !joint.enableCollision);
    j.constraint = std::move(c);
    j.ea = a.solid;
    a.solid->joints.push_back(&j);
    if (b) {
        j.eb = b->solid;
        b->solid->joints.push_back(&j);
    }
    j.builtLimits = joint.limitsKey();
    j.builtCollision = joint.enableCollision;
    ra.activate(true);
    if (b) rb.activate(true);
    // A kinematic side stays awake while held, empty ones included (PhysicsWorldImpl::Rebuild).
    for (BodySlot* s : {&a, b})
        if (s && s->kinematic) s->solid->object->forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorldImpl::SyncJoints() {
    bool resolved = false;
    for (auto& jp : joints) resolved = ResolveJoint(*jp) || resolved;
    if (resolved) ReserveJointRoom();
    // Resolved above for all: nothing below makes bodies join or leave.
    for (auto& jp : joints) {
        JointSlot& j = *jp;
        const Joint& joint = *j.joint;
        BodySlot* a = j.a;
        BodySlot* b = j.b;
        const bool ready = a && a->solid && a->solid->inWorld &&
                           (!j.wantsB || (b && b != a && b->solid && b->solid->inWorld));
        if (!ready) {
            DropJoint(j);
            continue;
        }
        const Joint::Rest& r = joint.rest_;
        if (!r.taken || !(r.a == a->id) || !(r.b == (b ? b->id : ObjectId{})) || !(r.anchor == joint.anchor) ||
            !(r.axis == joint.axis)) {
            DropJoint(j);
            CaptureRest(j, *a, b);
        }
        if (a->kinematic && (!b || b->kinematic)) {
            DropJoint(j); // nothing to solve between two bodies that only follow their transforms
            continue;
        }
        if (j.constraint && j.builtLimits == joint.limitsKey() && j.builtCollision == joint.enableCollision) continue;
        DropJoint(j);
        // An idle body's pose waits in its transform; the constraint holds it from this step on.
        for (BodySlot* s : {a, b})
            if (s && s->poseWaits) TakePose(*s, 0);
        BuildJoint(j, *a, b);
        groupsDirty = true;
    }
    if (groupsDirty) GroupJointedBodies();
}

// Bodies tied by joints without collision, directly or through other such bodies, form one group.
// Only on a change of constraints: the near callback reads the groups every step.
void PhysicsWorldImpl::GroupJointedBodies() {
    groupsDirty = false;
    for (auto& e : entries) {
        e->formerGroup = e->group;
        e->group = 0;
        e->groupLink = nullptr;
        e->groupLeast = e->serial;
    }
    auto root = [](Entry* e) {
        while (e->groupLink) e = e->groupLink;
        return e;
    };
    for (auto& jp : joints) {
        const JointSlot& j = *jp;
        if (!j.constraint || j.builtCollision || !j.ea || !j.eb) continue;
        Entry* ra = root(j.ea);
        Entry* rb = root(j.eb);
        if (ra == rb) continue;
        rb->groupLink = ra;
        ra->groupLeast = std::min(ra->groupLeast, rb->groupLeast);
    }
    // Named by its earliest member, so that a group that stays together keeps its name.
    for (auto& jp : joints) {
        const JointSlot& j = *jp;
        if (!j.constraint || j.builtCollision || !j.ea || !j.eb) continue;
        j.ea->group = j.eb->group = root(j.ea)->groupLeast;
    }
    // The broadphase makes no pairs within a group; a body that left one meets its old partners
    // again at once, even at rest.
    btDbvtBroadphase* bp = broadphase.get();
    for (auto& e : entries)
        if (e->formerGroup != 0 && e->group != e->formerGroup && e->inWorld)
            if (btBroadphaseProxy* p = e->object->getBroadphaseHandle())
                bp->setAabbForceUpdate(p, p->m_aabbMin, p->m_aabbMax, dispatcher.get());
}

} // namespace eng
