// SDL events into the engine's input, without a video system: the events are built by hand.
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace eng;

// Events go through source into input, and the tests read them back after the next BeginFrame. The
// window has twice as many pixels as points, so mouse coordinates double on the way in.
struct Fixture : ::testing::Test {
    Input input;
    SdlInputSource source;
    // A window of 270 x 480 points drawn at 540 x 960 pixels.
    void SetUp() override { source.SetWindowSize(270, 480, 540, 960); }
    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the fields have to be written through the member that belongs
        // to the event type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        EXPECT_TRUE(source.Handle(e, input));
    }
    // Finger positions are fractions of the window, 0 to 1 from the top-left, where the mouse
    // helper takes points.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        EXPECT_TRUE(source.Handle(e, input));
    }
};

TEST_F(Fixture, MousePointsBecomeDrawablePixelsFromTheBottomLeft) {
    Mouse(SDL_MOUSEMOTION, 10, 20);
    input.BeginFrame();
    // (10, 20) in points is (20, 40) in pixels; y is then counted from the bottom, 960 - 40 = 920.
    EXPECT_EQ(input.mousePosition(), Vector2(20, 920));
    Mouse(SDL_MOUSEBUTTONDOWN, 135, 240);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), Vector2(270, 480));
    // Two events before one BeginFrame: the release of button 0 and the press of button 1 must
    // both show in the same frame.
    Mouse(SDL_MOUSEBUTTONUP, 135, 240);
    Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(input.GetMouseButtonDown(1));
}

TEST_F(Fixture, TheFirstFingerDrivesPointerZeroAndMouseEchoesOfTouchesAreDropped) {
    Finger(SDL_FINGERDOWN, 777, 0.25f, 0.25f);
    // SDL also reports the touch as a mouse press; the touch already counts.
    Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERDOWN, 888, 0.75f, 0.75f);
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_TRUE(input.touchSupported());
    EXPECT_EQ(input.GetTouch(0).fingerId, 0) << "SDL's large ids become 0, 1, ... in order";
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // 0.25 * 540 = 135 and 960 - 0.25 * 960 = 720. The echo would have given (10, 950), the second
    // finger (405, 240).
    EXPECT_EQ(input.mousePosition(), Vector2(135, 720)) << "the first finger, not the echo or the second";
    // The second finger moves first, yet the pointer must follow finger 777 to the centre.
    Finger(SDL_FINGERMOTION, 888, 0.9f, 0.9f);
    Finger(SDL_FINGERMOTION, 777, 0.5f, 0.5f);
    input.BeginFrame();
    EXPECT_EQ(input.mousePosition(), Vector2(270, 480));
    Finger(SDL_FINGERUP, 777, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 888, 0.9f, 0.9f);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // Finger 999 has had no SDL_FINGERDOWN, so its motion must not create a touch.
    Finger(SDL_FINGERMOTION, 999, 0.1f, 0.1f);
    input.BeginFrame();
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 0) << "a finger never seen going down is ignored";
    Finger(SDL_FINGERDOWN, 123, 0.5f, 0.5f);
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).fingerId, 0) << "numbering starts again once every finger is up";
}

TEST_F(Fixture, KeysMapAndRepeatsAreIgnored) {
    struct Case {
        SDL_Keycode sym;
        KeyCode key;
    };
    const Case cases[] = {{SDLK_a, KeyCode::A},           {SDLK_z, KeyCode::Z},         {SDLK_0, KeyCode::Alpha0},
                          {SDLK_9, KeyCode::Alpha9},      {SDLK_F12, KeyCode::F12},     {SDLK_SPACE, KeyCode::Space},
                          {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_LEFT, KeyCode::Left},   {SDLK_RSHIFT, KeyCode::RightShift},
                          {SDLK_PRINTSCREEN, KeyCode::None}};
    // Print Screen stands for the keys without a mapping, which come out as KeyCode::None.
    for (const Case& c : cases) EXPECT_EQ(SdlInputSource::MapKey(c.sym), c.key) << SDL_GetKeyName(c.sym);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    source.Handle(e, input);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    // The same key-down is sent again, now marked as a repeat. No key-up came between, so GetKey
    // stays true while GetKeyDown does not fire again.
    e.key.repeat = 1;
    source.Handle(e, input);
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space)) << "a held key's repeats are not new presses";
    EXPECT_TRUE(input.GetKey(KeyCode::Space));
}

} // namespace
