/*
 * Gives a state test its own engine over an empty temporary directory, with scenes built in code
 * instead of read from templates. The fixture registers the component types, resets the trace and
 * its switch, then creates the engine; a test composes a scene from the manager, state and UI
 * builders and loads it. Helper components observe the state injected into them: one writes its
 * events to the shared trace, and two disturb an update walk, by a push and by an exception.
 * Because the trace is shared by the whole process, tests must not run side by side in one
 * process.
 */
#pragma once
// Scenes of scene states built in code, and a recorder that traces every event of its own state.
#include "framework/states/CanvasController.h"
#include "framework/states/SceneStateManager.h"
#include "framework/states/StatesComponents.h"
#include "framework/states/TimeScale.h"
#include "platform/app/Headless.h"
#include "platform/io/Fields.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace statestest {

using namespace Groundwork;
using nlohmann::json;

inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}
// Frame events flood the trace; tests about transitions turn them off.
inline bool& TraceFrameEvents() {
    // Outlives a single test, so the fixture's constructor sets it back to true.
    static bool on = true;
    return on;
}
inline std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    // The blank goes in front of every entry but the first: "A.Top" and "A.Late" give "A.Top
    // A.Late", and an empty trace gives "".
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

// Traces "<label>.<event>" for each of the nine events of the state of its context.
class Recorder : public AbstractBehaviour,
                 public Observes<IOnUpdate>,
                 public Observes<IOnUpdateDuringPause>,
                 public Observes<IOnFixedUpdate>,
                 public Observes<IOnLateUpdate>,
                 public Observes<IOnStateActivate>,
                 public Observes<IOnStateDeactivate>,
                 public Observes<IOnStateBecomeTopmost>,
                 public Observes<IOnStateResignTopmost>,
                 public Observes<IOnStateSortingOrderChanged> {
public:
    std::string label = "?";
    ISceneState* state = nullptr;
    // The -1 means that no event with a time delta has arrived yet.
    float lastTimeDelta = -1;

    void Fields(eng::FieldVisitor& f) override { f("label", label); }
    // OnEnable uses state without a check, so injection has to come before it.
    void Inject(eng::Injector& in) override { in(state); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        // One subscription per event. An event left out here would be missing from the traces
        // although its handler exists.
        Observe(state->OnUpdate());
        Observe(state->OnUpdateDuringPause());
        Observe(state->OnFixedUpdate());
        Observe(state->OnLateUpdate());
        Observe(state->OnActivate());
        Observe(state->OnDeactivate());
        Observe(state->OnBecomeTopmost());
        Observe(state->OnResignTopmost());
        Observe(state->OnSortingOrderChanged());
    }

    void Handle(Event<IOnUpdate>, float dt) override { Frame("Update", dt); }
    void Handle(Event<IOnUpdateDuringPause>, float dt) override { Frame("Pause", dt); }
    // This event carries no delta, so the stored one is handed back and stays unchanged.
    void Handle(Event<IOnFixedUpdate>) override { Frame("Fixed", lastTimeDelta); }
    void Handle(Event<IOnLateUpdate>, float dt) override { Frame("Late", dt); }
    void Handle(Event<IOnStateActivate>) override { Add("Activate"); }
    void Handle(Event<IOnStateDeactivate>) override { Add("Deactivate"); }
    void Handle(Event<IOnStateBecomeTopmost>) override { Add("Top"); }
    void Handle(Event<IOnStateResignTopmost>) override { Add("Resign"); }
    void Handle(Event<IOnStateSortingOrderChanged>, int32_t order) override {
        // The new order becomes part of the entry, as in "C.Order2", so a trace shows the number
        // as well as the event.
        Add("Order" + std::to_string(order));
    }

private:
    void Frame(const char* what, float dt) {
        // Stored even while frame events are kept out of the trace.
        lastTimeDelta = dt;
        if (TraceFrameEvents()) Add(what);
    }
    void Add(const std::string& what) { Trace().push_back(label + "." + what); }
};

// Pushes `target` from its first OnUpdate.
class PushOnUpdate : public AbstractBehaviour, public IOnUpdate {
public:
    eng::Ref<SceneState> target;
    void Fields(eng::FieldVisitor& f) override { f("target", target); }
    void Inject(eng::Injector& in) override {
        in(state);
        in(manager);
    }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(state->OnUpdate());
    }
    void Do(float) override {
        if (done) return;
        // Set before the push, so an update raised from within it could not push a second time.
        done = true;
        // Written without a label and before the call, so the events that the push raises at once
        // come after it in the trace.
        Trace().push_back("push");
        // Runs while the manager is still walking the stack, which is the situation this component
        // exists to create.
        manager->Push(target.get());
    }

private:
    ISceneState* state = nullptr;
    ISceneStateManager* manager = nullptr;
    bool done = false;
};

// Throws from its first OnUpdate.
class ThrowOnUpdate : public AbstractBehaviour, public IOnUpdate {
public:
    void Inject(eng::Injector& in) override { in(state); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(state->OnUpdate());
    }
    void Do(float) override {
        if (thrown) return;
        // Set before the throw, since nothing after it would run; otherwise each update would fail
        // and later walks could not be seen to recover.
        thrown = true;
        // A test looks for this text in the log.
        throw std::runtime_error("observer failed");
    }

private:
    ISceneState* state = nullptr;
    bool thrown = false;
};

// Has to run before a scene is loaded, because scene documents name component types by these
// strings.
inline void RegisterAll() {
    auto& r = eng::ComponentRegistry::Global();
    eng::RegisterRenderComponents(r);
    eng::RegisterUiComponents(r);
    RegisterStatesComponents(r);
    r.Register<Recorder>("Recorder");
    r.Register<PushOnUpdate>("PushOnUpdate");
    r.Register<ThrowOnUpdate>("ThrowOnUpdate");
}

// A state object: its own context, a SceneState and a recorder on a child, so the recorder's state
// comes through the context.
inline json StateObject(const std::string& name, bool updateParentState, json extraChildren = json::array()) {
    // The recorder is the first child, ahead of the extra ones. Expected traces rely on it: a
    // state's Update entry comes before what an extra child does in the same event. The state's
    // name doubles as the label.
    json children =
        json::array({{{"name", "Rec"}, {"components", {{{"type", "Recorder"}, {"label", name}}}}}});
    for (auto& c : extraChildren) children.push_back(c);
    return {{"name", name},
            {"context", true},
            {"components", {{{"type", "SceneState"}, {"updateParentState", updateParentState}}}},
            {"children", children}};
}

// A state's canvas: Canvas, CanvasGroup and CanvasController on one child named "UI".
inline json UiObject(const std::string& statePath, json extraComponents = json::array()) {
    // References are given as full paths from the scene root, so statePath must be the state's own
    // path.
    const std::string path = statePath + "/UI";
    json components = json::array({{{"type", "Canvas"}},
                                   {{"type", "CanvasGroup"}},
                                   {{"type", "CanvasController"}, {"Canvas", path}, {"CanvasGroup", path}}});
    // Appended at the end, because tests change the canvas and the controller by their index.
    for (auto& c : extraComponents) components.push_back(c);
    return {{"name", "UI"}, {"components", components}};
}

// The list runs from the bottom of the stack to the top; an empty one gives a stack without
// states.
inline json ManagerObject(const std::vector<std::string>& initial) {
    return {{"name", "Manager"},
            {"components", {{{"type", "SceneStateManager"}, {"InitialStates", initial}}}}};
}

class StatesTest : public ::testing::Test {
protected:
    StatesTest() {
        RegisterAll();
        Trace().clear();
        TraceFrameEvents() = true;
        // Counts fixtures within the process. With the process id it makes a new directory for
        // each test, so none finds files from another.
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("gw-states-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(dir);
        eng::EngineOptions o;
        o.assetsDir = dir;
        o.dataDir = dir / "data";
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
    }
    ~StatesTest() override {
        // The engine goes first, because its data directory lies inside the one removed below.
        engine.reset();
        // With an error code a failed removal does not throw, which would end the process from
        // inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Load(json objects) {
        std::string err;
        // A failed ASSERT returns from Load but not from the test that called it, so the test goes
        // on without its scene.
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", std::move(objects)}}, "scenes/states.json",
                                              "states", &err))
            << err;
    }
    template <class T>
    T* Get(const std::string& path) const {
        eng::GameObject* go = engine->world().Find(path);
        // Null when the path finds nothing or the component is absent. State and Manager pass that
        // on, so tests that dereference them need the object in the scene.
        return go ? go->GetComponent<T>() : nullptr;
    }
    SceneState* State(const std::string& name) const { return Get<SceneState>(name); }
    SceneStateManager* Manager() const { return Get<SceneStateManager>("Manager"); }

    std::filesystem::path dir;
    std::unique_ptr<eng::Engine> engine;
};

} // namespace statestest
