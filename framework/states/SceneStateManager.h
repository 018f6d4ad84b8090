#pragma once
// The stack of scene states and the frame loop of the framework: on every frame, physics step and
// late update it walks the stack from the top down and raises each state's frame events.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/SceneState.h"
#include "platform/scene/Ref.h"

#include <cstddef>
#include <vector>

namespace Groundwork {

class ISceneStateManager {
public:
    virtual ~ISceneStateManager() = default;
    // The top state as of the manager's last walk; null while the stack is empty and from the pop
    // of the current state until the next walk.
    virtual ISceneState* CurrentState() const = 0;
    // Puts the state on top and activates it at once; it becomes topmost and gets its sorting order
    // at the next walk. A state already on the stack stays where it is (the push is ignored, with a
    // development log line). Null is ignored.
    virtual void Push(ISceneState* state) = 0;
    // Removes the state from the stack (nothing if absent); resigns it at once if it is the current
    // state, then deactivates it.
    virtual void Pop(ISceneState* state) = 0;
};

class SceneStateManager : public AbstractService<ISceneStateManager>, public ISceneStateManager {
public:
    // Pushed at Start, first entry at the bottom. Scene-configured.
    std::vector<eng::Ref<SceneState>> InitialStates;

    void Fields(eng::FieldVisitor& f) override;
    // Engine start hook, after every component was created and enabled: pushes InitialStates.
    void Start() override;
    // Engine frame hook: one walk raising OnUpdate above the first pausing state, OnUpdateDuringPause below.
    void Update() override;
    // Engine fixed-step hook, before physics: one walk raising OnFixedUpdate down to the first pausing state.
    void FixedUpdate() override;
    // Engine late hook, after tweens and routines: one walk raising OnLateUpdate like FixedUpdate.
    void LateUpdate() override;

    ISceneState* CurrentState() const override;
    void Push(ISceneState* state) override;
    void Pop(ISceneState* state) override;

    // One walk over the stack, top first. The cache is refreshed at the first step (begin), not
    // when the walk is made; pushes and pops during the walk leave it alone and count from the next.
    class StateWalk {
    public:
        struct Sentinel {};
        class Iterator {
        public:
            ISceneState* operator*() const;
            Iterator& operator++();
            friend bool operator==(const Iterator& it, Sentinel) { return it.index_ < 0; }

        private:
            friend class StateWalk;
            Iterator(const SceneStateManager* manager, std::ptrdiff_t index);
            void SkipGone();
            const SceneStateManager* manager_;
            std::ptrdiff_t index_;
        };

        explicit StateWalk(SceneStateManager& manager) : manager_(&manager) {}
        Iterator begin();
        Sentinel end() const { return {}; }

    private:
        SceneStateManager* manager_;
    };
    StateWalk CachedGameStates() { return StateWalk(*this); }

private:
    // A stack entry. States that are engine objects are checked for life by id, so a state destroyed
    // while on the stack is skipped and dropped instead of being called.
    struct Entry {
        ISceneState* state = nullptr;
        ISceneStateInternal* internal = nullptr;
        eng::ObjectId id;
        bool tracked = false;

        static Entry Of(ISceneState* state);
        bool alive() const;
        ISceneState* get() const { return alive() ? state : nullptr; }
        bool Is(ISceneState* s) const { return s && state == s && alive(); }
    };

    void RefreshIfChanged();

    Entry currentState;
    std::vector<Entry> states;
    std::vector<Entry> statesCache;
    bool statesListChanged = false;
};

} // namespace Groundwork
