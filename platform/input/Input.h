#pragma once
// Pointer, touch and keyboard state for the current frame. Sources (the window, scripted runs) feed
// events between frames; BeginFrame turns them into this frame's held/down/up state. The first touch
// drives pointer 0, the same pointer as the left mouse button, as on a phone.
// Screen points are pixels from the bottom-left corner.
#include "platform/math/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace eng {

enum class KeyCode {
    None = 0, Space, Return, Escape, Backspace, Tab, Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One event as a source fed it, for recording and playing back a run.
struct InputEvent {
    enum class Kind { MouseMove, MouseButton, Touch, Key };
    Kind kind = Kind::MouseMove;
    // The button, finger id or key code.
    int code = 0;
    // MouseButton, Key: pressed (1) or released (0); Touch: the TouchPhase.
    int state = 0;
    Vector2 pos;
};

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static constexpr int kMouseButtons = 3;

    // The input of the running engine.
    static Input& Current();
    static void SetCurrent(Input* input);

    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 mousePosition() const { return mousePosition_; }
    bool mousePresent() const { return mousePresent_; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int index) const;
    bool touchSupported() const { return touchSupported_; }

    bool GetKey(KeyCode key) const { return keys_[Index(key)].held; }
    bool GetKeyDown(KeyCode key) const { return keys_[Index(key)].down; }
    bool GetKeyUp(KeyCode key) const { return keys_[Index(key)].up; }
    bool anyKeyDown() const;

    // Event feed, between frames.
    void MouseMove(Vector2 pos);
    void MouseButton(int button, bool pressed, Vector2 pos);
    void TouchEvent(int fingerId, TouchPhase phase, Vector2 pos);
    void Key(KeyCode key, bool pressed);
    void SetTouchSupported(bool v) { touchSupported_ = v; }
    // Feeds a recorded event as its source did.
    void Feed(const InputEvent& e);
    // When set, hears every event fed above (a touch's pointer-0 side effect is not a second event).
    std::function<void(const InputEvent&)> onEvent;

    // Applies the events fed since the last frame.
    void BeginFrame();

private:
    struct Button {
        bool held = false, down = false, up = false;
        bool pressEvent = false, releaseEvent = false;
    };
    static size_t Index(KeyCode k) { return static_cast<size_t>(k); }
    void Tap(InputEvent::Kind kind, int code, int state, Vector2 pos) {
        if (onEvent) onEvent(InputEvent{kind, code, state, pos});
    }
    void SetMouseButton(int button, bool pressed, Vector2 pos);
    static void Settle(Button& b);
    std::array<Button, kMouseButtons> mouse_{};
    std::array<Button, static_cast<size_t>(KeyCode::Count)> keys_{};
    Vector2 mousePosition_;
    bool mousePresent_ = true;
    bool touchSupported_ = false;
    struct Finger {
        Vector2 position, lastPosition;
        TouchPhase phase = TouchPhase::Began;
        bool ended = false;
        bool eventThisFrame = false;
    };
    std::map<int, Finger> fingers_;
    std::vector<Touch> touches_;
};

// The size of the screen (or window) in pixels.
class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

// Scripted pointer and key input for headless runs, by frame number (the engine's frame count).
class ScriptedInput {
public:
    ScriptedInput& Press(int64_t frame, Vector2 pos);
    ScriptedInput& Move(int64_t frame, Vector2 pos);
    ScriptedInput& Release(int64_t frame, Vector2 pos);
    // Press at `from` on fromFrame, move linearly each frame, release at `to` on toFrame.
    ScriptedInput& Drag(int64_t fromFrame, int64_t toFrame, Vector2 from, Vector2 to);
    ScriptedInput& KeyPress(int64_t frame, KeyCode key);
    ScriptedInput& KeyRelease(int64_t frame, KeyCode key);
    // As touches instead of the mouse (pointer 0 is driven either way).
    ScriptedInput& UseTouch(bool v) {
        touch_ = v;
        return *this;
    }
    // Feeds the events due on `frame`.
    void Feed(Input& input, int64_t frame) const;
    bool empty() const { return events_.empty(); }

private:
    enum class Kind { Press, Move, Release, KeyDown, KeyUp };
    struct Event {
        int64_t frame;
        Kind kind;
        Vector2 pos;
        KeyCode key = KeyCode::None;
    };
    std::vector<Event> events_;
    bool touch_ = false;
};

} // namespace eng
