/*
 * Translates SDL events one at a time into calls on Input, converting positions to drawable pixels
 * on the way. Mouse positions arrive in window coordinates and touch positions as fractions of the
 * window, so both depend on the sizes last given to SetWindowSize, which has to follow the window
 * when it is resized. A finger holds its small id in a map from touch down to touch up.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>

namespace eng {

// Sizes below 1 become 1, so FromWindow cannot divide by zero and no scale is negative.
void SdlInputSource::SetWindowSize(int windowW, int windowH, int pixelW, int pixelH) {
    windowW_ = windowW < 1 ? 1 : windowW;
    windowH_ = windowH < 1 ? 1 : windowH;
    pixelW_ = pixelW < 1 ? 1 : pixelW;
    pixelH_ = pixelH < 1 ? 1 : pixelH;
}

// With a window of 800x600 and a drawable of 1600x1200, the window point (100, 50) becomes (200,
// 1200 - 100) = (200, 1100).
Vector2 SdlInputSource::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(pixelW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(pixelH_) / static_cast<float>(windowH_);
    // SDL counts rows from the top; screen points from the bottom.
    return {x * sx, static_cast<float>(pixelH_) - y * sy};
}

// The flip happens before scaling: (0.25, 0.25) on a 1600x1200 drawable gives (400, 900).
Vector2 SdlInputSource::FromNormalized(float x, float y) const {
    return {x * static_cast<float>(pixelW_), (1.0f - y) * static_cast<float>(pixelH_)};
}

bool SdlInputSource::Handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true; // the touch events carry it
        input.MouseMove(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;
        int button = -1;
        if (e.button.button == SDL_BUTTON_LEFT) button = 0;
        if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
        if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
        // Other buttons, such as the side buttons, leave -1 and are swallowed: the event counts as
        // handled but Input is not told.
        if (button >= 0)
            input.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                              FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        input.SetTouchSupported(true);
        const int64_t key = static_cast<int64_t>(e.tfinger.fingerId);
        auto it = fingers_.find(key);
        if (e.type == SDL_FINGERDOWN || it == fingers_.end()) {
            if (e.type != SDL_FINGERDOWN && it == fingers_.end()) return true; // a finger we never saw go down
            // Numbering restarts once no finger is down, so the first finger of a new gesture gets
            // id 0 again. While one stays down ids keep growing: if 0 lifts and 1 remains, the
            // next finger is 2.
            if (fingers_.empty()) nextFinger_ = 0;
            it = fingers_.insert_or_assign(key, nextFinger_++).first;
        }
        const Vector2 pos = FromNormalized(e.tfinger.x, e.tfinger.y);
        const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        input.TouchEvent(it->second, phase, pos);
        // The entry goes last, since the call above still reads the id from it.
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Key repeats are dropped, so holding a key gives Input one press.
        if (e.key.repeat) return true;
        const KeyCode k = MapKey(e.key.keysym.sym);
        if (k != KeyCode::None) input.Key(k, e.type == SDL_KEYDOWN);
        return true;
    }
    default:
        return false;
    }
}

// The three ranges rely on KeyCode listing its letters, digits and F-keys consecutively, as SDL
// does: SDLK_c is 2 past SDLK_a and gives A + 2.
KeyCode SdlInputSource::MapKey(int sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

} // namespace eng
