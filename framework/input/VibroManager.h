#pragma once
// The one place that asks the platform's haptics layer for an effect. Shortly after the scene
// starts it plays one selection effect to wake the haptics layer up.
#include "framework/core/AbstractBehaviour.h"
#include "platform/services/Haptics.h"

namespace Groundwork {

class IVibroManager {
public:
    virtual ~IVibroManager() = default;
    // Plays one effect of the kind at once; effects never queue.
    virtual void Vibro(eng::HapticTypes hapticTypes) = 0;
};

class VibroManager : public AbstractService<IVibroManager>, public IVibroManager {
public:
    // Every effect: a haptic pattern with no plain-vibration fallback, also as a rumble, on every
    // connected controller.
    static constexpr eng::HapticOptions kOptions{
        .defaultToRegularVibrate = false, .alsoRumble = true, .allControllers = true};
    // Delay of the wake-up effect after the scene starts, in scaled seconds.
    static constexpr float kInstDelay = 0.5f;

    void Start() override;
    void Vibro(eng::HapticTypes hapticTypes) override;

private:
    void Inst();
};

} // namespace Groundwork
