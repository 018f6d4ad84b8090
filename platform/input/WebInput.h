#pragma once
// Turns the browser's touch and mouse events (from the web driver's html5 callbacks) into the engine's
// input feed, the same feed the desktop window gives. The browser gives positions in CSS pixels from
// the canvas's top-left corner; screen points are canvas pixels from the bottom-left corner, so a
// position is scaled by the canvas's pixel ratio and flipped. Touch identifiers become small finger
// ids in the order the fingers went down; the first finger drives pointer 0 (Input does that part).
#include "platform/input/Input.h"

#include <map>

namespace eng {

class WebInputSource {
public:
    enum class TouchKind { Start, Move, End, Cancel };

    // The canvas's size on the page (CSS pixels) and of its drawing buffer (pixels).
    void SetCanvasSize(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight);
    // One changed touch of a touch event. A move or end of a touch that never started is ignored.
    void Touch(TouchKind kind, long identifier, double cssX, double cssY, Input& input);
    // A DOM mouse button (0 main, 1 middle, 2 secondary) went down or up.
    void MouseButton(int domButton, bool pressed, double cssX, double cssY, Input& input);
    void MouseMove(double cssX, double cssY, Input& input);
    // The page stops seeing the pointer (the tab was hidden, the context lost): every finger is
    // cancelled and held mouse buttons are released, so nothing stays pressed while no event can come.
    void CancelAll(Input& input);

    int fingersDown() const { return static_cast<int>(fingers_.size()); }
    Vector2 ToScreen(double cssX, double cssY) const;

private:
    struct Finger {
        int id;
        Vector2 last;
    };
    double cssW_ = 1, cssH_ = 1;
    int pixelW_ = 1, pixelH_ = 1;
    std::map<long, Finger> fingers_;
    int nextFinger_ = 0;
    bool held_[Input::kMouseButtons] = {};
    Vector2 mouse_;
};

} // namespace eng
