/*
 * Turns input events that arrive between frames into state that stays fixed for a whole frame. The
 * feeding methods report an event through onEvent, then record it as a pending flag or finger
 * change; BeginFrame publishes those as down, up and touch lists and clears them. Events for a
 * frame must therefore be fed before its BeginFrame. ScriptedInput queues events by frame number
 * and pushes them through the same feeding methods, so scripted runs follow the same path as real
 * ones.
 */
#include "platform/input/Input.h"

#include <stdexcept>

namespace eng {
namespace {
// Not owned: whoever sets the input keeps it alive while it is current. Until one is set, Current
// throws.
Input* g_input = nullptr;
int g_width = 1080, g_height = 1920;
} // namespace

Input& Input::Current() {
    if (!g_input) throw std::logic_error("no input is set");
    return *g_input;
}
void Input::SetCurrent(Input* input) { g_input = input; }

// A button outside 0 to 2 reads as not pressed here and in the two queries below, so callers need
// no range check.
bool Input::GetMouseButton(int b) const { return b >= 0 && b < kMouseButtons && mouse_[static_cast<size_t>(b)].held; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && mouse_[static_cast<size_t>(b)].down; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && mouse_[static_cast<size_t>(b)].up; }

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) throw std::out_of_range("touch index out of range");
    return touches_[static_cast<size_t>(index)];
}

bool Input::anyKeyDown() const {
    for (const auto& k : keys_)
        if (k.down) return true;
    for (const auto& m : mouse_)
        if (m.down) return true;
    return false;
}

void Input::MouseMove(Vector2 pos) {
    Tap(InputEvent::Kind::MouseMove, 0, 0, pos);
    mousePosition_ = pos;
}

void Input::MouseButton(int button, bool pressed, Vector2 pos) {
    if (button < 0 || button >= kMouseButtons) return;
    // Reported only after the range check, so a listener never hears of a button that was ignored.
    Tap(InputEvent::Kind::MouseButton, button, pressed ? 1 : 0, pos);
    SetMouseButton(button, pressed, pos);
}

// Changes the state without calling Tap, so TouchEvent can drive button 0 without a second
// reported event. Press and release have separate flags: a click that starts and ends between two
// frames leaves held false, yet the next frame shows both down and up.
void Input::SetMouseButton(int button, bool pressed, Vector2 pos) {
    mousePosition_ = pos;
    auto& b = mouse_[static_cast<size_t>(button)];
    (pressed ? b.pressEvent : b.releaseEvent) = true;
    b.held = pressed;
}

void Input::TouchEvent(int fingerId, TouchPhase phase, Vector2 pos) {
    Tap(InputEvent::Kind::Touch, fingerId, static_cast<int>(phase), pos);
    // Must be worked out before fingers_[fingerId] inserts the id. The map is sorted, so begin()
    // is the lowest tracked id: with fingers 2 and 5 down, events of 2 move the pointer and those
    // of 5 do not.
    const bool first = fingers_.empty() || fingers_.begin()->first == fingerId;
    auto& f = fingers_[fingerId];
    if (phase == TouchPhase::Began) {
        // Both positions start at the touch point, so no jump from an earlier touch shows up as a
        // delta.
        f = Finger{pos, pos, TouchPhase::Began, false, true};
    } else {
        f.position = pos;
        f.eventThisFrame = true;
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            f.ended = true;
            f.phase = phase;
        } else if (f.phase != TouchPhase::Began) {
            // A finger that lands and moves before the next frame keeps Began, so the game still
            // sees the touch start.
            f.phase = TouchPhase::Moved;
        }
    }
    // The first finger is the mouse too.
    if (first) {
        if (phase == TouchPhase::Began)
            SetMouseButton(0, true, pos);
        else if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
            SetMouseButton(0, false, pos);
        else
            mousePosition_ = pos;
    }
}

void Input::Key(KeyCode key, bool pressed) {
    // None and Count are markers rather than keys, and Count would index past the end of keys_.
    if (key <= KeyCode::None || key >= KeyCode::Count) return;
    Tap(InputEvent::Kind::Key, static_cast<int>(key), pressed ? 1 : 0, {});
    auto& k = keys_[Index(key)];
    (pressed ? k.pressEvent : k.releaseEvent) = true;
    k.held = pressed;
}

// Goes through the public feeding methods, so played-back events get the same checks and reach
// onEvent too. Touch phases and key codes are checked before the cast, and values out of range are
// dropped.
void Input::Feed(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::MouseMove: MouseMove(e.pos); break;
    case InputEvent::Kind::MouseButton: MouseButton(e.code, e.state != 0, e.pos); break;
    case InputEvent::Kind::Touch:
        if (e.state >= static_cast<int>(TouchPhase::Began) && e.state <= static_cast<int>(TouchPhase::Canceled))
            TouchEvent(e.code, static_cast<TouchPhase>(e.state), e.pos);
        break;
    case InputEvent::Kind::Key:
        if (e.code > 0 && e.code < static_cast<int>(KeyCode::Count)) Key(static_cast<KeyCode>(e.code), e.state != 0);
        break;
    }
}

// Clearing the pending flags makes down and up last one frame, while held stays until the opposite
// event.
void Input::Settle(Button& b) {
    b.down = b.pressEvent;
    b.up = b.releaseEvent;
    b.pressEvent = b.releaseEvent = false;
}

void Input::BeginFrame() {
    for (auto& m : mouse_) Settle(m);
    for (auto& k : keys_) Settle(k);
    touches_.clear();
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        if (!f.eventThisFrame && f.phase == TouchPhase::Moved) f.phase = TouchPhase::Stationary;
        // An ended finger is listed for one frame, the one that follows its event, and is removed
        // at the next BeginFrame.
        if (!f.eventThisFrame && (f.phase == TouchPhase::Ended || f.phase == TouchPhase::Canceled)) {
            it = fingers_.erase(it);
            continue;
        }
        // The delta covers all movement since the last frame: moves from x 100 to 110 and then 130
        // give 30.
        touches_.push_back({it->first, f.position, f.position - f.lastPosition, f.phase});
        f.lastPosition = f.position;
        f.eventThisFrame = false;
        // Changed after the touch is listed, so Began shows for one frame and a finger that then
        // rests reads Stationary.
        if (f.phase == TouchPhase::Began) f.phase = TouchPhase::Stationary;
        ++it;
    }
}

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
    // Kept at 1 or more, so dividing by the screen size is never a division by zero.
    g_width = width > 0 ? width : 1;
    g_height = height > 0 ? height : 1;
}

ScriptedInput& ScriptedInput::Press(int64_t frame, Vector2 pos) {
    events_.push_back({frame, Kind::Press, pos});
    return *this;
}
ScriptedInput& ScriptedInput::Move(int64_t frame, Vector2 pos) {
    events_.push_back({frame, Kind::Move, pos});
    return *this;
}
ScriptedInput& ScriptedInput::Release(int64_t frame, Vector2 pos) {
    events_.push_back({frame, Kind::Release, pos});
    return *this;
}
ScriptedInput& ScriptedInput::Drag(int64_t fromFrame, int64_t toFrame, Vector2 from, Vector2 to) {
    Press(fromFrame, from);
    const int64_t steps = toFrame - fromFrame;
    // The end frames belong to the press and the release, so moves fill only those between.
    // Dragging from x 0 to 100 over frames 10 to 14 moves to 25, 50 and 75 on frames 11, 12 and
    // 13, then releases at 100 on 14.
    for (int64_t f = fromFrame + 1; f < toFrame; ++f) {
        float t = static_cast<float>(f - fromFrame) / static_cast<float>(steps);
        Move(f, Vector2::LerpUnclamped(from, to, t));
    }
    if (toFrame > fromFrame) Release(toFrame, to);
    return *this;
}
ScriptedInput& ScriptedInput::KeyPress(int64_t frame, KeyCode key) {
    events_.push_back({frame, Kind::KeyDown, {}, key});
    return *this;
}
ScriptedInput& ScriptedInput::KeyRelease(int64_t frame, KeyCode key) {
    events_.push_back({frame, Kind::KeyUp, {}, key});
    return *this;
}

// Scans the whole list without consuming it, so events may be queued in any frame order and those
// sharing a frame are fed in the order they were added.
void ScriptedInput::Feed(Input& input, int64_t frame) const {
    for (const auto& e : events_) {
        if (e.frame != frame) continue;
        switch (e.kind) {
        case Kind::Press:
            touch_ ? input.TouchEvent(0, TouchPhase::Began, e.pos) : input.MouseButton(0, true, e.pos);
            break;
        case Kind::Move:
            touch_ ? input.TouchEvent(0, TouchPhase::Moved, e.pos) : input.MouseMove(e.pos);
            break;
        case Kind::Release:
            touch_ ? input.TouchEvent(0, TouchPhase::Ended, e.pos) : input.MouseButton(0, false, e.pos);
            break;
        case Kind::KeyDown: input.Key(e.key, true); break;
        case Kind::KeyUp: input.Key(e.key, false); break;
        }
    }
}

} // namespace eng
