/*
 * Keeps a state's flags, its sorting order and the observer lists that components subscribe to.
 * The Internal methods change a flag or the order and dispatch the matching transition list, while
 * the per-frame lists are only reserved here, in Prepare, and handed out for others to raise.
 * Visibility and being topmost are separate flags, so a state covered by another can stay visible.
 */
#pragma once
// One layer of the screen stack. Installed in its own context, so every component below it receives
// it as its ISceneState.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"

namespace Groundwork {

class SceneState : public AbstractService<ISceneState>, public ISceneState, public ISceneStateInternal {
public:
    void Fields(eng::FieldVisitor& f) override;
    void Prepare() override;

    bool IsTopmost() const override { return isTopmost; }
    bool IsVisible() const override { return isVisible; }
    int32_t SortingOrder() const override { return sortingOrder; }
    bool UpdateParentState() const override { return updateParentState; }
    // This and the accessors below return references to members, so a reference must not be used
    // after the state is destroyed.
    IObserverList<IOnUpdate>& OnUpdate() override { return onUpdate; }
    IObserverList<IOnUpdateDuringPause>& OnUpdateDuringPause() override { return onUpdateDuringPause; }
    IObserverList<IOnFixedUpdate>& OnFixedUpdate() override { return onFixedUpdate; }
    IObserverList<IOnLateUpdate>& OnLateUpdate() override { return onLateUpdate; }
    IObserverList<IOnStateActivate>& OnActivate() override { return onActivate; }
    IObserverList<IOnStateDeactivate>& OnDeactivate() override { return onDeactivate; }
    IObserverList<IOnStateBecomeTopmost>& OnBecomeTopmost() override { return onBecomeTopmost; }
    IObserverList<IOnStateResignTopmost>& OnResignTopmost() override { return onResignTopmost; }
    IObserverList<IOnStateSortingOrderChanged>& OnSortingOrderChanged() override {
        return onSortingOrderChanged;
    }

    void InternalBecomeTopmost() override;
    void InternalResignTopmost() override;
    void InternalActivate() override;
    void InternalDeactivate() override;
    // An order equal to the stored one raises nothing. The field starts at 0, so a first placement
    // at 0 is silent, while a move from 0 to 2 dispatches 2.
    void InternalSetSortingOrder(int32_t order) override;

private:
    bool isTopmost = false;
    bool isVisible = false;
    int32_t sortingOrder = 0;
    // False makes this a pausing state, so a state whose scene data leaves the field unset stops
    // the updates of those below it.
    bool updateParentState = false;

    ObserverList<IOnUpdate> onUpdate;
    ObserverList<IOnUpdateDuringPause> onUpdateDuringPause;
    ObserverList<IOnFixedUpdate> onFixedUpdate;
    ObserverList<IOnLateUpdate> onLateUpdate;
    ObserverList<IOnStateActivate> onActivate;
    ObserverList<IOnStateDeactivate> onDeactivate;
    ObserverList<IOnStateBecomeTopmost> onBecomeTopmost;
    ObserverList<IOnStateResignTopmost> onResignTopmost;
    ObserverList<IOnStateSortingOrderChanged> onSortingOrderChanged;
};

} // namespace Groundwork
