#pragma once
// The OpenGL 3.3 core backend, and in the browser build the same code on WebGL2 (OpenGL ES 3.0). It
// needs a current GL context (the window or web driver makes one) and keeps GPU copies of meshes and
// textures, re-uploading them when their version changes and dropping those unused for a while.
#include "platform/render/RenderBackend.h"

#include <memory>
#include <string>

namespace eng {

class GLBackend final : public RenderBackend {
public:
    // Loads the GL entry points and builds the shaders; throws std::runtime_error when it cannot.
    GLBackend();
    ~GLBackend() override;

    const char* name() const override { return "opengl"; }
    bool drawsPixels() const override { return true; }
    void BeginFrame(int width, int height) override;
    void BeginCamera(const CameraSetup& camera) override;
    void DrawMeshInstances(const Mesh& mesh, int submesh, const Material& material, const Matrix4x4* models,
                           size_t count, bool fog) override;
    void DrawDynamic(const RibbonGeometry& geometry, const Material& material, bool fog) override;
    void DrawUi(const UiDrawList& list) override;
    void EndFrame() override;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // Waits until the GPU has run every command issued so far.
    void Finish();

    // "4.5 (Core Profile) Mesa ..." and the like.
    std::string versionString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
