#pragma once
#include "framework/core/ObserverList.h"

namespace Groundwork {

// Many events share a Do signature (Do() for state transitions and game results, Do(float) for the
// frame events). A class observing more than one derives from Observes<IOn...> for each and
// overrides Handle(Event<IOn...>, args...) to tell them apart.
template <class I>
struct Event {};

template <class I, class Signature = decltype(&I::Do)>
class Observes;

template <class I, class R, class... A>
class Observes<I, R (I::*)(A...)> : public I {
public:
    virtual R Handle(Event<I>, A... args) = 0;

private:
    R Do(A... args) final { return Handle(Event<I>{}, args...); }
};

} // namespace Groundwork
