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

// The layer bit is tested first because it is cheap and spares the bounds call. A renderer on
// layer 3 gives bit value 8, so a mask of 9 (layers 0 and 3) lets it through to the frustum test.
// Layers must lie in 0 to 31 for the shift to be defined.
bool SeenBy(const Camera& cam, const Renderer& r, const Frustum& f) {
    if (!(static_cast<unsigned>(cam.cullingMask) & (1u << static_cast<unsigned>(r.gameObject().layer())))) return false;
    return f.Intersects(r.bounds());
}
} // namespace

RenderSystem::RenderSystem(IEngineHost& host, std::unique_ptr<RenderBackend> backend)
    : host_(host), backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()),
      alive_(std::make_shared<RenderSystem*>(this)), previous_(g_current) {
    g_current = this;
    // Reads before this system was made were not of its frames.
    readsSeen_ = Renderer::reads_;
    std::weak_ptr<RenderSystem*> weak = alive_;
    host_.AddRenderHook([weak] {
        if (auto p = weak.lock(); p && *p) (*p)->RenderFrame();
    });
}

RenderSystem::~RenderSystem() {
    *alive_ = nullptr;
    if (Renderer::owing_ == this) Renderer::owing_ = nullptr;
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
    simulateScratch_.reserve(Renderer::updating_.capacity()); // grows with the list, not after it
    simulateScratch_.assign(Renderer::updating_.begin(), Renderer::updating_.end());
    for (Renderer* r : simulateScratch_) r->FrameUpdate(dt);
}

namespace {
// A slab is this deep at least; longer tracks get deeper slabs rather than more of them.
constexpr float kSlabDepth = 8.0f;
constexpr int kMaxSlabs = 1024;
// Slabs are laid out again after this many frames, or once this share of the renderers left
// theirs or found none.
constexpr int kLayoutFrames = 240;
constexpr size_t kLayoutShare = 16;
constexpr uint8_t kSlabOut = 0, kSlabIn = 1, kSlabCut = 2;
constexpr uint8_t kAllPlanes = 0x3f;
// After a read of isVisible(), visibility is decided in this many frames more, so that a reader
// that asks every frame gets each frame's own answers.
constexpr int kReadFrames = 120;
// Every slab layout has its own number, so that a record's slab is never one of another layout.
uint32_t g_slabEpochs = 0;

bool Finite(const Bounds& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

// Boxes that may join a slab: huge, inverted or broken ones are tested on their own.
bool Slabbable(const Bounds& b) {
    return Finite(b) && b.extents.x >= 0 && b.extents.y >= 0 && b.extents.z >= 0 && b.extents.z <= kSlabDepth &&
           b.extents.x <= 4 * kSlabDepth;
}

bool SameBox(const Bounds& a, const Bounds& b) {
    return a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z &&
           a.extents.x == b.extents.x && a.extents.y == b.extents.y && a.extents.z == b.extents.z;
}

// Where a box lies against a frustum: wholly outside one plane, inside every plane, or cut, with
// the planes that cut it. The margin, far above float rounding, keeps a slab's answer the one each
// member's own test gives.
uint8_t Classify(const Frustum& f, const Vector3& mn, const Vector3& mx, uint8_t& cutting) {
    const Vector3 c = (mn + mx) * 0.5f, e = (mx - mn) * 0.5f;
    cutting = 0;
    for (size_t i = 0; i < f.planes.size(); ++i) {
        const Plane& p = f.planes[i];
        const float reach = Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
        const float d = p.GetDistanceToPoint(c);
        const float margin = 1e-3f * (1.0f + Mathf::Abs(d) + reach + Mathf::Abs(p.distance));
        if (d + reach < -margin) return kSlabOut;
        if (d - reach <= margin) cutting = static_cast<uint8_t>(cutting | (1u << i));
    }
    return cutting ? kSlabCut : kSlabIn;
}

// The frustum's own test, on the planes named: false only when the box lies wholly outside one.
bool IntersectsOn(const Frustum& f, const Bounds& b, uint8_t planes) {
    for (size_t i = 0; i < f.planes.size(); ++i) {
        if (!(planes & (1u << i))) continue;
        const Plane& p = f.planes[i];
        const Vector3 e = b.extents;
        const float reach =
            Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
        if (p.GetDistanceToPoint(b.center) + reach < 0.0f) return false;
    }
    return true;
}

// Widens a slab's box [mn, mx] (empty while !any) to hold b.
void Grow(Vector3& smin, Vector3& smax, bool& any, const Bounds& b) {
    const Vector3 mn = b.center - b.extents, mx = b.center + b.extents;
    if (any) {
        smin = {std::min(smin.x, mn.x), std::min(smin.y, mn.y), std::min(smin.z, mn.z)};
        smax = {std::max(smax.x, mx.x), std::max(smax.y, mx.y), std::max(smax.z, mx.z)};
    } else {
        smin = mn;
        smax = mx;
        any = true;
    }
}
} // namespace

void RenderSystem::LayOutSlabs() {
    // Over the renderers whose boxes stood still in the last frame; the rest join when they settle.
    std::vector<Renderer::VisibilityRecord>& records = Renderer::records_;
    float zMin = std::numeric_limits<float>::max(), zMax = std::numeric_limits<float>::lowest();
    for (const Renderer::VisibilityRecord& rec : records)
        if (rec.steady && Slabbable(rec.box)) {
            zMin = std::min(zMin, rec.box.center.z);
            zMax = std::max(zMax, rec.box.center.z);
        }
    slabDepth_ = zMax >= zMin ? std::max(kSlabDepth, (zMax - zMin) / static_cast<float>(kMaxSlabs - 1)) : kSlabDepth;
    const int count = zMax >= zMin ? std::min(kMaxSlabs, static_cast<int>((zMax - zMin) / slabDepth_) + 1) : 0;
    slabOrigin_ = zMax >= zMin ? zMin : 0;
    slabs_.assign(static_cast<size_t>(count), Slab{Vector3::zero(), Vector3::zero(), false});
    slabEpoch_ = ++g_slabEpochs;
    for (Renderer::VisibilityRecord& rec : records) {
        rec.slab = -1;
        if (!rec.steady || !Slabbable(rec.box)) continue;
        rec.slab = std::clamp(static_cast<int>((rec.box.center.z - slabOrigin_) / slabDepth_), 0, count - 1);
        rec.slabEpoch = slabEpoch_;
        Slab& slab = slabs_[static_cast<size_t>(rec.slab)];
        Grow(slab.min, slab.max, slab.any, rec.box);
    }
    framesSinceLayout_ = 0;
    leavers_ = 0;
}

void RenderSystem::TakeCameras(const std::vector<Camera*>& cameras) {
    frusta_.clear();
    masks_.clear();
    for (const Camera* c : cameras) {
        frusta_.push_back(c->frustum());
        masks_.push_back(static_cast<unsigned>(c->cullingMask));
    }
}

bool RenderSystem::OwedAnswer(size_t i) {
    if (!owedWorkedOut_) {
        owedWorkedOut_ = true;
        UpdateVisibility(false);
    }
    const Renderer::VisibilityRecord& rec = Renderer::records_[i];
    return rec.enabledAt <= owedEnables_ ? rec.answer : rec.visible;
}

void RenderSystem::UpdateVisibility(bool decide) {
    const std::vector<Renderer*>& all = Renderer::All();
    std::vector<Renderer::VisibilityRecord>& records = Renderer::records_;
    const size_t n = all.size();
    if (slabEpoch_ == 0 || ++framesSinceLayout_ >= kLayoutFrames || (leavers_ + loners_) * kLayoutShare > n)
        LayOutSlabs();
    // Slabs are classified from their boxes as they stand; members that join in this frame are
    // tested on their own until the next.
    const size_t cams = frusta_.size();
    const size_t count = slabs_.size();
    slabClass_.resize(count * cams);
    slabPlanes_.resize(count * cams);
    for (size_t c = 0; c < cams; ++c)
        for (size_t s = 0; s < count; ++s) {
            const Slab& slab = slabs_[s];
            uint8_t& planes = slabPlanes_[c * count + s];
            planes = 0;
            slabClass_[c * count + s] = slab.any ? Classify(frusta_[c], slab.min, slab.max, planes) : kSlabOut;
        }
    const uint64_t filterChanges = MeshFilter::changes(), meshEdits = Mesh::edits();
    const uint64_t filterDeaths = MeshFilter::destructions();
    const uint64_t layers = GameObject::layerChanges();
    // A drawn frame asks every camera, so that the draw can take the answers as they are.
    const bool everyCamera = decide && backend_->drawsPixels() && cams <= 32;
    loners_ = 0;
    // One pass: the box (kept while its pose, its mesh and every filter stand still, else the
    // renderer's own), the slab, the answer. Decide first, then call the hooks: a hook may enable,
    // disable or destroy renderers.
    changed_.clear();
    for (size_t i = 0; i < n; ++i) {
        Renderer::VisibilityRecord& rec = records[i];
        // The filter is looked up only after some filter went away.
        if (rec.boxKnown && Transform::StampAt(rec.stampSlot) == rec.poseVersion && rec.filterChanges == filterChanges &&
            rec.meshEdits == meshEdits && (rec.filterDeaths == filterDeaths || Object::IsAlive(rec.filter))) {
            rec.filterDeaths = filterDeaths;
            rec.steady = true;
        } else {
            Renderer* r = all[i];
            const Bounds b = r->bounds();
            rec.steady = SameBox(b, rec.box);
            rec.box = b;
            rec.boxKnown = false;
            if (r->boxFollowsPose_) {
                const Transform& t = r->transform();
                rec.filter = static_cast<const MeshRenderer*>(r)->filterId();
                rec.poseVersion = t.version();
                rec.stampSlot = t.stampSlot();
                rec.filterChanges = filterChanges;
                rec.meshEdits = meshEdits;
                rec.filterDeaths = filterDeaths;
                rec.boxKnown = static_cast<bool>(rec.filter);
            }
        }
        int s = rec.slabEpoch == slabEpoch_ ? rec.slab : -1;
        if (!rec.steady) {
            if (s >= 0) ++leavers_;
            rec.slab = s = -1;
        } else if (s < 0 && Slabbable(rec.box)) {
            const float at = std::floor((rec.box.center.z - slabOrigin_) / slabDepth_);
            if (at >= 0 && at < static_cast<float>(count)) {
                rec.slab = static_cast<int32_t>(at);
                rec.slabEpoch = slabEpoch_;
                Slab& slab = slabs_[static_cast<size_t>(rec.slab)];
                Grow(slab.min, slab.max, slab.any, rec.box);
            } else {
                ++loners_;
            }
        }
        if (rec.layerStamp != layers) {
            rec.layerBit = 1u << static_cast<unsigned>(all[i]->gameObject().layer());
            rec.layerStamp = layers;
        }
        const unsigned layerBit = rec.layerBit;
        bool seen = false;
        uint32_t bits = 0;
        for (size_t c = 0; c < cams && (everyCamera || !seen); ++c) {
            if (!(masks_[c] & layerBit)) continue;
            bool by = false;
            if (s < 0) {
                by = IntersectsOn(frusta_[c], rec.box, kAllPlanes);
            } else {
                const size_t at = c * count + static_cast<size_t>(s);
                const uint8_t cls = slabClass_[at];
                by = cls == kSlabIn || (cls == kSlabCut && IntersectsOn(frusta_[c], rec.box, slabPlanes_[at]));
            }
            seen = seen || by;
            if (by) bits |= 1u << c;
        }
        if (!decide) {
            rec.answer = seen;
            continue;
        }
        rec.cameraBits = bits;
        if (seen != rec.visible) changed_.emplace_back(all[i]);
    }
    if (!decide) return;
    cameraBitsHold_ = everyCamera && changed_.empty();
    for (auto& ref : changed_)
        if (Renderer* r = ref.get()) r->SetVisible(!r->visible_);
    changed_.clear();
}

void RenderSystem::RenderFrame() {
    const auto t0 = std::chrono::steady_clock::now();
    Simulate(host_.world().time().deltaTime);
    Camera::AllCameras(cameras_);
    const std::vector<Camera*>& cameras = cameras_;
    TakeCameras(cameras);
    if (Renderer::reads_ != readsSeen_) {
        readsSeen_ = Renderer::reads_;
        framesSinceRead_ = 0;
    } else if (framesSinceRead_ < std::numeric_limits<int>::max()) {
        ++framesSinceRead_;
    }
    const bool draws = backend_->drawsPixels();
    lastDecided_ = draws || host_.world().visibilityListeners() > 0 || framesSinceRead_ < kReadFrames;
    if (lastDecided_) {
        Renderer::owing_ = nullptr;
        UpdateVisibility(true);
    } else {
        Renderer::owing_ = this;
        owedWorkedOut_ = false;
        owedEnables_ = Renderer::enables_;
    }
    if (draws) {
        backend_->BeginFrame(Screen::width(), Screen::height());
        for (size_t c = 0; c < cameras.size(); ++c) DrawCamera(*cameras[c], c);
        for (auto& [name, overlay] : overlays_) overlay(*backend_);
        backend_->EndFrame();
    }
    lastSubmitMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void RenderSystem::DrawCamera(const Camera& camera, size_t index) {
    const CameraSetup setup = SetupFor(camera);
    backend_->BeginCamera(setup);
    const Frustum frustum = camera.frustum();
    opaque_.clear();
    transparent_.clear();
    std::vector<const DynamicRenderer*> dynamics;
    const std::vector<Renderer*>& all = Renderer::All();
    const std::vector<Renderer::VisibilityRecord>& records = Renderer::records_;
    const bool kept = cameraBitsHold_ && records.size() == all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        Renderer* r = all[i];
        if (kept ? !((records[i].cameraBits >> index) & 1u) : !SeenBy(camera, *r, frustum)) continue;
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
