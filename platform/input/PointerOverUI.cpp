/*
 * Keeps one hit test for the whole program in a function-local static, created on first use, so
 * registering during startup does not depend on initialisation order.
 */
#include "platform/input/PointerOverUI.h"

namespace eng {
namespace {
PointerOverUI::Handler& CurrentHandler() {
    static PointerOverUI::Handler handler;
    return handler;
}
} // namespace

void PointerOverUI::SetHandler(Handler handler) { CurrentHandler() = std::move(handler); }

bool PointerOverUI::Query(int pointerId, Vector2 screenPoint) {
    const Handler& handler = CurrentHandler();
    return handler ? handler(pointerId, screenPoint) : false;
}

} // namespace eng
