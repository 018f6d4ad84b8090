#pragma once
// The engine: world, time, tweens, routines, input, assets and scene loading, driven one frame at a
// time by a driver (headless or a window).
//
// Frame order: pending starts; every due fixed step (fixed-step hooks, then the physics step with
// its contact callbacks); frame hooks (input readers first); tweens and delayed calls; routines;
// late hooks; scene-load progress; rendering; deferred destruction.
#include "platform/app/FrameStats.h"
#include "platform/di/Container.h"
#include "platform/input/Input.h"
#include "platform/io/Assets.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/math/Random.h"
#include "platform/routine/RoutineRunner.h"
#include "platform/scene/EngineHost.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace eng {

struct EngineOptions {
    std::filesystem::path assetsDir = GW_ASSETS_DIR;
    // Where save files go; empty means a folder under the user's data directory.
    std::filesystem::path dataDir;
    uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
    int screenWidth = 1080;
    int screenHeight = 1920;
    // Builds assets/project.json (if present) into the project context at start.
    bool loadProjectContext = true;
    // The build list, relative to the assets folder.
    std::string buildList = "build.json";
};

// A scene load spread over frames.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    friend class Engine;
    int stage_ = 0;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
    std::string name_;
    int index_ = -1;
    nlohmann::json doc_;
    std::unique_ptr<Scene> scene_;
    std::vector<GameObject*> roots_;
};

class Engine final : public IInstantiator, public IEngineHost {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    World& world() override { return world_; }
    TweenManager& tweens() { return tweens_; }
    RoutineRunner& routines() { return routines_; }
    Input& input() { return input_; }
    Assets& assets() { return assets_; }
    ComponentRegistry& registry() { return ComponentRegistry::Global(); }
    Random& random() { return Random::Shared(); }
    // Per-frame timing, collected while enabled (benchmarks, --frame-stats).
    FrameStats& frameStats() { return frameStats_; }
    Container& projectContext() { return *project_; }
    const EngineOptions& options() const { return options_; }
    const std::filesystem::path& persistentDataPath() const { return dataDir_; }

    // One frame of `unscaledDelta` seconds (clamped to the maximum frame time).
    void Tick(float unscaledDelta);

    int sceneCountInBuildSettings();
    // Loads at once, replacing the active scene. False on any error, with one message: in *error
    // when given, else in the log. The current scene then keeps running.
    bool LoadScene(int buildIndex, std::string* error = nullptr);
    bool LoadScene(std::string_view name, std::string* error = nullptr);
    // A scene document that is not in the build list (tests, tools).
    bool LoadSceneDocument(const nlohmann::json& doc, const std::string& file, const std::string& name,
                           std::string* error = nullptr);
    // Whether a scene of the build list can be asked for; the reason in *error when not.
    bool IsInBuild(int buildIndex, std::string* error = nullptr);
    bool IsInBuild(std::string_view name, std::string* error = nullptr);
    // Loads over the next frames; progress rises each frame and the switch happens on the last one.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);

    // Instantiates a template (or copies a live object) under parent, injected and started.
    // Null, with a logged message, when the template cannot be built.
    GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr, bool active = true);
    GameObject* Instantiate(GameObject& original, Transform* parent = nullptr);
    template <class T>
    T* Instantiate(T& component, Transform* parent = nullptr) {
        GameObject* go = Instantiate(component.gameObject(), parent);
        return go ? go->template GetComponent<T>() : nullptr;
    }
    GameObject* Instantiate(const Prefab& prefab, Transform* parent, Container& context, bool active) override;

    void Destroy(Object* object, float delay = 0) { world_.Destroy(object, delay); }

    RoutineHandle StartRoutine(Routine routine, const void* owner = nullptr) {
        return routines_.Start(std::move(routine), owner);
    }

    // A scene that cannot be put in play: a load over frames that failed (its file cannot be read or
    // built) or was refused (not in the build list), or whatever ReportSceneLoadFailure is told. Each
    // hook gets the one message, at the point of the frame where scenes switch (after the late
    // hooks, before rendering), so a hook may load a scene. With no hook the message is logged.
    std::vector<std::function<void(const std::string& message)>> sceneLoadFailedHooks;
    void ReportSceneLoadFailure(std::string message);

    const std::filesystem::path& assetsRoot() const override { return assets_.root(); }
    void SetPhysics(IPhysicsStep* physics) override { physics_ = physics; }
    IPhysicsStep* physics() const override { return physics_; }
    void AddRenderHook(std::function<void()> hook) override { renderHooks.push_back(std::move(hook)); }
    // Called once per frame after the late hooks (the renderer draws here).
    std::vector<std::function<void()>> renderHooks;

private:
    void StepSceneLoads();
    void DeliverSceneLoadFailures();
    // Builds a scene document off to the side: objects, containers, injection. Throws on error.
    std::unique_ptr<Scene> BuildSceneOffside(const nlohmann::json& doc, const std::string& file,
                                             const std::string& name, int index, std::vector<GameObject*>& roots);
    void SwitchTo(std::unique_ptr<Scene> scene, const std::vector<GameObject*>& roots);
    bool ResolveSceneName(std::string_view name, int& index, std::string& error);
    bool CheckIndex(int index, std::string& error);
    void LoadProjectContext();
    void Shutdown();

    EngineOptions options_;
    World world_;
    TweenManager tweens_;
    RoutineRunner routines_;
    Input input_;
    Assets assets_;
    std::filesystem::path dataDir_;
    std::filesystem::path previousAnimRoot_, previousAnalyticsFolder_;
    Container* project_ = nullptr; // owned by the persistent scene
    bool projectFileMissing_ = false;
    IPhysicsStep* physics_ = nullptr;
    float accumulator_ = 0;
    std::vector<std::shared_ptr<AsyncOperation>> loads_;
    std::vector<std::string> loadFailures_;
    Engine* previous_ = nullptr;
    FrameStats frameStats_;
};

} // namespace eng
