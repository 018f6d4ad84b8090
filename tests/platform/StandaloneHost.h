#pragma once
// A host for the modules below the engine, without the engine: a world, an assets folder, a physics
// slot and render hooks. Test programs that use it link no engine, so a module that calls into the
// engine fails to link there.
#include "platform/scene/EngineHost.h"
#include "platform/scene/World.h"

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace hosttest {

class StandaloneHost final : public eng::IEngineHost {
public:
    explicit StandaloneHost(std::filesystem::path root) : root_(std::move(root)), previous_(TryCurrent()) {
        SetCurrent(this);
    }
    ~StandaloneHost() override { SetCurrent(previous_); }
    StandaloneHost(const StandaloneHost&) = delete;
    StandaloneHost& operator=(const StandaloneHost&) = delete;

    eng::World& world() override { return world_; }
    const std::filesystem::path& assetsRoot() const override { return root_; }
    void SetPhysics(eng::IPhysicsStep* physics) override { physics_ = physics; }
    eng::IPhysicsStep* physics() const override { return physics_; }
    void AddRenderHook(std::function<void()> hook) override { hooks_.push_back(std::move(hook)); }

    // One frame as the engine orders it, reduced to what the host offers: starts, fixed steps
    // with the physics step, render hooks, deferred destruction.
    void Frame(int fixedSteps = 1, float fixedDeltaTime = 0.02f) {
        world_.RunPendingStarts();
        for (int i = 0; i < fixedSteps; ++i) {
            world_.RunFixedUpdate();
            if (physics_) physics_->Step(fixedDeltaTime);
        }
        world_.RunPendingStarts();
        for (auto& hook : hooks_) hook();
        world_.EndOfFrame();
    }

private:
    eng::World world_;
    std::filesystem::path root_;
    eng::IPhysicsStep* physics_ = nullptr;
    std::vector<std::function<void()>> hooks_;
    eng::IEngineHost* previous_ = nullptr;
};

} // namespace hosttest
