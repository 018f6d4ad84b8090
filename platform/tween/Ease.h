#pragma once
// Easing curves for tweens. Every curve maps 0 to 0 and 1 to 1; Back and Elastic overshoot in
// between. Tweens that name no ease use kDefaultEase, except shakes, which run Linear so that their
// vibrato stays "direction changes per second".
#include <cstdint>
#include <string_view>

namespace eng {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Eased progress for t in [0, 1]; t outside that range is clamped.
float EaseValue(Ease ease, float t);
std::string_view EaseName(Ease ease);

} // namespace eng
