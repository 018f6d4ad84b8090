#pragma once
// The base of everything that draws in the 3D scene. A renderer keeps its material list and its
// visibility; the render system decides visibility each frame from the cameras' frusta (headless
// too) and tells the object's components through OnBecameVisible / OnBecameInvisible.
#include "platform/math/Bounds.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <vector>

namespace eng {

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

    // Whether any camera saw it in the last rendered frame.
    bool isVisible() const { return visible_; }
    // World-space bounds.
    virtual Bounds bounds() const = 0;
    // Once a frame, before visibility is decided, with the frame's scaled time (trails and particles
    // advance, skins note that their bones may have moved).
    virtual void FrameUpdate(float) {}

    // Later draws on top among transparent renderers.
    int sortingOrder = 0;
    bool receiveFog = true;

    void Fields(FieldVisitor& f) override;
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

private:
    friend class RenderSystem;
    void Unregister();
    // The object's layer as a mask bit, kept while no object's layer changes (for visibility).
    uint64_t layerStamp_ = UINT64_MAX;
    unsigned layerBit_ = 0;
    std::vector<MaterialRef> materials_;
    std::vector<MaterialPtr> own_;
    bool visible_ = false;
    size_t registryIndex_ = SIZE_MAX;
    static std::vector<Renderer*> registry_;
};

// Transforms a local box to the world-space box that holds it.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

} // namespace eng
