#pragma once
// Whether a pointer is over a UI element. The UI event system registers its hit test here, so that
// input readers can ask without depending on the UI module.
#include "platform/math/Vector.h"

#include <functional>

namespace eng {

class PointerOverUI {
public:
    using Handler = std::function<bool(int pointerId, Vector2 screenPoint)>;
    // The pointer id of a mouse-only pointer; touches are asked about with their finger id.
    static constexpr int kMousePointerId = -1;

    PointerOverUI() = delete;

    // Replaces the hit test; an empty handler removes it.
    static void SetHandler(Handler handler);
    // False while no hit test is registered.
    static bool Query(int pointerId, Vector2 screenPoint);
};

} // namespace eng
