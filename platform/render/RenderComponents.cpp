/*
 * Ties each render component's class to the text name the registry knows it by. The names are
 * literals, so renaming a class leaves its registered name unchanged, and a new component needs
 * its own line here to be registered with the others.
 */
#include "platform/render/Camera.h"
#include "platform/render/Effects.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Spinner.h"

namespace eng {

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Register<Camera>("Camera");
    registry.Register<MeshFilter>("MeshFilter");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.Register<TrailRenderer>("TrailRenderer");
    registry.Register<LineRenderer>("LineRenderer");
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<Light>("Light");
    registry.Register<SceneLighting>("SceneLighting");
    registry.Register<Spinner>("Spinner");
    registry.Register<TextureScroller>("TextureScroller");
}

} // namespace eng
