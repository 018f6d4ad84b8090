/*
 * Runs a game as a stack of engines, the newest being the process-wide current one, and drives
 * each one frame at a time. Construction publishes the engine's services and loads the project
 * context; Shutdown undoes this in an order that lets dying objects still reach their tweens and
 * routines. Tick advances the clock, runs fixed steps from an accumulator, then updates, scene
 * loads, rendering and deferred destruction. Scenes and prefabs share one path: build, resolve
 * references, inject from a container, start. A failed scene build throws before the switch, so
 * the active scene is untouched.
 */
#include "platform/app/Engine.h"

#include "platform/anim/AnimAssets.h"
#include "platform/io/SceneFile.h"
#include "platform/scene/SceneCheck.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"

#include <cstdlib>

namespace eng {
namespace {
// The most recently constructed engine still running; each engine keeps its predecessor in
// previous_, so engines nest and unwind like a stack.
Engine* g_engine = nullptr;

// One message per failure: to the caller when it asked for it, else to the log.
void Report(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::Error(message);
}

// Tries XDG_DATA_HOME, then HOME, then the temporary directory; a variable set to an empty string
// counts as unset. With only HOME=/home/u the result is /home/u/.local/share/Groundwork/runner.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "Groundwork" / "runner";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "Groundwork" / "runner";
    return std::filesystem::temp_directory_path() / "Groundwork" / "runner";
}
} // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), assets_(options_.assetsDir), previous_(g_engine) {
    g_engine = this;
    assets_.SetBuildListFile(options_.buildList);
    IEngineHost::SetCurrent(this);
    TweenManager::SetCurrent(&tweens_);
    Input::SetCurrent(&input_);
    Screen::SetSize(options_.screenWidth, options_.screenHeight);
    Random::Shared().Seed(options_.seed);
    world_.time().fixedDeltaTime = options_.fixedDeltaTime;

    dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing, so a folder that cannot be
    // created does not stop construction.
    std::filesystem::create_directories(dataDir_, ec);
    // Modules below the engine learn its folders here; the previous ones come back when it ends.
    previousAnimRoot_ = AnimAssets::Root();
    previousAnalyticsFolder_ = Analytics::Folder();
    AnimAssets::SetRoot(options_.assetsDir);
    Analytics::SetFolder(dataDir_);

    // Objects leaving play take their tweens and routines with them.
    world_.onDestroyed.push_back([this](Object& o) {
        // Ownership is matched by bare address, so entries must go when the object does, before
        // that address can be reused.
        tweens_.Kill(static_cast<const void*>(&o));
        routines_.StopAll(static_cast<const void*>(&o));
    });
    // Deactivating a component stops its routines but leaves its tweens alone; tweens end only in
    // the destruction hook above.
    world_.onDeactivated.push_back([this](Component& c) { routines_.StopAll(static_cast<const void*>(&c)); });

    auto project = std::make_unique<Container>(nullptr, "project");
    project->SetInstantiator(this);
    // The raw pointer is taken before ownership moves to the persistent scene. It stays usable as
    // the parent of scene containers until that scene's context goes.
    project_ = project.get();
    world_.persistentScene().SetContext(std::move(project));
    world_.activeScene().SetContext(std::make_unique<Container>(project_, "scene"));
    if (options_.loadProjectContext) {
        try {
            LoadProjectContext();
        } catch (...) {
            // A constructor that throws never reaches the destructor, so the globals set above
            // must be handed back here before the exception leaves.
            Shutdown();
            throw;
        }
    }
}

Engine::~Engine() { Shutdown(); }

void Engine::Shutdown() {
    loads_.clear();
    loadFailures_.clear();
    // Objects go while tweens and routines still exist, then the hooks into them are dropped.
    world_.DestroyEverything();
    world_.onDestroyed.clear();
    world_.onDeactivated.clear();
    routines_.StopAll();
    tweens_.KillAll(false);
    if (TweenManager::CurrentOrNull() == &tweens_) TweenManager::SetCurrent(previous_ ? &previous_->tweens_ : nullptr);
    // The folders return to their old values only while this engine is the current one; ending an
    // older engine under a newer one leaves the newer one's folders in place.
    if (g_engine == this) {
        g_engine = previous_;
        AnimAssets::SetRoot(previousAnimRoot_);
        Analytics::SetFolder(previousAnalyticsFolder_);
    }
    if (IEngineHost::TryCurrent() == this) IEngineHost::SetCurrent(previous_);
    Input::SetCurrent(previous_ ? &previous_->input_ : nullptr);
}

Engine& Engine::Current() {
    if (!g_engine) throw std::logic_error("no engine is running");
    return *g_engine;
}
Engine* Engine::TryCurrent() { return g_engine; }

// A missing project.json is not an error: the project container stays empty and the flag adds a
// hint to later injection failures. A file that exists but cannot be read or built throws to the
// constructor.
void Engine::LoadProjectContext() {
    std::error_code ec;
    if (!std::filesystem::exists(assets_.root() / "project.json", ec)) {
        projectFileMissing_ = true;
        return;
    }
    auto doc = assets_.ReadJson("project.json");
    SceneBuilder builder(assets_, registry(), world_.persistentScene());
    std::vector<GameObject*> roots;
    try {
        roots = builder.BuildScene(doc, "project.json");
        builder.ResolveReferences();
        // Injection comes before StartLifecycle, so components already have their services when
        // their start hooks run.
        BuildContexts(roots, *project_);
    } catch (const std::exception&) {
        world_.DiscardUnstarted(builder.builtRoots());
        throw;
    }
    world_.StartLifecycle(roots);
}

void Engine::Tick(float unscaledDelta) {
    TimeState& t = world_.time();
    // Negative deltas become 0 and long ones are cut to the maximum. With a maximum of 0.1 and a
    // timeScale of 0.5, a delta of 0.5 gives u = 0.1 and deltaTime = 0.05.
    float u = unscaledDelta < 0 ? 0 : (unscaledDelta > t.maximumDeltaTime ? t.maximumDeltaTime : unscaledDelta);
    t.unscaledDeltaTime = u;
    t.deltaTime = u * t.timeScale;
    t.unscaledTime += u;
    t.time += t.deltaTime;
    ++t.frameCount;

    const bool measure = frameStats_.enabled();
    double cpuStart = 0, physicsCpu = 0;
    if (measure) {
        frameStats_.BeginFrame();
        cpuStart = FrameStats::CpuNow();
    }

    input_.BeginFrame();
    world_.RunPendingStarts();

    // Scaled time is accumulated, so a timeScale of 0 runs no fixed steps. The remainder carries
    // over: with a 0.02 step, a 0.05 frame runs two steps and leaves 0.01 for the next frame.
    accumulator_ += t.deltaTime;
    const float step = t.fixedDeltaTime;
    int steps = 0;
    // A small tolerance keeps 0.02 s steps from drifting a frame late through float rounding.
    while (step > 0 && accumulator_ >= step - 1e-6f) {
        // Eight steps run at most; a ninth that is due clears the accumulator instead. A scaled
        // delta of 0.2 with a 0.02 step runs eight, and the last 0.04 never reaches fixedTime.
        if (++steps > 8) { // a long hitch: drop the backlog instead of spiralling
            accumulator_ = 0;
            break;
        }
        accumulator_ -= step;
        t.fixedTime += step;
        world_.RunFixedUpdate();
        if (physics_) {
            // The flag is set only around the physics step, so code called from it, such as
            // contact callbacks, can tell it apart from RunFixedUpdate, which runs with the flag
            // off.
            t.inFixedTimeStep = true;
            const double before = measure ? FrameStats::CpuNow() : 0;
            physics_->Step(step);
            if (measure) physicsCpu += FrameStats::CpuNow() - before;
            t.inFixedTimeStep = false;
        }
        // Objects created during this step are started before the next one runs.
        world_.RunPendingStarts();
    }
    // The tolerance can take a step slightly early: 0.0199995 passes the test and leaves
    // -0.0000005, which is reset here so the debt does not build up.
    if (accumulator_ < 0) accumulator_ = 0;

    world_.RunPendingStarts();
    world_.RunUpdate();
    tweens_.Update(t.deltaTime, u);
    routines_.Step(t.deltaTime, u);
    world_.RunLateUpdate();
    // Loads advance before failures are delivered, so a load that fails in this frame reaches its
    // hooks in the same frame.
    StepSceneLoads();
    DeliverSceneLoadFailures();
    const double renderStart = measure ? FrameStats::CpuNow() : 0;
    for (auto& hook : renderHooks) hook();
    if (measure) {
        const double renderEnd = FrameStats::CpuNow();
        world_.EndOfFrame();
        const double end = FrameStats::CpuNow();
        // The first figure is everything outside physics and rendering, including EndOfFrame. With
        // 10 ms before rendering, 3 of them physics, then 4 rendering and 1 at the end, it gets 8,
        // 3 and 4.
        frameStats_.EndFrame((renderStart - cpuStart - physicsCpu) + (end - renderEnd), physicsCpu, renderEnd - renderStart);
        return;
    }
    world_.EndOfFrame();
}

// An unreadable build list is logged and counts as 0 scenes, which makes CheckIndex refuse every
// index.
int Engine::sceneCountInBuildSettings() {
    try {
        return static_cast<int>(assets_.buildList().size());
    } catch (const SceneFileError& e) {
        Log::Error(e.what());
        return 0;
    }
}

bool Engine::CheckIndex(int index, std::string& error) {
    int n = sceneCountInBuildSettings();
    if (index < 0 || index >= n) {
        error = "scene index " + std::to_string(index) + " is not in the build list (" + std::to_string(n) + " scenes)";
        return false;
    }
    return true;
}

// Fails with its own message for a name IsSafeAssetName refuses, a build list that cannot be read,
// and a name not listed. Use index only after true; it may be negative after false.
bool Engine::ResolveSceneName(std::string_view name, int& index, std::string& error) {
    if (!IsSafeAssetName(name)) {
        error = "'" + std::string(name) + "' is not a scene name";
        return false;
    }
    try {
        index = assets_.BuildIndexOf(name);
    } catch (const SceneFileError& e) {
        error = e.what();
        return false;
    }
    if (index < 0) {
        error = "scene '" + std::string(name) + "' is not in the build list";
        return false;
    }
    return true;
}

// Works on a scene the world has not activated and reports failure by throwing. The caller
// receives the root objects in roots and must pass them to SwitchTo with the scene, since they
// have not been started.
std::unique_ptr<Scene> Engine::BuildSceneOffside(const nlohmann::json& doc, const std::string& file,
                                                 const std::string& name, int index,
                                                 std::vector<GameObject*>& roots) {
    auto scene = world_.NewScene(name, index);
    auto container = std::make_unique<Container>(project_, "scene " + name);
    Container& sceneContainer = *container;
    scene->SetContext(std::move(container));
    SceneBuilder builder(assets_, registry(), *scene);
    roots = builder.BuildScene(doc, file);
    builder.ResolveReferences();
    try {
        BuildContexts(roots, sceneContainer);
    } catch (const InjectionError& e) {
        // Without the project file the project's services are missing; say so rather than only
        // naming the first component that needed one.
        throw SceneFileError(file + ": " + e.what() +
                             (projectFileMissing_ ? " (the assets folder has no project.json, so the project context binds nothing)"
                                                  : ""));
    }
    // Checked after injection, and all problems are joined into one message so that they can be
    // corrected together.
    const std::vector<std::string> problems = CollectSceneProblems(*scene);
    if (!problems.empty()) {
        std::string message = file + ": the scene cannot be played:";
        for (const auto& p : problems) message += "\n  " + p;
        throw SceneFileError(message);
    }
    return scene;
}

// The old scene is unloaded before the new one becomes active, and the roots start last, so their
// hooks already see the new scene as the active one.
void Engine::SwitchTo(std::unique_ptr<Scene> scene, const std::vector<GameObject*>& roots) {
    world_.UnloadActiveScene();
    world_.ActivateScene(std::move(scene));
    world_.StartLifecycle(roots);
}

bool Engine::LoadSceneDocument(const nlohmann::json& doc, const std::string& file, const std::string& name,
                               std::string* error) {
    std::vector<GameObject*> roots;
    std::unique_ptr<Scene> scene;
    try {
        // Index -1 marks a scene that has no place in the build list.
        scene = BuildSceneOffside(doc, file, name, -1, roots);
    } catch (const std::exception& e) {
        Report(e.what(), error);
        return false; // the half-built scene is dropped whole, without hooks
    }
    SwitchTo(std::move(scene), roots);
    return true;
}

bool Engine::LoadScene(int buildIndex, std::string* error) {
    std::string err;
    if (!CheckIndex(buildIndex, err)) {
        Report(err, error);
        return false;
    }
    // CheckIndex has proved the index lies in 0 to size - 1, so the cast and the subscript hold.
    const std::string& name = assets_.buildList()[static_cast<size_t>(buildIndex)];
    const std::string file = Assets::SceneFile(name);
    std::vector<GameObject*> roots;
    std::unique_ptr<Scene> scene;
    try {
        scene = BuildSceneOffside(assets_.ReadJson(file), file, name, buildIndex, roots);
    } catch (const std::exception& e) {
        Report(e.what(), error);
        return false;
    }
    SwitchTo(std::move(scene), roots);
    return true;
}

bool Engine::LoadScene(std::string_view name, std::string* error) {
    int index = -1;
    std::string err;
    if (!ResolveSceneName(name, index, err)) {
        Report(err, error);
        return false;
    }
    return LoadScene(index, error);
}

// A refusal goes to *error or nowhere, unlike LoadScene, which falls back to the log. An
// unreadable build list is still logged while counting scenes.
bool Engine::IsInBuild(int buildIndex, std::string* error) {
    std::string err;
    if (CheckIndex(buildIndex, err)) return true;
    if (error) *error = err;
    return false;
}

bool Engine::IsInBuild(std::string_view name, std::string* error) {
    int index = -1;
    std::string err;
    if (ResolveSceneName(name, index, err)) return true;
    if (error) *error = err;
    return false;
}

// Never returns null: a refused request comes back already done, with its error set and progress
// at 0, so callers can poll it like any other.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    std::string err;
    if (!CheckIndex(buildIndex, err)) {
        ReportSceneLoadFailure(err);
        op->error_ = err;
        op->done_ = true;
        return op;
    }
    op->index_ = buildIndex;
    op->name_ = assets_.buildList()[static_cast<size_t>(buildIndex)];
    loads_.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
    int index = -1;
    std::string err;
    if (!ResolveSceneName(name, index, err)) {
        ReportSceneLoadFailure(err);
        auto op = std::make_shared<AsyncOperation>();
        op->error_ = err;
        op->done_ = true;
        return op;
    }
    return LoadSceneAsync(index);
}

void Engine::StepSceneLoads() {
    // One stage per frame: read, build, switch. Only the oldest request advances.
    if (loads_.empty()) return;
    // This copy of the shared pointer keeps the operation alive after it is erased from loads_,
    // even if the caller dropped its own.
    auto op = loads_.front();
    const std::string file = Assets::SceneFile(op->name_);
    try {
        // A request reads on its first frame (0.3), builds on its second (0.6) and switches on its
        // third (1.0). A second request queued behind it starts reading on the fourth.
        switch (op->stage_) {
        case 0:
            op->doc_ = assets_.ReadJson(file);
            op->progress_ = 0.3f;
            break;
        case 1:
            op->scene_ = BuildSceneOffside(op->doc_, file, op->name_, op->index_, op->roots_);
            op->progress_ = 0.6f;
            break;
        default:
            op->progress_ = 0.9f;
            // Leaves the queue before the switch, because starting the new objects can run code
            // that requests another load and changes loads_.
            loads_.erase(loads_.begin());
            SwitchTo(std::move(op->scene_), op->roots_);
            op->progress_ = 1.0f;
            op->done_ = true;
            return;
        }
        ++op->stage_;
    } catch (const std::exception& e) {
        // Progress stays where the last good stage left it, 0.3 for a failed build. isDone is true
        // for both outcomes, so callers must also ask failed.
        op->error_ = e.what();
        op->scene_.reset();
        op->done_ = true;
        loads_.erase(loads_.begin());
        ReportSceneLoadFailure(op->error_);
    }
}

void Engine::ReportSceneLoadFailure(std::string message) {
    if (sceneLoadFailedHooks.empty())
        Log::Error(message);
    else
        loadFailures_.push_back(std::move(message));
}

void Engine::DeliverSceneLoadFailures() {
    if (loadFailures_.empty()) return;
    // The list is moved out first because a hook may report another failure; that one joins the
    // emptied list and waits for the next frame.
    const std::vector<std::string> failures = std::move(loadFailures_);
    loadFailures_.clear();
    for (const std::string& message : failures) {
        // The hooks may have been removed since the message was queued; it then goes to the log
        // rather than being lost.
        if (sceneLoadFailedHooks.empty()) Log::Error(message);
        // Iterates over a copy, so a hook can add or remove hooks without invalidating the loop.
        for (auto& hook : std::vector(sceneLoadFailedHooks)) hook(message);
    }
}

// Build and injection errors are logged and give null, after discarding what was built. Under a
// parent that is not live, the object is returned uninjected and unstarted, and context goes
// unused.
GameObject* Engine::Instantiate(const Prefab& prefab, Transform* parent, Container& context, bool active) {
    Scene& scene = parent ? parent->gameObject().scene() : world_.activeScene();
    SceneBuilder builder(assets_, registry(), scene);
    GameObject* go = nullptr;
    try {
        go = builder.BuildPrefab(prefab, parent);
        builder.ResolveReferences();
    } catch (const std::exception& e) {
        Log::Error(e.what());
        world_.DiscardUnstarted(builder.builtRoots());
        return nullptr;
    }
    // Done before injection and start, so an object requested as inactive enters the lifecycle
    // already switched off.
    if (!active) go->SetActive(false);
    const bool live = parent ? parent->gameObject().live() : true;
    if (!live) return go; // the enclosing build injects and starts it
    try {
        BuildContexts({go}, context);
    } catch (const std::exception& e) {
        Log::Error(std::string("instantiate '") + prefab.path() + "': " + e.what());
        world_.DiscardUnstarted({go});
        return nullptr;
    }
    world_.StartLifecycle({go});
    return go;
}

GameObject* Engine::Instantiate(const Prefab& prefab, Transform* parent, bool active) {
    // Services come from the parent's container, or from the active scene's when there is no
    // parent. The project container is the fallback when neither lookup finds one.
    Container* context = parent ? ContextOf(parent->gameObject()) : dynamic_cast<Container*>(world_.activeScene().context());
    if (!context) context = project_;
    return Instantiate(prefab, parent, *context, active);
}

// Copies a live object by turning it into a temporary prefab, so it follows the same build,
// injection and start path. The copy is always requested as active.
GameObject* Engine::Instantiate(GameObject& original, Transform* parent) {
    return Instantiate(Prefab::FromObject(&original), parent, true);
}

} // namespace eng
