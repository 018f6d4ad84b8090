#pragma once
// The base of everything that draws in the 3D scene. A renderer keeps its material list and its
// visibility; the render system decides visibility from the cameras' frusta in every frame that
// draws or that a live component with visibility hooks listens to (headless too), and tells the
// object's components through OnBecameVisible / OnBecameInvisible. In other frames visibility is
// worked out only if isVisible() is asked.
#include "platform/math/Bounds.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <vector>

namespace eng {

class RenderSystem;

class Renderer : public Component {
public:
    ~Renderer() override;

    // The materials as shared with other renderers, one per submesh.
    std::vector<MaterialPtr> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<MaterialPtr>& materials);
    MaterialPtr sharedMaterial() const;
    void SetSharedMaterial(MaterialPtr m);
    // This renderer's own copy of its first material, made on first use, so that changing it
    // changes no other renderer.
    Material* material();
    // The same own copy as a shared handle, for handing it to another renderer.
    MaterialPtr instanceMaterial();
    // Uses m as this renderer's own first material (not copied).
    void SetMaterial(MaterialPtr m);
    // Own copies of every material.
    std::vector<Material*> materials();
    int materialCount() const { return static_cast<int>(materials_.size()); }
    // The material drawn for submesh i: the own copy if there is one, else the shared one.
    Material* MaterialForDraw(int submesh) const;

    // Whether any camera saw it in the last rendered frame. Asked after a frame whose pass was left
    // out, it works that frame's answers out there and then, from the cameras of that frame and the
    // renderers as they stand; asking keeps the pass running in the frames that follow.
    bool isVisible() const;
    // World-space bounds.
    virtual Bounds bounds() const = 0;
    // Once a frame, before visibility is decided, with the frame's scaled time (trails and particles
    // advance, skins note that their bones may have moved). Called only on renderers that set
    // updatesEachFrame_.
    virtual void FrameUpdate(float) {}

    // Later draws on top among transparent renderers.
    int sortingOrder = 0;
    bool receiveFog = true;

    void Fields(FieldVisitor& f) override;
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

    // Every enabled renderer on an active object.
    static const std::vector<Renderer*>& All() { return registry_; }
    // Sets visibility and calls the hooks on the object's components when it changes.
    void SetVisible(bool v);

protected:
    Renderer() = default;
    // Name for asset messages.
    virtual const char* typeName() const { return "Renderer"; }

    // Set by renderers whose world box follows from their pose and their filter's mesh alone, so
    // that visibility may keep the box while neither changed; others are asked every frame.
    bool boxFollowsPose_ = false;
    // Set by renderers that do something in FrameUpdate; the rest are not called.
    bool updatesEachFrame_ = false;

private:
    friend class RenderSystem;
    void Unregister();
    // What visibility keeps per registered renderer, side by side with All(), so that a frame's
    // pass over renderers that stand still reads one dense array instead of every renderer.
    struct VisibilityRecord {
        Bounds box;
        uint64_t poseVersion = 0, filterChanges = 0, meshEdits = 0, filterDeaths = 0;
        uint64_t layerStamp = UINT64_MAX;
        ObjectId filter;
        uint32_t stampSlot = 0;
        unsigned layerBit = 0;
        // The slab whose box holds this box while the box stands still, valid for slabEpoch.
        int32_t slab = -1;
        uint32_t slabEpoch = 0;
        // Bit c: camera c of the frame saw it (kept only when the frame is drawn).
        uint32_t cameraBits = 0;
        // When it was switched on, by the count of renderers switched on: one switched on after a
        // frame left out had no answer in that frame.
        uint64_t enabledAt = 0;
        bool boxKnown = false;
        // The box was the same as in the frame before.
        bool steady = false;
        // As last decided, with the hooks called.
        bool visible = false;
        // Worked out for a frame whose pass was left out, on demand.
        bool answer = false;
    };
    static std::vector<VisibilityRecord> records_;
    static uint64_t enables_;
    // Reads of isVisible(), so that the render system can tell that someone asks.
    static uint64_t reads_;
    // The render system that left out the last frame's pass, while no pass ran since.
    static RenderSystem* owing_;
    // Enabled renderers with updatesEachFrame_.
    static std::vector<Renderer*> updating_;
    size_t updatingIndex_ = SIZE_MAX;
    std::vector<MaterialRef> materials_;
    std::vector<MaterialPtr> own_;
    bool visible_ = false;
    size_t registryIndex_ = SIZE_MAX;
    static std::vector<Renderer*> registry_;
    // Renderers prepared and not yet destroyed (those that update each frame apart): the lists have
    // room for all of them.
    static size_t prepared_, preparedUpdating_;
    bool counted_ = false;
};

// Transforms a local box to the world-space box that holds it.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

} // namespace eng
