#include "framework/input/TouchManager.h"

#include "platform/input/Input.h"
#include "platform/input/PointerOverUI.h"
#include "platform/scene/Time.h"

namespace Groundwork {

void TouchManager::Start() {
    AbstractService::Start();
    coefficient__OnePixel = 1.0f / static_cast<float>(eng::Screen::width());
}

void TouchManager::Update() {
    const eng::Input& input = eng::Input::Current();
    const eng::Vector2 screenPoint = input.mousePosition();
    const bool down = input.GetMouseButtonDown(0);
    const bool up = input.GetMouseButtonUp(0);
    const bool held = input.GetMouseButton(0);
    if (down) {
        // Released and pressed again since the last frame: the old touch ends first.
        if (up && held) Release(screenPoint);
        Press(screenPoint);
        // Pressed and released since the last frame: a touch of its own that still ends.
        if (up && !held) Release(screenPoint);
    } else if (held) {
        Hold(screenPoint);
    } else if (up) {
        Release(screenPoint);
    }
}

void TouchManager::Press(eng::Vector2 screenPoint) {
    const eng::Input& input = eng::Input::Current();
    // A mouse-only desktop has no active touch: its pointer is asked about instead.
    const int pointerId =
        input.touchCount() > 0 ? input.GetTouch(0).fingerId : eng::PointerOverUI::kMousePointerId;
    const bool isUI = eng::PointerOverUI::Query(pointerId, screenPoint);
    onTouchBegin.Dispatch(screenPoint, isUI);
    // No gesture on the down frame: the first displacement is measured from here.
    lastPos = screenPoint;
}

void TouchManager::Hold(eng::Vector2 screenPoint) {
    onTouchCurrent.Dispatch(screenPoint);
    ProcessAxis(screenPoint.x - lastPos.x, isHorizontal, isHorizontalToRight, pauseHorizontalTime,
                onTouchBeginHorizontal, onTouchCurrentHorizontal, onTouchEndHorizontal);
    ProcessAxis(screenPoint.y - lastPos.y, isVertical, isVerticalToTop, pauseVerticalTime,
                onTouchBeginVertical, onTouchCurrentVertical, onTouchEndVertical);
    lastPos = screenPoint;
}

void TouchManager::Release(eng::Vector2 screenPoint) {
    onTouchEnd.Dispatch(screenPoint);
    if (isHorizontal) {
        onTouchEndHorizontal.Dispatch();
        isHorizontal = false;
    }
    if (isVertical) {
        onTouchEndVertical.Dispatch();
        isVertical = false;
    }
}

template <class Begin, class Current, class End>
void TouchManager::ProcessAxis(float delta, bool& inProgress, bool& isPositive, float& pauseTime,
                               Begin& begin, Current& current, End& end) {
    if (-0.0001f < delta && delta < 0.0001f) {
        if (!inProgress) return;
        // Scaled time: while the game is frozen a resting gesture lasts until release.
        pauseTime += eng::Time::deltaTime();
        if (pauseTime >= pauseMaxTime) {
            end.Dispatch();
            inProgress = false;
        }
        return;
    }
    const bool positive = delta > 0;
    if (!inProgress) {
        isPositive = positive;
        begin.Dispatch(isPositive);
        inProgress = true;
    } else if (positive != isPositive) {
        end.Dispatch();
        isPositive = positive;
        begin.Dispatch(isPositive);
    }
    current.Dispatch(delta * coefficient__OnePixel);
    pauseTime = 0;
}

} // namespace Groundwork
