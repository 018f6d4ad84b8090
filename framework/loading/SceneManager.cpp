#include "framework/loading/SceneManager.h"

#include "framework/loading/LoadingScreen.h"
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"

namespace Groundwork {

void SceneManager::LoadSceneAsync(const std::string& sceneName) {
    std::string error;
    if (!eng::Engine::Current().IsInBuild(sceneName, &error)) {
        eng::Log::Error("scene load refused: " + error);
        return;
    }
    eng::Engine::Current().StartRoutine(Loading(sceneName), static_cast<eng::Component*>(this));
}

void SceneManager::LoadSceneAsync(int32_t sceneNomer) {
    std::string error;
    if (!eng::Engine::Current().IsInBuild(sceneNomer, &error)) {
        eng::Log::Error("scene load refused: " + error);
        return;
    }
    eng::Engine::Current().StartRoutine(Loading(sceneNomer), static_cast<eng::Component*>(this));
}

int32_t SceneManager::GetCountScenes() { return eng::Engine::Current().sceneCountInBuildSettings(); }

eng::Routine SceneManager::Loading(Target target) {
    // Each begin observer's animation runs to its end before the next one starts.
    for (IOnBeginSceneLoad* observer : onBeginSceneLoad.Enumerate()) {
        eng::Task task = observer->Do();
        co_await task;
    }
    onCurrentSceneUnload.Dispatch();

    eng::Engine& engine = eng::Engine::Current();
    auto operation = std::holds_alternative<std::string>(target) ? engine.LoadSceneAsync(std::get<std::string>(target))
                                                                 : engine.LoadSceneAsync(std::get<int32_t>(target));
    if (!operation->isDone()) {
        co_await eng::NextFrame{};
        for (;;) {
            onSceneLoadProgress.Dispatch(operation->progress());
            if (operation->isDone()) break;
            co_await eng::NextFrame{};
        }
    }

    for (IOnEndSceneLoad* observer : onEndSceneLoad.Enumerate()) {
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
