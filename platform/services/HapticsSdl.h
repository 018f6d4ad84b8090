#pragma once
// Haptic kinds as game-controller rumble through SDL. The controller subsystem is opened on the
// first request that could rumble (never video, so headless runs work) and a failure to open it
// means nothing plays. Controllers plugged in or out are picked up at each request.
#include "platform/services/Haptics.h"

#include <cstdint>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

namespace eng {

// One rumble pulse: the strengths of the low- and high-frequency motors and how long it lasts.
struct RumblePulse {
    uint16_t lowFrequency = 0;
    uint16_t highFrequency = 0;
    uint32_t durationMs = 0;

    friend bool operator==(const RumblePulse&, const RumblePulse&) = default;
};

// The pulse of each kind; empty (zero duration) for none and for values outside the ten.
RumblePulse RumblePattern(HapticTypes type);

class SdlRumbleHaptics final : public IHapticsBackend {
public:
    SdlRumbleHaptics() = default;
    ~SdlRumbleHaptics() override { Shutdown(); }
    SdlRumbleHaptics(const SdlRumbleHaptics&) = delete;
    SdlRumbleHaptics& operator=(const SdlRumbleHaptics&) = delete;

    void Play(HapticTypes type, const HapticOptions& options) override { Rumble(type, options); }
    // Starts the kind's pulse on the controllers the options name; returns how many took it. SDL
    // stops each pulse by itself when it has lasted its duration (on its next joystick update).
    int Rumble(HapticTypes type, const HapticOptions& options);
    // Closes the controllers and the subsystem; the next request opens them again.
    void Shutdown();

private:
    bool EnsureOpen();
    void RefreshControllers();

    struct Controller {
        int32_t instanceId;
        SDL_GameController* handle;
    };
    enum class State { Closed, Open, Failed };
    State state_ = State::Closed;
    std::vector<Controller> controllers_;
};

} // namespace eng
