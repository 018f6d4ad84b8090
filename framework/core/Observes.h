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

template <class I, class... A>
class Observes<I, void (I::*)(A...)> : public I {
public:
    virtual void Handle(Event<I>, A... args) = 0;

private:
    void Do(A... args) final { Handle(Event<I>{}, args...); }
};

} // namespace Groundwork
