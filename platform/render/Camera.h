#pragma once
// A camera's viewing settings. Data only: the renderer reads them, the camera's transform places it.
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace eng {

class Camera : public Component {
public:
    // Vertical field of view, degrees.
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // What the frame is cleared to before the camera draws.
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

    void Fields(FieldVisitor& f) override {
        f("fieldOfView", fieldOfView);
        f("nearClipPlane", nearClipPlane);
        f("farClipPlane", farClipPlane);
        f("backgroundColor", backgroundColor);
    }
};

// Registers the render module's component types (idempotent).
void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace eng
