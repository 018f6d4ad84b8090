/*
 * Follows haptic requests from the Haptics facade to the backends that turn them into motor pulses
 * or vibration times. Captures stand in for the installed backend and the log, a callback stands
 * in for the vibration call, and SDL virtual joysticks stand in for controllers. The pattern
 * tables are checked on their own first, and the backend tests then compare what arrives with
 * those same tables. The SDL tests need game-controller support and are skipped without it.
 */
#include "platform/services/Haptics.h"
#include "platform/services/HapticsSdl.h"
#include "platform/services/HapticsVibration.h"
#include "platform/services/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <tuple>
#include <vector>

using namespace eng;

namespace {

// The order matters: tests look up requests, log lines and played patterns by position here. None
// stays last so that the kinds that play keep the same index in a list that leaves it out.
constexpr HapticTypes kAllKinds[] = {
    HapticTypes::Selection,   HapticTypes::Success,      HapticTypes::Warning,     HapticTypes::Failure,
    HapticTypes::LightImpact, HapticTypes::MediumImpact, HapticTypes::HeavyImpact, HapticTypes::RigidImpact,
    HapticTypes::SoftImpact,  HapticTypes::None,
};

// Each request is a debug-level log line (off by default), then reaches the backend.
TEST(Haptics, EveryRequestIsLoggedAtDebugLevelThenReachesTheInstalledBackendUnchanged) {
    HapticsCapture outer;
    {
        LogCapture quiet;
        Haptics::Play(HapticTypes::Success);
        EXPECT_TRUE(quiet.lines().empty()) << "debug lines are off by default";
    }
    // Drops the Success request made above, so that the count of one at the end of the test can
    // come only from the last Play.
    outer.Clear();
    {
        HapticsCapture inner;
        LogCapture log;
        // The level is shared by the whole process, so the old one is kept and put back at the end
        // of this block.
        const LogLevel previous = Log::SetMinLevel(LogLevel::Debug);
        const HapticOptions options{
            .defaultToRegularVibrate = false, .alsoRumble = true, .allControllers = false};
        for (HapticTypes kind : kAllKinds) Haptics::Play(kind, options);
        // A value outside the named kinds must pass through as it is, logged by number. With the
        // ten listed kinds it makes eleven requests and eleven lines.
        Haptics::Play(static_cast<HapticTypes>(42));

        ASSERT_EQ(inner.requests().size(), 11u);
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(inner.requests()[i].type, kAllKinds[i]);
            EXPECT_EQ(inner.requests()[i].options, options);
        }
        EXPECT_EQ(static_cast<int>(inner.requests()[10].type), 42);
        ASSERT_EQ(log.lines().size(), 11u);
        EXPECT_EQ(log.lines()[0].text, "Haptics: selection");
        EXPECT_EQ(log.lines()[7].text, "Haptics: rigid impact");
        EXPECT_EQ(log.lines()[9].text, "Haptics: none");
        EXPECT_EQ(log.lines()[10].text, "Haptics: kind 42");
        for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Debug);
        Log::SetMinLevel(previous);
    }
    Haptics::Play(HapticTypes::Success);
    ASSERT_EQ(outer.requests().size(), 1u) << "the inner capture restores the outer one";
    EXPECT_EQ(outer.requests()[0].type, HapticTypes::Success);
}

TEST(Haptics, EachKindButNoneIsAShortPulseOfItsOwn) {
    // Holds the two strengths and the duration together: two kinds may share a strength or a
    // length, but not all three.
    std::set<std::tuple<uint16_t, uint16_t, uint32_t>> seen;
    for (HapticTypes kind : kAllKinds) {
        const RumblePulse p = RumblePattern(kind);
        if (kind == HapticTypes::None) {
            EXPECT_EQ(p, RumblePulse{});
            continue;
        }
        EXPECT_GT(p.durationMs, 0u) << Haptics::Name(kind);
        EXPECT_LE(p.durationMs, 300u) << Haptics::Name(kind);
        // The two 16-bit strengths are added as int, so even two full motors, 65535 + 65535 =
        // 131070, do not wrap to a small number.
        EXPECT_GT(p.lowFrequency + p.highFrequency, 0) << Haptics::Name(kind);
        EXPECT_TRUE(seen.insert({p.lowFrequency, p.highFrequency, p.durationMs}).second)
            << Haptics::Name(kind);
    }
    // An unknown kind gives the same empty pulse as None.
    EXPECT_EQ(RumblePattern(static_cast<HapticTypes>(-1)), RumblePulse{});
}

// The browser's vibration call takes on/off times; a pattern ends on a pulse, since a trailing pause
// would only delay the next request.
TEST(Haptics, EachKindButNoneVibratesInARhythmOfItsOwnAndTheBackendHandsItOn) {
    std::set<std::vector<int>> seen;
    std::vector<std::vector<int>> played;
    VibrationHaptics vibration([&](const std::vector<int>& p) { played.push_back(p); });
    for (HapticTypes kind : kAllKinds) {
        const std::vector<int> p = VibrationPattern(kind);
        // Called for None as well, before the loop skips it, so that a wrongly played None would
        // show up in the final count.
        vibration.Play(kind, {});
        if (kind == HapticTypes::None) {
            EXPECT_TRUE(p.empty());
            continue;
        }
        ASSERT_FALSE(p.empty()) << Haptics::Name(kind);
        // Pulses and pauses alternate, starting with a pulse: n pulses have n - 1 pauses between
        // them, which makes 2n - 1 entries. Two pulses give on, off, on, so three.
        EXPECT_EQ(p.size() % 2, 1u) << Haptics::Name(kind);
        int total = 0;
        // Pauses count towards the total too, so the 300 ms limit covers the whole rhythm and not
        // just the time the motor is on.
        for (int ms : p) {
            EXPECT_GT(ms, 0) << Haptics::Name(kind);
            total += ms;
        }
        EXPECT_LE(total, 300) << Haptics::Name(kind);
        EXPECT_TRUE(seen.insert(p).second) << Haptics::Name(kind);
    }
    EXPECT_TRUE(VibrationPattern(static_cast<HapticTypes>(42)).empty());
    vibration.Play(static_cast<HapticTypes>(42), {});
    // Eleven calls were made: ten listed kinds and the unknown 42. Taking away None and 42 leaves
    // nine.
    ASSERT_EQ(played.size(), 9u) << "none and unknown kinds vibrate nothing";
    EXPECT_EQ(played[0], VibrationPattern(HapticTypes::Selection));
    EXPECT_EQ(played[8], VibrationPattern(HapticTypes::SoftImpact));
}

// Virtual game controllers that record the motor strengths SDL hands them.
class SdlRumble : public ::testing::Test {
protected:
    struct Pad {
        int device = -1;
        std::vector<std::pair<uint16_t, uint16_t>> rumbles;
    };

    void SetUp() override {
        // After a skip here the test body does not run but TearDown does; open is still false
        // then, so the subsystem is not quit without having been started.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            GTEST_SKIP() << "no SDL game-controller support here: " << SDL_GetError();
        open = true;
        // Real controllers on the machine add to every count.
        baseline = haptics.Rumble(HapticTypes::HeavyImpact, {});
    }
    void TearDown() override {
        // Shutdown comes first, while the pads are still attached and alive, since closing a
        // controller can send a last stop to a pad's callback.
        haptics.Shutdown();
        // A device below zero was never attached or was already detached by the test, so it must
        // not be detached again.
        for (Pad& p : pads)
            if (p.device >= 0) Detach(p);
        if (open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Returns a reference into the deque, which stays valid when a test attaches further pads.
    Pad& Attach() {
        Pad& pad = pads.emplace_back();
        SDL_VirtualJoystickDesc desc;
        // Clears the whole struct, so the callbacks that are not set below are null.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.userdata = &pad;
        // SDL takes a plain function pointer, so the lambda captures nothing and finds its pad
        // through userdata. Returning 0 reports success.
        desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
            static_cast<Pad*>(userdata)->rumbles.emplace_back(low, high);
            return 0;
        };
        pad.device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(pad.device, 0) << SDL_GetError();
        return pad;
    }
    void Detach(Pad& pad) {
        SDL_JoystickDetachVirtual(pad.device);
        pad.device = -1;
    }
    // Motor values other than the stop that SDL sends when a pulse ends or a controller closes.
    static std::vector<std::pair<uint16_t, uint16_t>> Pulses(const Pad& pad) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (auto r : pad.rumbles)
            if (r != std::pair<uint16_t, uint16_t>{0, 0}) out.push_back(r);
        return out;
    }

    SdlRumbleHaptics haptics;
    std::deque<Pad> pads; // handed to SDL by address, so they must not move
    // Number of controllers that answered before any virtual pad was attached; expected counts are
    // given relative to it, or the test is skipped when it is not zero.
    int baseline = 0;
    bool open = false;
};

TEST_F(SdlRumble, EachKindRumblesAConnectedControllerWithItsPatternAndNoneRumblesNothing) {
    Pad& pad = Attach();
    std::vector<std::pair<uint16_t, uint16_t>> expected;
    for (HapticTypes kind : kAllKinds) {
        const bool plays = kind != HapticTypes::None;
        EXPECT_EQ(haptics.Rumble(kind, {}), baseline + (plays ? 1 : 0)) << Haptics::Name(kind);
        if (plays) expected.emplace_back(RumblePattern(kind).lowFrequency, RumblePattern(kind).highFrequency);
    }
    // Compares the whole list, so a missing, extra or reordered pulse fails, and so does anything
    // other than a stop sent for None.
    EXPECT_EQ(Pulses(pad), expected);
}

TEST_F(SdlRumble, OptionsChooseWhichControllersRumble) {
    if (baseline != 0) GTEST_SKIP() << "a real controller is connected";
    Pad& first = Attach();
    Pad& second = Attach();
    struct Case {
        HapticOptions options;
        HapticTypes kind;
        // Pulse counts are running totals, since the pads keep their records between cases. The
        // last case adds one to each pad: the first goes from 1 to 2, the second from 0 to 1.
        size_t firstPulses, secondPulses;
        int played;
    };
    const Case cases[] = {
        {{.alsoRumble = false}, HapticTypes::Success, 0, 0, 0},
        {{.allControllers = false}, HapticTypes::Warning, 1, 0, 1},
        {{}, HapticTypes::Failure, 2, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(haptics.Rumble(c.kind, c.options), c.played) << Haptics::Name(c.kind);
        EXPECT_EQ(Pulses(first).size(), c.firstPulses) << Haptics::Name(c.kind);
        EXPECT_EQ(Pulses(second).size(), c.secondPulses) << Haptics::Name(c.kind);
    }
}

TEST_F(SdlRumble, NoControllerPlaysNothingAndAnUnpluggedOneIsDropped) {
    if (baseline != 0) GTEST_SKIP() << "a real controller is connected";
    EXPECT_EQ(haptics.Rumble(HapticTypes::Success, {}), 0);
    Pad& pad = Attach();
    EXPECT_EQ(haptics.Rumble(HapticTypes::Success, {}), 1);
    // The next request must count 0 although this pad answered the one before, so the backend may
    // not go on counting it.
    Detach(pad);
    EXPECT_EQ(haptics.Rumble(HapticTypes::Warning, {}), 0);
    Attach();
    EXPECT_EQ(haptics.Rumble(HapticTypes::Failure, {}), 1) << "a controller plugged in later is found";
}

} // namespace
