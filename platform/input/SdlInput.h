#pragma once
// Turns SDL's mouse, touch and keyboard events into the engine's input feed. Screen points are
// pixels of the drawable from the bottom-left corner; touch ids become small finger ids in the
// order the fingers went down, and the first finger drives pointer 0 (Input does that part).
#include "platform/input/Input.h"

#include <cstdint>
#include <map>

union SDL_Event;

namespace eng {

class SdlInputSource {
public:
    // The window's size in its own coordinates and in drawable pixels (they differ on HiDPI screens).
    void SetWindowSize(int windowW, int windowH, int pixelW, int pixelH);
    // Feeds one event; true when it was an input event.
    bool Handle(const SDL_Event& event, Input& input);
    static KeyCode MapKey(int sdlKeycode);

private:
    Vector2 FromWindow(float x, float y) const;
    Vector2 FromNormalized(float x, float y) const;
    int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
    std::map<int64_t, int> fingers_;
    int nextFinger_ = 0;
};

} // namespace eng
