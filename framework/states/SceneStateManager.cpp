/*
 * Runs a stack of scene states from the engine's frame hooks. Push and Pop edit `states` and raise
 * a flag, while the walks read `statesCache`, a copy that RefreshIfChanged renews as a walk
 * begins, so handlers can push and pop in mid-walk. Activation and deactivation happen inside Push
 * and Pop; becoming topmost and sorting orders wait for that refresh. Entries are tested for life
 * before their pointers are followed.
 */
#include "framework/states/SceneStateManager.h"

#include "framework/core/DebugOnly.h"
#include "platform/io/Fields.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <fmt/format.h>

namespace Groundwork {

// The casts are made here, while the state is alive, and their results kept: a cast on a destroyed
// object would be undefined, whereas the stored id can be checked without touching it.
SceneStateManager::Entry SceneStateManager::Entry::Of(ISceneState* state) {
    Entry e;
    e.state = state;
    e.internal = dynamic_cast<ISceneStateInternal*>(state);
    if (auto* object = dynamic_cast<eng::Object*>(state)) {
        e.id = object->id();
        e.tracked = true;
    }
    return e;
}

// A state that is no engine object counts as alive for as long as it is listed, so its owner must
// pop it before destroying it.
bool SceneStateManager::Entry::alive() const { return state && (!tracked || eng::Object::IsAlive(id)); }

void SceneStateManager::Fields(eng::FieldVisitor& f) { f("InitialStates", InitialStates); }

void SceneStateManager::Start() {
    for (const auto& state : InitialStates)
        if (SceneState* s = state.get()) Push(s);
}

ISceneState* SceneStateManager::CurrentState() const { return currentState.get(); }

void SceneStateManager::Push(ISceneState* state) {
    if (!state) return;
    // A second entry would be walked twice per frame, and one pop would leave it on the stack
    // marked not visible.
    if (std::any_of(states.begin(), states.end(), [state](const Entry& e) { return e.Is(state); })) {
        const auto* component = dynamic_cast<const eng::Component*>(state);
        DebugOnly::Warn(fmt::format("SceneStateManager: push of '{}' ignored, it is already on the stack",
                                    component ? component->gameObject().name() : std::string("a state")));
        return;
    }
    const Entry entry = Entry::Of(state);
    states.push_back(entry);
    statesListChanged = true;
    // Called with the entry already in place, so a state pushed from inside this call lands above
    // this one.
    if (entry.internal) entry.internal->InternalActivate();
}

void SceneStateManager::Pop(ISceneState* state) {
    if (!state) return;
    statesListChanged = true;
    auto it = std::find_if(states.begin(), states.end(), [state](const Entry& e) { return e.Is(state); });
    if (it != states.end()) states.erase(it);
    // The cast reads the object itself, so callers must pass a state that still exists.
    auto* internal = dynamic_cast<ISceneStateInternal*>(state);
    // A state pushed and popped between two walks never became current: it is deactivated without
    // a resign.
    if (currentState.Is(state)) {
        if (internal) internal->InternalResignTopmost();
        currentState = {};
    }
    if (internal) internal->InternalDeactivate();
}

void SceneStateManager::RefreshIfChanged() {
    // A state destroyed while on the stack counts as popped: it leaves at this refresh, silently.
    const bool anyGone =
        std::any_of(statesCache.begin(), statesCache.end(), [](const Entry& e) { return !e.alive(); });
    if (!statesListChanged && !anyGone) return;
    // Cleared before the callbacks below, so a push or pop made by one of them sets it again and
    // is taken up by the next walk.
    statesListChanged = false;
    std::erase_if(states, [](const Entry& e) { return !e.alive(); });
    statesCache.assign(states.begin(), states.end());

    const std::size_t n = statesCache.size();
    if (n > 0 && !currentState.Is(statesCache.back().state)) {
        const Entry old = currentState;
        currentState = statesCache.back();
        // The new top announces itself before the old one resigns.
        if (currentState.internal) currentState.internal->InternalBecomeTopmost();
        // After Pop of the current state `old` is empty, so a state that resigned there is not
        // told twice.
        if (old.alive() && old.internal) old.internal->InternalResignTopmost();
    } else if (n == 0 && currentState.state) {
        if (currentState.alive() && currentState.internal) currentState.internal->InternalResignTopmost();
        currentState = {};
    }

    // Numbers count up from the bottom: three states with the internal interface get 0, 1 and 2,
    // the top one 2. Entries without it use up no number.
    int32_t order = 0;
    for (std::size_t i = 0; i < statesCache.size(); ++i)
        if (statesCache[i].internal && statesCache[i].alive())
            statesCache[i].internal->InternalSetSortingOrder(order++);
}

SceneStateManager::StateWalk::Iterator SceneStateManager::StateWalk::begin() {
    manager_->RefreshIfChanged();
    // The index is signed so that an empty cache starts at -1, which already equals the end.
    return Iterator(manager_, static_cast<std::ptrdiff_t>(manager_->statesCache.size()) - 1);
}

SceneStateManager::StateWalk::Iterator::Iterator(const SceneStateManager* manager, std::ptrdiff_t index)
    : manager_(manager), index_(index) {
    SkipGone();
}

ISceneState* SceneStateManager::StateWalk::Iterator::operator*() const {
    return manager_->statesCache[static_cast<std::size_t>(index_)].state;
}

SceneStateManager::StateWalk::Iterator& SceneStateManager::StateWalk::Iterator::operator++() {
    --index_;
    SkipGone();
    return *this;
}

// Read by index at every step; a state destroyed during the walk is passed over.
void SceneStateManager::StateWalk::Iterator::SkipGone() {
    const auto& cache = manager_->statesCache;
    // A walk begun inside a handler can refresh the shared cache to fewer entries, so the index is
    // pulled back into range before it is used.
    if (index_ >= static_cast<std::ptrdiff_t>(cache.size()))
        index_ = static_cast<std::ptrdiff_t>(cache.size()) - 1;
    while (index_ >= 0 && !cache[static_cast<std::size_t>(index_)].alive()) --index_;
}

void SceneStateManager::Update() {
    const float timeDelta = eng::Time::deltaTime();
    bool updating = true;
    for (ISceneState* state : CachedGameStates()) {
        if (updating) {
            for (IOnUpdate* o : state->OnUpdate().Enumerate()) o->Do(timeDelta);
        } else {
            for (IOnUpdateDuringPause* o : state->OnUpdateDuringPause().Enumerate()) o->Do(timeDelta);
        }
        // Asked after the state's own handlers, so the pausing state still gets OnUpdate. Once
        // false it stays false: if the top of three states pauses, both lower ones get
        // OnUpdateDuringPause.
        updating = updating && state->UpdateParentState();
    }
}

void SceneStateManager::FixedUpdate() {
    for (ISceneState* state : CachedGameStates()) {
        for (IOnFixedUpdate* o : state->OnFixedUpdate().Enumerate()) o->Do();
        if (!state->UpdateParentState()) break;
    }
}

void SceneStateManager::LateUpdate() {
    const float timeDelta = eng::Time::deltaTime();
    for (ISceneState* state : CachedGameStates()) {
        for (IOnLateUpdate* o : state->OnLateUpdate().Enumerate()) o->Do(timeDelta);
        if (!state->UpdateParentState()) break;
    }
}

} // namespace Groundwork
