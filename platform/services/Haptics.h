#pragma once
// The haptics layer: plays one of ten short haptic kinds and returns at once. Effects never queue.
// Every request is written to the log at debug level, then handed to the backend, which decides what
// plays: by default game-controller rumble (HapticsSdl.h), nothing where no controller is connected.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class HapticTypes : int32_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
    None = 9,
};

struct HapticOptions {
    // Devices without a haptic actuator fall back to a plain vibration.
    bool defaultToRegularVibrate = false;
    // Also play the kind as a rumble on game controllers.
    bool alsoRumble = true;
    // Rumble every connected controller, not only the first.
    bool allControllers = true;

    friend bool operator==(const HapticOptions&, const HapticOptions&) = default;
};

class IHapticsBackend {
public:
    virtual ~IHapticsBackend() = default;
    // Must return at once; called on the main thread.
    virtual void Play(HapticTypes type, const HapticOptions& options) = 0;
};

class Haptics {
public:
    Haptics() = delete;

    // Logs the request (debug level), then hands it to the backend.
    static void Play(HapticTypes type, const HapticOptions& options = {});
    // Replaces the backend; null restores the default. Returns the previous one (null: the default).
    static IHapticsBackend* SetBackend(IHapticsBackend* backend);
    // "rigid impact"; "kind 42" for a value outside the ten.
    static std::string Name(HapticTypes type);
};

// Records requests instead of playing them, for its lifetime (tests, tools).
class HapticsCapture final : public IHapticsBackend {
public:
    struct Request {
        HapticTypes type;
        HapticOptions options;
    };

    HapticsCapture();
    ~HapticsCapture() override;
    HapticsCapture(const HapticsCapture&) = delete;
    HapticsCapture& operator=(const HapticsCapture&) = delete;

    void Play(HapticTypes type, const HapticOptions& options) override {
        requests_.push_back({type, options});
    }
    const std::vector<Request>& requests() const { return requests_; }
    void Clear() { requests_.clear(); }

private:
    std::vector<Request> requests_;
    IHapticsBackend* previous_;
};

} // namespace eng
