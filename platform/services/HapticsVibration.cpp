#include "platform/services/HapticsVibration.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <utility>

namespace eng {
namespace {

#ifdef __EMSCRIPTEN__
// A browser without the call, or one that refuses it before the first tap, does nothing.
// clang-format off
EM_JS(void, gw_vibrate, (const int* pattern, int count), {
    if (!navigator.vibrate) return;
    const p = [];
    for (let i = 0; i < count; ++i) p.push(HEAP32[(pattern >> 2) + i]);
    try { navigator.vibrate(p); } catch (e) {}
});
// clang-format on
#endif

void BrowserVibrate([[maybe_unused]] const std::vector<int>& pattern) {
#ifdef __EMSCRIPTEN__
    gw_vibrate(pattern.data(), static_cast<int>(pattern.size()));
#endif
}

} // namespace

std::vector<int> VibrationPattern(HapticTypes type) {
    // A vibration motor has one strength, so kinds differ by length and rhythm: ticks and impacts are
    // one short pulse (firmer is longer), notifications two or three.
    switch (type) {
    case HapticTypes::Selection:
        return {10};
    case HapticTypes::Success:
        return {20, 60, 40};
    case HapticTypes::Warning:
        return {40, 80, 40};
    case HapticTypes::Failure:
        return {50, 50, 50, 50, 80};
    case HapticTypes::LightImpact:
        return {15};
    case HapticTypes::MediumImpact:
        return {25};
    case HapticTypes::HeavyImpact:
        return {45};
    case HapticTypes::RigidImpact:
        return {12};
    case HapticTypes::SoftImpact:
        return {35};
    case HapticTypes::None:
        break;
    }
    return {};
}

VibrationHaptics::VibrationHaptics(Vibrate vibrate)
    : vibrate_(vibrate ? std::move(vibrate) : Vibrate(BrowserVibrate)) {}

void VibrationHaptics::Play(HapticTypes type, const HapticOptions&) {
    const std::vector<int> pattern = VibrationPattern(type);
    if (!pattern.empty()) vibrate_(pattern);
}

} // namespace eng
