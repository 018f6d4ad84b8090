#include "framework/states/SceneState.h"

#include "platform/io/Fields.h"

namespace Groundwork {

void SceneState::Fields(eng::FieldVisitor& f) { f("updateParentState", updateParentState); }

void SceneState::Prepare() {
    // The lists walked every frame once the state is on the stack, which may be from the middle
    // of play on (the result state at the win).
    onUpdate.ReserveFirstPass();
    onUpdateDuringPause.ReserveFirstPass();
    onFixedUpdate.ReserveFirstPass();
    onLateUpdate.ReserveFirstPass();
}

void SceneState::InternalBecomeTopmost() {
    if (isTopmost) return;
    isTopmost = true;
    onBecomeTopmost.Dispatch();
}

void SceneState::InternalResignTopmost() {
    if (!isTopmost) return;
    isTopmost = false;
    onResignTopmost.Dispatch();
}

void SceneState::InternalActivate() {
    if (isVisible) return;
    isVisible = true;
    onActivate.Dispatch();
}

void SceneState::InternalDeactivate() {
    if (!isVisible) return;
    isVisible = false;
    onDeactivate.Dispatch();
}

void SceneState::InternalSetSortingOrder(int32_t order) {
    // The field starts at 0, so the calls 0, 2, 2 raise one event, with order 2.
    if (order == sortingOrder) return;
    sortingOrder = order;
    onSortingOrderChanged.Dispatch(order);
}

} // namespace Groundwork
