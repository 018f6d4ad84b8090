#include "framework/loading/SceneManager.h"

#include "framework/core/DebugOnly.h"
#include "framework/loading/LoadingScreen.h"
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/ui/Button.h"

namespace Groundwork {

void SceneManager::LoadSceneAsync(const std::string& sceneName) { StartLoading(sceneName); }

void SceneManager::LoadSceneAsync(int32_t sceneNomer) { StartLoading(sceneNomer); }

bool SceneManager::IsLoading() const { return eng::Engine::Current().routines().IsRunning(loading); }

void SceneManager::StartLoading(Target target) {
    eng::Engine& engine = eng::Engine::Current();
    // One load at a time: a second request (a double tap on a load button) would run its begin and
    // end phases alongside the first and switch scenes twice.
    const bool running = IsLoading();
    const bool fromNewScene = running && operation && operation->isDone() && !next;
    if (running && !fromNewScene) return;
    std::string error;
    const bool known = std::holds_alternative<std::string>(target)
                           ? engine.IsInBuild(std::get<std::string>(target), &error)
                           : engine.IsInBuild(std::get<int32_t>(target), &error);
    if (!known) {
        DebugOnly::Error("scene load refused: " + error);
        return;
    }
    if (running) {
        next = std::move(target);
        return;
    }
    loading = engine.StartRoutine(Loading(std::move(target)), static_cast<eng::Component*>(this));
}

int32_t SceneManager::GetCountScenes() { return eng::Engine::Current().sceneCountInBuildSettings(); }

eng::Routine SceneManager::Loading(Target target) {
    // Each begin observer's animation runs to its end before the next one starts. The pass is held
    // open across frames, so it is a checked one: an observer gone in the meantime is not called.
    for (IOnBeginSceneLoad* observer : onBeginSceneLoad.EnumerateChecked()) {
        eng::Task task = observer->Do();
        co_await task;
    }
    eng::Engine& engine = eng::Engine::Current();
    for (;;) {
        onCurrentSceneUnload.Dispatch();
        operation = std::holds_alternative<std::string>(target) ? engine.LoadSceneAsync(std::get<std::string>(target))
                                                                : engine.LoadSceneAsync(std::get<int32_t>(target));
        if (!operation->isDone()) {
            co_await eng::NextFrame{};
            for (;;) {
                onSceneLoadProgress.Dispatch(operation->progress());
                if (operation->isDone()) break;
                co_await eng::NextFrame{};
            }
        }
        // The new scene's start hooks have run by now; a load one of them asked for goes next.
        if (!next) break;
        target = std::move(*next);
        next.reset();
    }
    operation.reset();

    for (IOnEndSceneLoad* observer : onEndSceneLoad.EnumerateChecked()) {
        eng::Task task = observer->Do();
        co_await task;
    }
}

void SceneLoadButton::Fields(eng::FieldVisitor& f) { f("SceneName", SceneName); }
void SceneLoadButton::Inject(eng::Injector& in) { in(sceneManager); }
void SceneLoadButton::Awake() {
    auto* button = GetComponent<eng::Button>();
    if (!button) throw eng::NullReferenceError("SceneLoadButton needs a Button on its object");
    eng::Ref<SceneLoadButton> self = this;
    button->onClick.AddListener([self] {
        if (auto* me = self.get()) me->sceneManager->LoadSceneAsync(me->SceneName);
    });
}

void SceneLoadButton_int::Fields(eng::FieldVisitor& f) { f("n_SceneName", n_SceneName); }
void SceneLoadButton_int::Inject(eng::Injector& in) { in(sceneManager); }
void SceneLoadButton_int::Awake() {
    auto* button = GetComponent<eng::Button>();
    if (!button) throw eng::NullReferenceError("SceneLoadButton_int needs a Button on its object");
    eng::Ref<SceneLoadButton_int> self = this;
    button->onClick.AddListener([self] {
        if (auto* me = self.get()) me->sceneManager->LoadSceneAsync(me->n_SceneName);
    });
}

void RegisterLoadingComponents(eng::ComponentRegistry& registry) {
    registry.Register<SceneManager>("SceneManager");
    registry.Register<SceneLoadButton>("SceneLoadButton");
    registry.Register<SceneLoadButton_int>("SceneLoadButton_int");
    registry.Register<LoadingScreen>("LoadingScreen");
}

} // namespace Groundwork
