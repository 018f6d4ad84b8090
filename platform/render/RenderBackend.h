#pragma once
// What the render system asks of a graphics API. The system culls, groups and orders; a backend
// only turns the calls into pixels. The null backend draws nothing (headless runs) but counts.
#include "platform/math/Matrix4x4.h"
#include "platform/render/Effects.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Per camera: where it looks from, and the scene's light and fog.
struct CameraSetup {
    Matrix4x4 view;
    Matrix4x4 projection;
    Vector3 position;
    Vector3 forward{0, 0, 1};
    Color clearColor = Color::black();
    bool clear = true;
    Vector3 lightDirection{0, -1, 0}; // the way the light travels
    Color lightColor = Color::white();
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fogColor = Color::gray();
    float fogStart = 0, fogEnd = 300;
};

// A 2D vertex in pixels from the bottom-left corner (or in world units for world-space UI).
struct UiVertex {
    float x, y, z;
    float u, v;
    uint8_t r, g, b, a;
};

// One textured run of UI triangles.
struct UiBatch {
    const Texture2D* texture = nullptr; // null: plain white
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// A UI draw list: pixels through an orthographic screen projection, or world space through the camera.
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiBatch> batches;
    bool worldSpace = false;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int triangles = 0;
    int uiDrawCalls = 0;
    void Reset() { *this = RenderStats{}; }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // False for the null backend: the render system then skips building draw lists.
    virtual bool drawsPixels() const = 0;

    virtual void BeginFrame(int width, int height) = 0;
    virtual void BeginCamera(const CameraSetup& camera) = 0;
    // The same mesh and material at every matrix, as one draw.
    virtual void DrawMeshInstances(const Mesh& mesh, int submesh, const Material& material, const Matrix4x4* models,
                                   size_t count, bool fog) = 0;
    // World-space geometry (trails, lines, particles).
    virtual void DrawDynamic(const RibbonGeometry& geometry, const Material& material, bool fog) = 0;
    virtual void DrawUi(const UiDrawList& list) = 0;
    virtual void EndFrame() = 0;

    // The last frame's pixels, RGBA8, top row first. False when there are none.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
        (void)rgba;
        (void)width;
        (void)height;
        return false;
    }

    const RenderStats& stats() const { return stats_; }

protected:
    RenderStats stats_;
};

// Draws nothing; counts what it was asked to draw.
class NullBackend final : public RenderBackend {
public:
    explicit NullBackend(bool countDraws = false) : countDraws_(countDraws) {}
    const char* name() const override { return "null"; }
    // Counting mode asks for full draw lists, so batching can be checked without a GPU.
    bool drawsPixels() const override { return countDraws_; }
    void BeginFrame(int, int) override { stats_.Reset(); }
    void BeginCamera(const CameraSetup&) override {}
    void DrawMeshInstances(const Mesh& mesh, int submesh, const Material&, const Matrix4x4*, size_t count,
                           bool) override {
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(count);
        if (submesh >= 0 && submesh < mesh.subMeshCount())
            stats_.triangles += mesh.GetSubMesh(submesh).indexCount / 3 * static_cast<int>(count);
    }
    void DrawDynamic(const RibbonGeometry& g, const Material&, bool) override {
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(g.indices.size() / 3);
    }
    void DrawUi(const UiDrawList& list) override { stats_.uiDrawCalls += static_cast<int>(list.batches.size()); }
    void EndFrame() override {}

private:
    bool countDraws_;
};

} // namespace eng
