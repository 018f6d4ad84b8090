/*
 * Maps browser pointer events to canvas pixels and passes them to Input, remembering what is
 * currently pressed. That memory, the finger map with last positions and the held button flags,
 * lets CancelAll and a repeated touch start close what is still open. SetCanvasSize has to be
 * current before positions are converted.
 */
#include "platform/input/WebInput.h"

namespace eng {

void WebInputSource::SetCanvasSize(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight) {
    // The test is written so that zero, negative and NaN sizes all become 1, which keeps ToScreen
    // from dividing by zero.
    cssW_ = cssWidth > 0 ? cssWidth : 1;
    cssH_ = cssHeight > 0 ? cssHeight : 1;
    pixelW_ = pixelWidth < 1 ? 1 : pixelWidth;
    pixelH_ = pixelHeight < 1 ? 1 : pixelHeight;
}

// With a 400x300 CSS canvas and an 800x600 buffer, (100, 50) becomes (200, 600 - 100) = (200,
// 500).
Vector2 WebInputSource::ToScreen(double cssX, double cssY) const {
    const double x = cssX * pixelW_ / cssW_;
    const double y = static_cast<double>(pixelH_) - cssY * pixelH_ / cssH_;
    return {static_cast<float>(x), static_cast<float>(y)};
}

void WebInputSource::Touch(TouchKind kind, long identifier, double cssX, double cssY, Input& input) {
    input.SetTouchSupported(true);
    const Vector2 pos = ToScreen(cssX, cssY);
    auto it = fingers_.find(identifier);
    if (kind == TouchKind::Start) {
        // A start for a finger already down means its end was lost: end it before it starts again.
        if (it != fingers_.end()) {
            input.TouchEvent(it->second.id, TouchPhase::Canceled, it->second.last);
            fingers_.erase(it);
        }
        // Ids restart at 0 when no finger is left, so a new gesture's first finger is 0.
        if (fingers_.empty()) nextFinger_ = 0;
        const int id = nextFinger_++;
        fingers_.emplace(identifier, Finger{id, pos});
        input.TouchEvent(id, TouchPhase::Began, pos);
        return;
    }
    if (it == fingers_.end()) return;
    const int id = it->second.id;
    // Kept for a later cancel, which comes without a position of its own.
    it->second.last = pos;
    switch (kind) {
    case TouchKind::Move:
        input.TouchEvent(id, TouchPhase::Moved, pos);
        return;
    case TouchKind::End:
    case TouchKind::Cancel:
        input.TouchEvent(id, kind == TouchKind::End ? TouchPhase::Ended : TouchPhase::Canceled, pos);
        fingers_.erase(it);
        return;
    case TouchKind::Start:
        return;
    }
}

void WebInputSource::MouseButton(int domButton, bool pressed, double cssX, double cssY, Input& input) {
    // The engine counts left, right, middle; the DOM main, middle, secondary.
    static constexpr int kEngineButton[3] = {0, 2, 1};
    // Guards the table below; higher DOM buttons such as back and forward are ignored.
    if (domButton < 0 || domButton > 2) return;
    const int button = kEngineButton[domButton];
    mouse_ = ToScreen(cssX, cssY);
    // A release whose press happened outside the canvas is not ours.
    if (!pressed && !held_[button]) return;
    held_[button] = pressed;
    input.MouseButton(button, pressed, mouse_);
}

void WebInputSource::MouseMove(double cssX, double cssY, Input& input) {
    mouse_ = ToScreen(cssX, cssY);
    input.MouseMove(mouse_);
}

void WebInputSource::CancelAll(Input& input) {
    // Input hears of the fingers first and the map is cleared afterwards, so the loop does not run
    // over erased entries.
    for (const auto& [identifier, finger] : fingers_)
        input.TouchEvent(finger.id, TouchPhase::Canceled, finger.last);
    fingers_.clear();
    for (int b = 0; b < Input::kMouseButtons; ++b) {
        if (!held_[b]) continue;
        held_[b] = false;
        input.MouseButton(b, false, mouse_);
    }
}

} // namespace eng
