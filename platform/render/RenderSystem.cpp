/*
 * Runs one render pass over the enabled renderers. RenderFrame simulates first, so that visibility
 * is judged on trails and particles already advanced, then updates visibility, and draws cameras
 * and overlays only if the backend wants pixels. Visibility and drawing both ask SeenBy, so they
 * apply the same layer and frustum test. The scratch vectors are refilled per frame, camera or
 * draw, so nothing in them may be relied on later.
 */
#include "platform/render/RenderSystem.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <chrono>

namespace eng {
namespace {
RenderSystem* g_current = nullptr;

// The layer bit is tested first because it is cheap and spares the bounds call. A renderer on
// layer 3 gives bit value 8, so a mask of 9 (layers 0 and 3) lets it through to the frustum test.
// Layers must lie in 0 to 31 for the shift to be defined.
bool SeenBy(const Camera& cam, const Renderer& r, const Frustum& f) {
    if (!(static_cast<unsigned>(cam.cullingMask) & (1u << static_cast<unsigned>(r.gameObject().layer())))) return false;
    return f.Intersects(r.bounds());
}
} // namespace

// The initialiser list saves the current system before the body replaces it, so that the
// destructor can put it back. A null backend becomes a NullBackend, so backend_ can be used
// without a null check.
RenderSystem::RenderSystem(IEngineHost& host, std::unique_ptr<RenderBackend> backend)
    : host_(host), backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()),
      alive_(std::make_shared<RenderSystem*>(this)), previous_(g_current) {
    g_current = this;
    // The destructor does not take the hook back out of the host, so the lambda holds only a weak
    // handle: once this system is gone the lock fails and the hook does nothing.
    std::weak_ptr<RenderSystem*> weak = alive_;
    host_.AddRenderHook([weak] {
        if (auto p = weak.lock(); p && *p) (*p)->RenderFrame();
    });
}

RenderSystem::~RenderSystem() {
    *alive_ = nullptr;
    if (g_current == this) g_current = previous_;
}

RenderSystem* RenderSystem::Current() { return g_current; }

void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullBackend>();
}

void RenderSystem::SetOverlay(const std::string& name, Overlay overlay) {
    for (auto& [n, o] : overlays_)
        if (n == name) {
            // Replacing in place keeps the overlay's position in the drawing order; only a new
            // name goes to the end.
            o = std::move(overlay);
            return;
        }
    overlays_.emplace_back(name, std::move(overlay));
}

bool RenderSystem::HasOverlay(const std::string& name) const {
    for (const auto& [n, o] : overlays_)
        if (n == name) return true;
    return false;
}

CameraSetup RenderSystem::SetupFor(const Camera& camera) {
    CameraSetup s;
    s.view = camera.worldToCameraMatrix();
    s.projection = camera.projectionMatrix();
    s.position = camera.transform().position();
    s.forward = camera.transform().forward();
    s.clearColor = camera.backgroundColor;
    s.clear = camera.clearFlags == CameraClearFlags::SolidColor;
    if (Light* light = Light::main()) {
        s.lightDirection = light->transform().forward();
        s.lightColor = light->color * light->intensity;
        s.lightColor.a = 1;
    } else {
        // Without a main light the directional colour is black, which leaves lit surfaces with
        // ambient light alone.
        s.lightColor = Color::black();
    }
    s.ambient = RenderSettings::ambientLight;
    s.fog = RenderSettings::fog;
    s.fogColor = RenderSettings::fogColor;
    s.fogStart = RenderSettings::fogStartDistance;
    s.fogEnd = RenderSettings::fogEndDistance;
    return s;
}

void RenderSystem::Simulate(float dt) {
    // Simulation may not change the renderer list; a snapshot keeps the walk safe regardless.
    simulateScratch_.assign(Renderer::All().begin(), Renderer::All().end());
    for (Renderer* r : simulateScratch_) r->FrameUpdate(dt);
}

void RenderSystem::UpdateVisibility(const std::vector<Camera*>& cameras) {
    frusta_.clear();
    for (const Camera* c : cameras) frusta_.push_back(c->frustum());
    // Decide first, then call the hooks: a hook may enable, disable or destroy renderers.
    changed_.clear();
    for (Renderer* r : Renderer::All()) {
        bool seen = false;
        // One camera is enough, so the search stops at the first that sees the renderer. With no
        // cameras, seen stays false and renderers that were visible become hidden.
        for (size_t i = 0; i < cameras.size() && !seen; ++i) seen = SeenBy(*cameras[i], *r, frusta_[i]);
        if (seen != r->isVisible()) changed_.emplace_back(r);
    }
    for (auto& ref : changed_)
        if (Renderer* r = ref.get()) r->SetVisible(!r->isVisible());
    changed_.clear();
}

void RenderSystem::RenderFrame() {
    const auto t0 = std::chrono::steady_clock::now();
    Simulate(host_.world().time().deltaTime);
    Camera::AllCameras(cameras_);
    const std::vector<Camera*>& cameras = cameras_;
    UpdateVisibility(cameras);
    if (backend_->drawsPixels()) {
        backend_->BeginFrame(Screen::width(), Screen::height());
        for (const Camera* cam : cameras) DrawCamera(*cam);
        for (auto& [name, overlay] : overlays_) overlay(*backend_);
        backend_->EndFrame();
    }
    lastSubmitMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void RenderSystem::DrawCamera(const Camera& camera) {
    const CameraSetup setup = SetupFor(camera);
    backend_->BeginCamera(setup);
    const Frustum frustum = camera.frustum();
    opaque_.clear();
    transparent_.clear();
    std::vector<const DynamicRenderer*> dynamics;
    for (Renderer* r : Renderer::All()) {
        if (!SeenBy(camera, *r, frustum)) continue;
        if (auto* d = dynamic_cast<const DynamicRenderer*>(r)) {
            dynamics.push_back(d);
            continue;
        }
        const Mesh* mesh = nullptr;
        if (auto* mr = dynamic_cast<const MeshRenderer*>(r))
            mesh = mr->drawMesh();
        else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r))
            mesh = sr->DrawMesh();
        if (!mesh || mesh->vertexCount() == 0) continue;
        const Matrix4x4& model = r->transform().localToWorldMatrix();
        // A mesh that reports no submeshes still gets one draw, as submesh 0.
        const int subs = std::max(mesh->subMeshCount(), 1);
        for (int s = 0; s < subs; ++s) {
            const Material* mat = r->MaterialForDraw(s);
            Item it{0, 0, mesh, mat, s, r->receiveFog, model};
            if (mat->transparent()) {
                // The squared distance to the object's origin orders items just as the true
                // distance would, without a square root.
                it.distance = (model.GetPosition() - setup.position).sqrMagnitude();
                // Adding 2^31 moves the signed order into non-negative numbers, so the unsigned
                // keys sort as the orders do: -1 becomes 2147483647 and 0 becomes 2147483648.
                it.key = static_cast<uint64_t>(static_cast<int64_t>(r->sortingOrder) + (int64_t{1} << 31));
                transparent_.push_back(it);
            } else {
                opaque_.push_back(it);
            }
        }
    }
    // Opaque: grouped by material, then mesh, so each group is one instanced draw.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.material->id() != b.material->id()) return a.material->id() < b.material->id();
        if (a.mesh->id() != b.mesh->id()) return a.mesh->id() < b.mesh->id();
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        return a.fog < b.fog;
    });
    // Each pass takes the run of matching neighbours from i up to j, so three objects with the
    // same mesh, submesh, material and fog flag become one call with three matrices. models_ is
    // refilled for the next run, so a backend must not keep the pointer after the call.
    for (size_t i = 0; i < opaque_.size();) {
        size_t j = i;
        models_.clear();
        while (j < opaque_.size() && opaque_[j].material == opaque_[i].material && opaque_[j].mesh == opaque_[i].mesh &&
               opaque_[j].submesh == opaque_[i].submesh && opaque_[j].fog == opaque_[i].fog)
            models_.push_back(opaque_[j++].model);
        backend_->DrawMeshInstances(*opaque_[i].mesh, opaque_[i].submesh, *opaque_[i].material, models_.data(),
                                    models_.size(), opaque_[i].fog);
        i = j;
    }
    // Transparent meshes back to front within their sorting order, then the camera-facing effects.
    std::stable_sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.distance > b.distance;
    });
    for (const Item& it : transparent_)
        backend_->DrawMeshInstances(*it.mesh, it.submesh, *it.material, &it.model, 1, it.fog);
    // Sorting orders are compared only among the effects here. They all follow the transparent
    // meshes, so an effect with order -1 is still drawn after a mesh with order 5.
    std::stable_sort(dynamics.begin(), dynamics.end(), [&](const DynamicRenderer* a, const DynamicRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return (a->transform().position() - setup.position).sqrMagnitude() >
               (b->transform().position() - setup.position).sqrMagnitude();
    });
    for (const DynamicRenderer* d : dynamics) {
        ribbon_.Clear();
        d->BuildGeometry(setup.position, ribbon_);
        if (!ribbon_.indices.empty()) backend_->DrawDynamic(ribbon_, *d->MaterialForDraw(0), d->receiveFog);
    }
}

} // namespace eng
