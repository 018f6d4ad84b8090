/*
 * Sends each haptic request to a single backend: the installed one, or a platform default when
 * none is installed. The installed pointer is shared by all callers and not owned here, so a
 * backend must be replaced before it is destroyed.
 */
#include "platform/services/Haptics.h"

#include "platform/services/Log.h"

#ifdef __EMSCRIPTEN__
#include "platform/services/HapticsVibration.h"
#else
#include "platform/services/HapticsSdl.h"
#endif

namespace eng {
namespace {
IHapticsBackend*& InstalledBackend() {
    static IHapticsBackend* backend = nullptr;
    return backend;
}
// Built by the first request that finds no installed backend, so a run that captures every request
// never constructs the platform backend.
IHapticsBackend& DefaultBackend() {
#ifdef __EMSCRIPTEN__
    static VibrationHaptics vibration;
    return vibration;
#else
    static SdlRumbleHaptics rumble;
    return rumble;
#endif
}
} // namespace

void Haptics::Play(HapticTypes type, const HapticOptions& options) {
    // A line per request is only for debugging haptics; it is off by default.
    if (Log::Enabled(LogLevel::Debug)) Log::Debug("Haptics: " + Name(type));
    // Read again for each request, so a swap takes effect from the next Play.
    IHapticsBackend* backend = InstalledBackend();
    (backend ? *backend : DefaultBackend()).Play(type, options);
}

IHapticsBackend* Haptics::SetBackend(IHapticsBackend* backend) {
    IHapticsBackend* previous = InstalledBackend();
    InstalledBackend() = backend;
    return previous;
}

std::string Haptics::Name(HapticTypes type) {
    switch (type) {
    case HapticTypes::Selection:
        return "selection";
    case HapticTypes::Success:
        return "success";
    case HapticTypes::Warning:
        return "warning";
    case HapticTypes::Failure:
        return "failure";
    case HapticTypes::LightImpact:
        return "light impact";
    case HapticTypes::MediumImpact:
        return "medium impact";
    case HapticTypes::HeavyImpact:
        return "heavy impact";
    case HapticTypes::RigidImpact:
        return "rigid impact";
    case HapticTypes::SoftImpact:
        return "soft impact";
    case HapticTypes::None:
        return "none";
    }
    return "kind " + std::to_string(static_cast<int32_t>(type));
}

HapticsCapture::HapticsCapture() : previous_(Haptics::SetBackend(this)) {}
// Puts back whatever was installed at construction, null included, so nested captures must end in
// reverse order of creation.
HapticsCapture::~HapticsCapture() { Haptics::SetBackend(previous_); }

} // namespace eng
