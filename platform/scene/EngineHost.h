#pragma once
// What the modules below the engine reach of it: the world it runs, its assets folder, the slot for
// the physics step and the per-frame render hooks. The engine implements it, so physics and
// rendering build, link and run without the engine module (a test may host them itself).
#include <filesystem>
#include <functional>

namespace eng {

class World;

// The physics world plugs in here.
class IPhysicsStep {
public:
    virtual ~IPhysicsStep() = default;
    // Once per fixed step, after the fixed-step hooks; contact callbacks may change anything.
    virtual void Step(float fixedDeltaTime) = 0;
};

class IEngineHost {
public:
    virtual ~IEngineHost() = default;

    virtual World& world() = 0;
    // Where scenes, templates and settings files are read from.
    virtual const std::filesystem::path& assetsRoot() const = 0;
    // The one physics step, or null; the host does not own it.
    virtual void SetPhysics(IPhysicsStep* physics) = 0;
    virtual IPhysicsStep* physics() const = 0;
    // Run once a frame after the late hooks, in the order added (the renderer draws here).
    virtual void AddRenderHook(std::function<void()> hook) = 0;

    // The running host (the engine most recently started and still alive), or null.
    static IEngineHost* TryCurrent();
    static void SetCurrent(IEngineHost* host);
};

} // namespace eng
