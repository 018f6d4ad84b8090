#pragma once
// Haptic kinds as plain vibrations: the browser's vibration call (navigator.vibrate) takes a pattern
// of on and off times in milliseconds. Phones without it, and desktop browsers, ignore the call.
#include "platform/services/Haptics.h"

#include <functional>
#include <vector>

namespace eng {

// Alternating on and off times in milliseconds, starting with on; empty for none and for values
// outside the ten.
std::vector<int> VibrationPattern(HapticTypes type);

class VibrationHaptics final : public IHapticsBackend {
public:
    using Vibrate = std::function<void(const std::vector<int>& pattern)>;
    // Without a sink, the browser's vibration call (nothing outside the browser build).
    explicit VibrationHaptics(Vibrate vibrate = {});

    void Play(HapticTypes type, const HapticOptions& options) override;

private:
    Vibrate vibrate_;
};

} // namespace eng
