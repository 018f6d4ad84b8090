#include "platform/render/Camera.h"

namespace eng {

void RegisterRenderComponents(ComponentRegistry& registry) { registry.Register<Camera>("Camera"); }

} // namespace eng
