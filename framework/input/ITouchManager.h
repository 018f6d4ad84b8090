#pragma once
// The touch events. The touch manager raises all nine from the engine's frame hook, before the scene
// states' frame update and whatever states are stacked. A Do may subscribe and unsubscribe (from the
// list's next dispatch) but never causes the same list to be raised again.
//
// Screen points are pixels from the bottom-left corner. CoefficientMove is a displacement since the
// previous frame as a fraction of the screen width (vertical ones too): positive is right, or up.
#include "framework/core/ObserverList.h"
#include "platform/math/Vector.h"

namespace Groundwork {

// On the frame the pointer goes down; isUI when it went down over a UI element.
class IOnTouchBegin : public virtual IObserver {
public:
    virtual void Do(eng::Vector2 screenPoint, bool isUI) = 0;
};

// On every later frame while the pointer is held, moving or not, before that frame's gesture events.
class IOnTouchCurrent : public virtual IObserver {
public:
    virtual void Do(eng::Vector2 screenPoint) = 0;
};

// On the frame the pointer is released, before the gestures in progress end.
class IOnTouchEnd : public virtual IObserver {
public:
    virtual void Do(eng::Vector2 screenPoint) = 0;
};

// A horizontal gesture starts, or restarts the other way after a reversal.
class IOnTouchBeginHorizontal : public virtual IObserver {
public:
    virtual void Do(bool isToRight) = 0;
};

// Every held frame with horizontal movement; steering follows this.
class IOnTouchCurrentHorizontal : public virtual IObserver {
public:
    virtual void Do(float CoefficientMove) = 0;
};

// The horizontal gesture ends: release, reversal or rest.
class IOnTouchEndHorizontal : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// A vertical gesture starts, or restarts the other way after a reversal.
class IOnTouchBeginVertical : public virtual IObserver {
public:
    virtual void Do(bool isToTop) = 0;
};

// Every held frame with vertical movement.
class IOnTouchCurrentVertical : public virtual IObserver {
public:
    virtual void Do(float CoefficientMove) = 0;
};

// The vertical gesture ends: release, reversal or rest.
class IOnTouchEndVertical : public virtual IObserver {
public:
    virtual void Do() = 0;
};

class ITouchManager {
public:
    virtual ~ITouchManager() = default;
    virtual IObserverList<IOnTouchBegin>& OnTouchBegin() = 0;
    virtual IObserverList<IOnTouchCurrent>& OnTouchCurrent() = 0;
    virtual IObserverList<IOnTouchEnd>& OnTouchEnd() = 0;
    virtual IObserverList<IOnTouchBeginHorizontal>& OnTouchBeginHorizontal() = 0;
    virtual IObserverList<IOnTouchCurrentHorizontal>& OnTouchCurrentHorizontal() = 0;
    virtual IObserverList<IOnTouchEndHorizontal>& OnTouchEndHorizontal() = 0;
    virtual IObserverList<IOnTouchBeginVertical>& OnTouchBeginVertical() = 0;
    virtual IObserverList<IOnTouchCurrentVertical>& OnTouchCurrentVertical() = 0;
    virtual IObserverList<IOnTouchEndVertical>& OnTouchEndVertical() = 0;
};

} // namespace Groundwork
