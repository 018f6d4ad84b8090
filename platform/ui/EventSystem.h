#pragma once
// The UI event system: finds which graphic the pointer is over (canvases by sorting order, then
// draw order, honouring canvas groups that stop blocking raycasts), answers the pointer-over-UI
// test, and turns presses and releases of pointer 0 into button clicks and slider drags.
#include "platform/math/Vector.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace eng {

class Graphic;
class Canvas;

struct RaycastResult {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
};

class EventSystem : public Component {
public:
    // Before every other per-frame hook, so clicks land before game code reads the frame.
    static constexpr int kExecutionOrder = -10000;

    // The enabled event system, or null.
    static EventSystem* current();

    // Whether pointer pointerId (-1: the mouse; otherwise a finger id) is over a UI graphic that
    // takes pointer hits. Computed from the UI as it is now.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Every graphic under the screen point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    // The same into a kept buffer (its contents replaced); allocates nothing once it has room.
    static void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
    // Lays out every screen-space canvas for the current screen size.
    static void LayoutCanvases();

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    ~EventSystem() override;

    // The control the current press started on (a Button or a Slider), or null.
    Component* pressed() const { return pressed_.get(); }

private:
    static Component* ControlAt(const std::vector<RaycastResult>& hits);
    Ref<Component> pressed_;
    std::vector<RaycastResult> hits_;
};

} // namespace eng
