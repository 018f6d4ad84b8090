#pragma once
// Turns the single pointer (mouse button 0, which the first touch drives) into the nine touch events:
// the raw begin, hold and end, and a horizontal and a vertical drag gesture. A gesture ends when the
// pointer is released, reverses, or rests on its axis for pauseMaxTime of scaled time.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"

namespace Groundwork {

class TouchManager : public AbstractService<ITouchManager>, public ITouchManager {
public:
    // Reads the pointer before the scene state manager's frame update (order 0).
    static constexpr int kExecutionOrder = -100;

    IObserverList<IOnTouchBegin>& OnTouchBegin() override { return onTouchBegin; }
    IObserverList<IOnTouchCurrent>& OnTouchCurrent() override { return onTouchCurrent; }
    IObserverList<IOnTouchEnd>& OnTouchEnd() override { return onTouchEnd; }
    IObserverList<IOnTouchBeginHorizontal>& OnTouchBeginHorizontal() override {
        return onTouchBeginHorizontal;
    }
    IObserverList<IOnTouchCurrentHorizontal>& OnTouchCurrentHorizontal() override {
        return onTouchCurrentHorizontal;
    }
    IObserverList<IOnTouchEndHorizontal>& OnTouchEndHorizontal() override { return onTouchEndHorizontal; }
    IObserverList<IOnTouchBeginVertical>& OnTouchBeginVertical() override { return onTouchBeginVertical; }
    IObserverList<IOnTouchCurrentVertical>& OnTouchCurrentVertical() override {
        return onTouchCurrentVertical;
    }
    IObserverList<IOnTouchEndVertical>& OnTouchEndVertical() override { return onTouchEndVertical; }

    // Takes the pixel size once; a later change of the screen size does not rescale drags.
    void Start() override;
    void Update() override;

private:
    void Press(eng::Vector2 screenPoint);
    void Hold(eng::Vector2 screenPoint);
    void Release(eng::Vector2 screenPoint);
    template <class Begin, class Current, class End>
    void ProcessAxis(float delta, bool& inProgress, bool& isPositive, float& pauseTime, Begin& begin,
                     Current& current, End& end);

    ObserverList<IOnTouchBegin> onTouchBegin;
    ObserverList<IOnTouchCurrent> onTouchCurrent;
    ObserverList<IOnTouchEnd> onTouchEnd;
    ObserverList<IOnTouchBeginHorizontal> onTouchBeginHorizontal;
    ObserverList<IOnTouchCurrentHorizontal> onTouchCurrentHorizontal;
    ObserverList<IOnTouchEndHorizontal> onTouchEndHorizontal;
    ObserverList<IOnTouchBeginVertical> onTouchBeginVertical;
    ObserverList<IOnTouchCurrentVertical> onTouchCurrentVertical;
    ObserverList<IOnTouchEndVertical> onTouchEndVertical;

    // 1 / screen width in pixels.
    float coefficient__OnePixel = 0;
    // Pointer position at the end of the previous handled frame.
    eng::Vector2 lastPos;
    bool isHorizontal = false;
    bool isVertical = false;
    bool isHorizontalToRight = false;
    bool isVerticalToTop = false;
    float pauseHorizontalTime = 0;
    float pauseVerticalTime = 0;
    float pauseMaxTime = 0.2f;
};

} // namespace Groundwork
