/*
 * Keeps the global fog and ambient values, which SceneLighting overwrites, and the list of enabled
 * lights.
 */
#include "platform/render/Lighting.h"

#include <algorithm>

namespace eng {

bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.5f, 0.5f, 0.5f, 1};
float RenderSettings::fogStartDistance = 0;
float RenderSettings::fogEndDistance = 300;
Color RenderSettings::ambientLight{0.2f, 0.2f, 0.2f, 1};

void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogStartDistance = 0;
    fogEndDistance = 300;
    ambientLight = {0.2f, 0.2f, 0.2f, 1};
}

std::vector<Light*> Light::lights_;

// The check keeps a light from being listed twice if it is enabled again.
void Light::OnEnable() {
    if (std::find(lights_.begin(), lights_.end(), this) == lights_.end()) lights_.push_back(this);
}
// Does nothing for an unlisted light, so the destructor can call it after an earlier disable. A
// light enabled again joins the back, behind the others.
void Light::OnDisable() { lights_.erase(std::remove(lights_.begin(), lights_.end(), this), lights_.end()); }
Light* Light::main() { return lights_.empty() ? nullptr : lights_.front(); }

void SceneLighting::Apply() const {
    RenderSettings::fog = fog;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::ambientLight = ambientLight;
}

} // namespace eng
