#include "platform/render/RenderSystem.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/math/Mathf.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace eng {
namespace {
RenderSystem* g_current = nullptr;

bool SeenBy(const Camera& cam, const Renderer& r, const Frustum& f) {
    if (!(static_cast<unsigned>(cam.cullingMask) & (1u << static_cast<unsigned>(r.gameObject().layer())))) return false;
    return f.Intersects(r.bounds());
}
} // namespace

RenderSystem::RenderSystem(IEngineHost& host, std::unique_ptr<RenderBackend> backend)
    : host_(host), backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()),
      alive_(std::make_shared<RenderSystem*>(this)), previous_(g_current) {
    g_current = this;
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
    simulateScratch_.reserve(Renderer::updating_.capacity()); // grows with the list, not after it
    simulateScratch_.assign(Renderer::updating_.begin(), Renderer::updating_.end());
    for (Renderer* r : simulateScratch_) r->FrameUpdate(dt);
}

namespace {
// A slab is this deep at least; longer tracks get deeper slabs rather than more of them.
constexpr float kSlabDepth = 8.0f;
constexpr int kMaxSlabs = 1024;

bool Finite(const Bounds& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

// Where a box lies against a frustum: wholly outside one plane, inside every plane, or cut. The
// margin, far above float rounding, keeps a slab's answer the one each member's own test gives.
uint8_t Classify(const Frustum& f, const Vector3& mn, const Vector3& mx, uint8_t out, uint8_t in, uint8_t cut) {
    const Vector3 c = (mn + mx) * 0.5f, e = (mx - mn) * 0.5f;
    bool inside = true;
    for (const Plane& p : f.planes) {
        const float reach = Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
        const float d = p.GetDistanceToPoint(c);
        const float margin = 1e-3f * (1.0f + Mathf::Abs(d) + reach + Mathf::Abs(p.distance));
        if (d + reach < -margin) return out;
        if (d - reach <= margin) inside = false;
    }
    return inside ? in : cut;
}
} // namespace

void RenderSystem::UpdateVisibility(const std::vector<Camera*>& cameras) {
    frusta_.clear();
    for (const Camera* c : cameras) frusta_.push_back(c->frustum());
    const std::vector<Renderer*>& all = Renderer::All();
    std::vector<Renderer::VisibilityRecord>& records = Renderer::records_;
    const size_t n = all.size();
    const uint64_t filterChanges = MeshFilter::changes(), meshEdits = Mesh::edits();
    // Boxes once per renderer: a kept one while its pose, its mesh and every filter stand still,
    // else the renderer's own. Slabs span the z range of the ones of a slab's depth or less.
    slabOf_.reserve(all.capacity()); // grows with the list, not after it
    slabOf_.resize(n);
    float zMin = std::numeric_limits<float>::max(), zMax = std::numeric_limits<float>::lowest();
    for (size_t i = 0; i < n; ++i) {
        Renderer::VisibilityRecord& rec = records[i];
        if (!(rec.boxKnown && Transform::StampAt(rec.stampSlot) == rec.poseVersion &&
              rec.filterChanges == filterChanges && rec.meshEdits == meshEdits && Object::IsAlive(rec.filter))) {
            Renderer* r = all[i];
            rec.box = r->bounds();
            rec.boxKnown = false;
            if (r->boxFollowsPose_) {
                const Transform& t = r->transform();
                rec.filter = static_cast<const MeshRenderer*>(r)->filterId();
                rec.poseVersion = t.version();
                rec.stampSlot = t.stampSlot();
                rec.filterChanges = filterChanges;
                rec.meshEdits = meshEdits;
                rec.boxKnown = static_cast<bool>(rec.filter);
            }
        }
        const Bounds& b = rec.box;
        // Huge, inverted or broken boxes are tested on their own.
        const bool small = Finite(b) && b.extents.x >= 0 && b.extents.y >= 0 && b.extents.z >= 0 &&
                           b.extents.z <= kSlabDepth && b.extents.x <= 4 * kSlabDepth;
        slabOf_[i] = small ? 0 : -1;
        if (small) {
            zMin = std::min(zMin, b.center.z);
            zMax = std::max(zMax, b.center.z);
        }
    }
    const float depth = zMax >= zMin ? std::max(kSlabDepth, (zMax - zMin) / static_cast<float>(kMaxSlabs - 1)) : kSlabDepth;
    const int count = zMax >= zMin ? std::min(kMaxSlabs, static_cast<int>((zMax - zMin) / depth) + 1) : 0;
    slabs_.assign(static_cast<size_t>(count), Slab{Vector3::zero(), Vector3::zero(), false});
    for (size_t i = 0; i < n; ++i) {
        if (slabOf_[i] < 0) continue;
        const Bounds& b = records[i].box;
        const int s = std::clamp(static_cast<int>((b.center.z - zMin) / depth), 0, count - 1);
        slabOf_[i] = s;
        Slab& slab = slabs_[static_cast<size_t>(s)];
        const Vector3 mn = b.center - b.extents, mx = b.center + b.extents;
        if (slab.any) {
            slab.min = {std::min(slab.min.x, mn.x), std::min(slab.min.y, mn.y), std::min(slab.min.z, mn.z)};
            slab.max = {std::max(slab.max.x, mx.x), std::max(slab.max.y, mx.y), std::max(slab.max.z, mx.z)};
        } else {
            slab.min = mn;
            slab.max = mx;
            slab.any = true;
        }
    }
    const size_t cams = cameras.size();
    slabClass_.resize(static_cast<size_t>(count) * cams);
    for (size_t c = 0; c < cams; ++c)
        for (int s = 0; s < count; ++s) {
            const Slab& slab = slabs_[static_cast<size_t>(s)];
            slabClass_[c * static_cast<size_t>(count) + static_cast<size_t>(s)] =
                slab.any ? Classify(frusta_[c], slab.min, slab.max, kSlabOut, kSlabIn, kSlabCut) : kSlabOut;
        }
    // Decide first, then call the hooks: a hook may enable, disable or destroy renderers.
    changed_.clear();
    const uint64_t layers = GameObject::layerChanges();
    for (size_t i = 0; i < n; ++i) {
        Renderer::VisibilityRecord& rec = records[i];
        if (rec.layerStamp != layers) {
            rec.layerBit = 1u << static_cast<unsigned>(all[i]->gameObject().layer());
            rec.layerStamp = layers;
        }
        const unsigned layerBit = rec.layerBit;
        const int s = slabOf_[i];
        bool seen = false;
        for (size_t c = 0; c < cams && !seen; ++c) {
            if (!(static_cast<unsigned>(cameras[c]->cullingMask) & layerBit)) continue;
            const uint8_t cls = s < 0 ? kSlabCut : slabClass_[c * static_cast<size_t>(count) + static_cast<size_t>(s)];
            seen = cls == kSlabIn || (cls == kSlabCut && frusta_[c].Intersects(rec.box));
        }
        if (seen != rec.visible) changed_.emplace_back(all[i]);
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
        // Kinds through the component lookup's memo: no type walk per renderer per camera.
        if (auto* d = detail::ComponentCast<DynamicRenderer>::From(r)) {
            dynamics.push_back(d);
            continue;
        }
        const Mesh* mesh = nullptr;
        if (auto* mr = detail::ComponentCast<MeshRenderer>::From(r))
            mesh = mr->drawMesh();
        else if (auto* sr = detail::ComponentCast<SkinnedMeshRenderer>::From(r))
            mesh = sr->DrawMesh();
        if (!mesh || mesh->vertexCount() == 0) continue;
        const Matrix4x4& model = r->transform().localToWorldMatrix();
        const int subs = std::max(mesh->subMeshCount(), 1);
        for (int s = 0; s < subs; ++s) {
            const Material* mat = r->MaterialForDraw(s);
            Item it{0, 0, mesh, mat, s, r->receiveFog, model};
            if (mat->transparent()) {
                it.distance = (model.GetPosition() - setup.position).sqrMagnitude();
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
