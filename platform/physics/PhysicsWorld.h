#pragma once
// The physics world: Bullet behind the collider and body components of the running scenes.
//
// Create one on an engine host (it attaches itself as the host's physics step) or stand-alone and
// call Step yourself. Components that are enabled while a world exists join the most recent one;
// a world created after them collects the enabled ones of the current scene world.
//
// A step, in order: bring Bullet in line with the scene (new, changed and moved colliders and
// bodies, gathered forces); simulate one fixed step; write dynamic poses back to the transforms;
// then raise trigger and collision callbacks on every enabled component of both objects (and of
// each collider's body object): first the exits of contacts that ended in the step, then the enters
// of new ones, each in a fixed order. A contact that held before the step and not at its end exits
// in that step, even when a swept path started inside it.
// Callbacks may disable or destroy anything: contacts of colliders that left the world are dropped
// without callbacks.
//
// Trigger contacts need a rigid body (kinematic or dynamic) on one side, solid contacts a dynamic
// one. Triggers, and bodies moving further than half their size in a step, are swept along their
// path, so a fast trigger reports every collider it passed through; a jump faster than 1000 units
// per second is a teleport and is not swept.
#include "platform/scene/EngineHost.h"

#include <cstdint>
#include <memory>

namespace eng {

class Collider;
class Joint;
class Rigidbody;
struct PhysicsWorldImpl;

class PhysicsWorld final : public IPhysicsStep {
public:
    // Attached to the host: it steps after the fixed-step hooks and loads physics.json from the
    // host's assets folder when there is one.
    explicit PhysicsWorld(IEngineHost& host);
    // Stand-alone; step it by hand.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently created world that is still alive, or null.
    static PhysicsWorld* Current();

    void Step(float fixedDeltaTime) override;
    // Applies scene changes to Bullet without simulating (queries call it).
    void SyncTransforms();

    struct Stats {
        int colliders = 0;      // colliders in the world
        int bodies = 0;         // rigid bodies in the world
        int awakeBodies = 0;    // dynamic bodies not asleep
        int touchingPairs = 0;  // contacts at the last step
        int sweptTriggers = 0;  // trigger sweeps at the last step
        int joints = 0;         // joints in the world
        int connectedJoints = 0; // joints whose constraint is in the simulation
        int keptTriggerPairs = 0; // trigger pairs not tested again at the last step: neither side moved
    };
    Stats stats() const;
    // Seconds spent in Bullet's own step while timing was on, from when it was last switched on
    // (benchmarks use it to tell the library's share of a run from ours). Steady-clock time: on a
    // thread that has its core to itself it is the step's CPU time. Off by default.
    void SetLibraryStepTiming(bool on);
    double libraryStepSeconds() const;

    // The Bullet side, for the module's own files.
    PhysicsWorldImpl& impl() { return *impl_; }

private:
    friend class Collider;
    friend class Joint;
    friend class Rigidbody;
    friend class Physics;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    void Register(Joint& j);
    void Unregister(Joint& j);
    // A component was made (it comes with its slot): the world makes room for it now, at the
    // level's load, so that switching it on later, in the middle of play, allocates nothing. A
    // collider's entry and a joint's room on its bodies wait for Prepare, when fields, place and
    // references are known. It gives the room back when it goes (a world that went first is
    // skipped).
    void MakeRoom(Collider& c);
    static void MakeEntryRoom(Collider& c);
    static void MakeJointRoom(Joint& j);
    void MakeRoom(Rigidbody& b);
    void MakeRoom(Joint& j);
    static void GiveRoomBack(Collider& c);
    static void GiveRoomBack(Rigidbody& b);
    static void GiveRoomBack(Joint& j);

    std::unique_ptr<PhysicsWorldImpl> impl_;
    IEngineHost* host_ = nullptr;
    PhysicsWorld* previous_ = nullptr;
};

} // namespace eng
