#pragma once
// The engine's render pass, run once a frame from the host's render hooks: it advances trails,
// particles and skins, decides every renderer's visibility from the cameras' frusta, and, when the
// backend draws, submits the scene camera by camera with draws grouped by material and mesh, then
// the overlays (the UI).
//
// Visibility is decided in a frame that draws, while a live component has visibility hooks, and for
// a while after isVisible() was asked. In other frames (headless play with nobody listening) the
// pass is left out: the frame keeps only its cameras, and a read of isVisible() before the next
// frame works that frame's answers out on demand, without hooks. When the pass runs again, every
// renderer goes from its last decided visibility to what it is then, and the hooks fire on the
// components live at that moment: one that came into view while the pass was left out gets
// OnBecameVisible in the first frame the pass runs, one that left and came back gets nothing.
#include "platform/render/RenderBackend.h"
#include "platform/math/Plane.h"
#include "platform/scene/EngineHost.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <limits>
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

    // Whether the last frame decided visibility (for the hooks) rather than leaving it out.
    bool lastFrameDecided() const { return lastDecided_; }

private:
    friend class Renderer;
    void Simulate(float dt);
    void TakeCameras(const std::vector<Camera*>& cameras);
    // Decides the frame's visibility from the cameras taken and calls the hooks; or, with decide
    // false, only works out the answers of a frame that left it out.
    void UpdateVisibility(bool decide);
    // The left-out frame's answer for the renderer at slot i of the list.
    bool OwedAnswer(size_t i);
    void DrawCamera(const Camera& camera, size_t index);

    IEngineHost& host_;
    std::unique_ptr<RenderBackend> backend_;
    std::vector<std::pair<std::string, Overlay>> overlays_;
    // Per-frame scratch, kept so that frames do not allocate.
    std::vector<Renderer*> simulateScratch_;
    std::vector<Camera*> cameras_;
    std::vector<Frustum> frusta_;
    std::vector<unsigned> masks_;
    // After a left-out frame: whether its answers were worked out, and the count of renderers
    // switched on as it ended.
    bool owedWorkedOut_ = false;
    uint64_t owedEnables_ = 0;
    bool lastDecided_ = false;
    // Reads of isVisible() seen so far, and the frames since the count last moved.
    uint64_t readsSeen_ = 0;
    int framesSinceRead_ = std::numeric_limits<int>::max();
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
