/*
 * Turns a haptic kind into one rumble pulse and sends it to the connected game controllers. A
 * request looks up its pulse, opens the SDL subsystem if needed, brings the list of open handles
 * up to date and then rumbles them. Shutdown undoes this and leaves the object ready to open
 * again.
 */
#include "platform/services/HapticsSdl.h"

#include "platform/services/Log.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace eng {

RumblePulse RumblePattern(HapticTypes type) {
    // Ticks and impacts are short; notifications last longer. The high-frequency motor reads as
    // sharp, the low-frequency one as dull, so rigid leans high and soft leans low.
    switch (type) {
    case HapticTypes::Selection:
        return {0x0000, 0x3000, 20};
    case HapticTypes::Success:
        return {0x4000, 0xA000, 120};
    case HapticTypes::Warning:
        return {0x8000, 0x6000, 160};
    case HapticTypes::Failure:
        return {0xC000, 0x4000, 250};
    case HapticTypes::LightImpact:
        return {0x2000, 0x5000, 30};
    case HapticTypes::MediumImpact:
        return {0x6000, 0x8000, 40};
    case HapticTypes::HeavyImpact:
        return {0xC000, 0xC000, 60};
    case HapticTypes::RigidImpact:
        return {0x3000, 0xFFFF, 25};
    case HapticTypes::SoftImpact:
        return {0x9000, 0x2000, 50};
    case HapticTypes::None:
        break;
    }
    return {};
}

int SdlRumbleHaptics::Rumble(HapticTypes type, const HapticOptions& options) {
    const RumblePulse pulse = RumblePattern(type);
    // The option and the duration are tested before EnsureOpen, so a request that cannot rumble
    // does not start SDL.
    if (!options.alsoRumble || pulse.durationMs == 0 || !EnsureOpen()) return 0;
    RefreshControllers();
    int played = 0;
    for (const Controller& c : controllers_) {
        // SDL returns 0 on success, so a controller that refuses is not counted. Without
        // allControllers the loop ends after the first one, even if it refused.
        if (SDL_GameControllerRumble(c.handle, pulse.lowFrequency, pulse.highFrequency, pulse.durationMs) ==
            0)
            ++played;
        if (!options.allControllers) break;
    }
    return played;
}

bool SdlRumbleHaptics::EnsureOpen() {
    if (state_ == State::Closed) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            state_ = State::Open;
        } else {
            // Failed lasts until Shutdown, so later requests neither retry the subsystem nor log
            // again.
            state_ = State::Failed;
            Log::Info(std::string("Haptics: no game-controller support: ") + SDL_GetError());
        }
    }
    return state_ == State::Open;
}

void SdlRumbleHaptics::RefreshControllers() {
    // Detects plugged and unplugged devices and ends finished pulses when no event loop pumps SDL.
    SDL_GameControllerUpdate();
    std::erase_if(controllers_, [](const Controller& c) {
        if (SDL_GameControllerGetAttached(c.handle)) return false;
        // The handle must be closed before its entry is erased, since the list holds the only
        // copy.
        SDL_GameControllerClose(c.handle);
        return true;
    });
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Device indices shift as controllers come and go, while the instance id stays with one
        // connection. Matching by id keeps a controller from being opened twice, which would take
        // a second SDL reference.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        const bool known = std::any_of(controllers_.begin(), controllers_.end(),
                                       [id](const Controller& c) { return c.instanceId == id; });
        if (known) continue;
        if (SDL_GameController* handle = SDL_GameControllerOpen(i)) controllers_.push_back({id, handle});
    }
}

void SdlRumbleHaptics::Shutdown() {
    if (state_ == State::Open) {
        // After SDL_Quit the handles are already gone with the subsystem.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
            for (const Controller& c : controllers_) SDL_GameControllerClose(c.handle);
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    }
    // Also runs after a failure, which lets the next request try again.
    controllers_.clear();
    state_ = State::Closed;
}

} // namespace eng
