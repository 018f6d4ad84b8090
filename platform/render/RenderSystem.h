#pragma once
// The engine's render pass, run once a frame from the host's render hooks: it advances trails,
// particles and skins, decides every renderer's visibility from the cameras' frusta (also headless),
// and, when the backend draws, submits the scene camera by camera with draws grouped by material
// and mesh, then the overlays (the UI).
#include "platform/render/RenderBackend.h"
#include "platform/math/Plane.h"
#include "platform/scene/EngineHost.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Camera;
class Renderer;

class RenderSystem {
public:
    // Hooks itself into the host's frame. With no backend it uses the null backend.
    explicit RenderSystem(IEngineHost& host, std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The render system of the running engine, or null.
    static RenderSystem* Current();

    RenderBackend& backend() { return *backend_; }
    void SetBackend(std::unique_ptr<RenderBackend> backend);

    // One render pass; the engine calls it each frame.
    void RenderFrame();

    // Drawn after the scene cameras, in the order added (the UI adds one). Run only when the backend
    // draws pixels.
    // An overlay of the same name is replaced.
    using Overlay = std::function<void(RenderBackend&)>;
    void SetOverlay(const std::string& name, Overlay overlay);
    bool HasOverlay(const std::string& name) const;

    // CPU time of the last pass's submission (culling, grouping, backend calls), in milliseconds.
    double lastSubmitMs() const { return lastSubmitMs_; }
    const RenderStats& stats() const { return backend_->stats(); }

    // What a camera sees: the setup the backend gets (lights and fog included).
    static CameraSetup SetupFor(const Camera& camera);

private:
    void Simulate(float dt);
    void UpdateVisibility(const std::vector<Camera*>& cameras);
    void DrawCamera(const Camera& camera, size_t index);

    IEngineHost& host_;
    std::unique_ptr<RenderBackend> backend_;
    std::vector<std::pair<std::string, Overlay>> overlays_;
    // Per-frame scratch, kept so that frames do not allocate.
    std::vector<Renderer*> simulateScratch_;
    std::vector<Camera*> cameras_;
    std::vector<Frustum> frusta_;
    std::vector<Ref<Renderer>> changed_;
    std::shared_ptr<RenderSystem*> alive_;
    RenderSystem* previous_ = nullptr;
    double lastSubmitMs_ = 0;

    struct Item {
        uint64_t key;
        float distance;
        const Mesh* mesh;
        const Material* material;
        int submesh;
        bool fog;
        Matrix4x4 model;
    };
    std::vector<Item> opaque_, transparent_;
    std::vector<Matrix4x4> models_;
    RibbonGeometry ribbon_;
    std::vector<uint8_t> visibleFlags_;
    // The visibility pass's answers per camera hold for the draw: every camera was asked and no
    // hook ran in between that could have moved, added or removed a renderer.
    bool cameraBitsHold_ = false;

    // Visibility's broad test: renderers whose boxes stand still fall into slabs along z by their
    // centres, and a slab's box (which holds its members' boxes) that a frustum wholly holds or wholly
    // misses decides all its members for that camera; members of a slab the frustum cuts test only
    // the planes that cut the slab. Slabs keep their members from frame to frame: a member whose box
    // changes leaves (its old box stays in the slab's, which is only ever too big) and is tested on
    // its own until its box stands still again and it joins the slab of its centre. Slabs are laid
    // out again now and then, to tighten boxes grown by leavers and take in renderers beyond them.
    struct Slab {
        Vector3 min, max;
        bool any;
    };
    void LayOutSlabs();
    std::vector<Slab> slabs_;
    std::vector<uint8_t> slabClass_, slabPlanes_;
    float slabOrigin_ = 0, slabDepth_ = 8;
    uint32_t slabEpoch_ = 0;
    int framesSinceLayout_ = 0;
    size_t leavers_ = 0, loners_ = 0;
};

} // namespace eng
