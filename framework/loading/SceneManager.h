#pragma once
// The scene loader: replaces the current scene by another over several frames, raising four events
// around the engine's load. The begin and end observers hold the load back with the tasks they return.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/ObserverList.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineRunner.h"
#include "platform/routine/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace eng {
class AsyncOperation;
}

namespace Groundwork {

// Before the switch; the loader waits for the returned task, one observer after another (fades in).
class IOnBeginSceneLoad : public virtual IObserver {
public:
    virtual eng::Task Do() = 0;
};

// Just before the engine replaces the current scene; last chance to let go of it.
class IOnCurrentSceneUnload : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// Once per frame while the engine loads, with its progress 0..1; shows progress only.
class IOnSceneLoadProgress : public virtual IObserver {
public:
    virtual void Do(float progress) = 0;
};

// The new scene is in; the loader waits for the returned task, one observer after another (fades out).
class IOnEndSceneLoad : public virtual IObserver {
public:
    virtual eng::Task Do() = 0;
};

class ISceneManager {
public:
    virtual ~ISceneManager() = default;
    virtual IObserverList<IOnBeginSceneLoad>& OnBeginSceneLoad() = 0;
    virtual IObserverList<IOnCurrentSceneUnload>& OnCurrentSceneUnload() = 0;
    virtual IObserverList<IOnSceneLoadProgress>& OnSceneLoadProgress() = 0;
    virtual IObserverList<IOnEndSceneLoad>& OnEndSceneLoad() = 0;
    virtual void LoadSceneAsync(const std::string& sceneName) = 0;
    virtual void LoadSceneAsync(int32_t sceneNomer) = 0;
    virtual int32_t GetCountScenes() = 0;
};

// Lives in the project context, so its routine survives the switch and runs the end phase.
class SceneManager : public AbstractService<ISceneManager>, public ISceneManager {
public:
    IObserverList<IOnBeginSceneLoad>& OnBeginSceneLoad() override { return onBeginSceneLoad; }
    IObserverList<IOnCurrentSceneUnload>& OnCurrentSceneUnload() override { return onCurrentSceneUnload; }
    IObserverList<IOnSceneLoadProgress>& OnSceneLoadProgress() override { return onSceneLoadProgress; }
    IObserverList<IOnEndSceneLoad>& OnEndSceneLoad() override { return onEndSceneLoad; }
    // Starts the loading routine and returns at once. A call while a load is running is ignored
    // (the first load wins), except the first one the new scene makes as it starts, after the
    // switch and before the end phase (a boot scene picking its level): that load follows at once
    // under the same cover, without an end and a begin phase between them. A scene that is not in
    // the build list is refused with one logged message and nothing else happens.
    void LoadSceneAsync(const std::string& sceneName) override;
    void LoadSceneAsync(int32_t sceneNomer) override;
    int32_t GetCountScenes() override;
    // A load is running: from LoadSceneAsync to the end of its end phase.
    bool IsLoading() const;

private:
    using Target = std::variant<std::string, int32_t>;
    void StartLoading(Target target);
    eng::Routine Loading(Target target);

    eng::RoutineHandle loading;
    // The engine's load of the running routine; done once the new scene is in.
    std::shared_ptr<eng::AsyncOperation> operation;
    std::optional<Target> next;

    ObserverList<IOnBeginSceneLoad> onBeginSceneLoad;
    ObserverList<IOnCurrentSceneUnload> onCurrentSceneUnload;
    ObserverList<IOnSceneLoadProgress> onSceneLoadProgress;
    ObserverList<IOnEndSceneLoad> onEndSceneLoad;
};

// On a UI button: loads a scene by name when clicked.
class SceneLoadButton : public eng::Component {
public:
    std::string SceneName;
    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;

private:
    ISceneManager* sceneManager = nullptr;
};

// On a UI button: loads a scene by build index when clicked.
class SceneLoadButton_int : public eng::Component {
public:
    int32_t n_SceneName = 0;
    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;

private:
    ISceneManager* sceneManager = nullptr;
};

// Registers the loader's component types (idempotent).
void RegisterLoadingComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
