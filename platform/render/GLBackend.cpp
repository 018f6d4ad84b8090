/*
 * Draws scene meshes, ribbon strips and UI lists with OpenGL, using one shader program for the
 * scene and another for the UI. A frame starts with BeginFrame, then BeginCamera sets the matrices
 * and light uniforms that the scene draws rely on. Each scene draw fetches or uploads its GPU
 * data, applies the material, binds per-instance matrices and issues one instanced call. Vertex
 * array objects hold the attribute layouts, and draws unbind them at the end so that later buffer
 * binds cannot alter them. Depth writes, blending and culling are shared GL state, so each path
 * sets what it needs.
 */
#include "platform/render/GLBackend.h"

#include "platform/render/DriverAllocations.h"
#include "platform/render/Shaders.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace eng {
namespace {

#ifdef __EMSCRIPTEN__
// WebGL2 runs OpenGL ES 3.0 shaders; high precision keeps world positions and fog depths exact.
constexpr const char* kShaderPrologue = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
// GLSL requires the #version line before any other code, so shader bodies must not carry one of
// their own; Compile puts this in front of each.
constexpr const char* kShaderPrologue = "#version 330 core\n";
#endif

// Returns a shader name the caller must delete. On failure the shader is deleted before the throw,
// and the log is cut to the 2048-byte buffer, terminator included.
GLuint Compile(GLenum type, const char* body) {
    const std::string src = std::string(kShaderPrologue) + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

GLuint Link(const char* vs, const char* fs) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A deleted shader that is still attached is only flagged, and GL frees it together with the
    // program. Deleting both here means neither the success nor the failure path below has to
    // track them.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shaders do not link: ") + log);
    }
    return p;
}

// Interleaved scene vertex.
struct SceneVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    float r, g, b, a;
};

// Compared with the frame counter, not with time: at 60 frames a second 300 frames are about five
// seconds.
constexpr uint64_t kEvictAfterFrames = 300;

} // namespace

struct GLBackend::Impl {
    GLuint sceneProgram = 0, uiProgram = 0;
    // The constructor fills this struct with a positional list, so the order of these fields and
    // the order of the names there must change together.
    struct {
        GLint viewProj, uvTransform, texture, color, specColor, shininess, mode, lightDir, lightColor, ambient,
            cameraPos, cameraForward, fogColor, fog;
    } su{};
    GLint uiMatrix = -1, uiTexture = -1;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    // Keyed by mesh id and holding no pointer to the mesh, so the copy of a destroyed mesh is
    // simply no longer touched and ages out in Evict.
    std::unordered_map<uint32_t, GpuMesh> meshes;
    struct GpuTexture {
        GLuint tex = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<uint32_t, GpuTexture> textures;
    // Stands in wherever a texture pointer is null. It is kept outside the textures map so that
    // Evict cannot drop it.
    GLuint whiteTex = 0;

    GLuint instanceVbo = 0;
    // Size of the instance buffer's storage in bytes, not in matrices.
    size_t instanceCapacity = 0;
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    // CPU staging space shared by Upload and DrawDynamic. Its contents matter only until the
    // glBufferData that follows the fill; keeping it as a member reuses the allocation.
    std::vector<SceneVertex> scratch;
    std::vector<float> instanceScratch;

    uint64_t frame = 0;
    int width = 1, height = 1;
    // BeginCamera stores these two for later calls: ApplyMaterial reads the fog range from the
    // camera, and DrawUi reuses viewProj for world-space lists.
    CameraSetup camera;
    Matrix4x4 viewProj;

    // Needs the target vertex array and vertex buffer bound first, because glVertexAttribPointer
    // records the current GL_ARRAY_BUFFER in the current vertex array. With twelve 4-byte floats
    // the stride is 48, and position, normal, uv and colour start at bytes 0, 12, 24 and 32.
    void SetupSceneAttributes() {
        const GLsizei stride = sizeof(SceneVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, px)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, nx)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, u)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, r)));
    }

    // Returns the GL name for a texture, uploading it first if needed. An upload binds to the
    // active texture unit, so callers select unit 0 beforehand and bind the returned name
    // themselves, as an up-to-date texture is returned without being bound.
    GLuint Texture(const Texture2D* t) {
        if (!t) return whiteTex;
        GpuTexture& g = textures[t->id()];
        g.lastUsed = frame;
        // A new map entry has version 0, which could equal the texture's own version; testing the
        // name as well makes sure the first use uploads.
        if (g.tex && g.version == t->version()) return g.tex;
        if (!g.tex) glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->pixels().data());
        // Filter and wrap modes are read only during an upload, so a change to them reaches GL
        // together with the next new version.
        const bool linear = t->filterMode == FilterMode::Bilinear;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = t->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // The bilinear minifying filter samples mipmaps, so they must be rebuilt after each pixel
        // upload; without them the texture would be incomplete.
        if (linear) glGenerateMipmap(GL_TEXTURE_2D);
        g.version = t->version();
        return g.tex;
    }

    // Returns the cached buffers for a mesh, rebuilding their contents if the version differs. The
    // reference stays valid while other meshes are added, since unordered_map does not move its
    // elements, but not once Evict erases the entry.
    GpuMesh& Upload(const Mesh& m) {
        GpuMesh& g = meshes[m.id()];
        g.lastUsed = frame;
        if (g.vao && g.version == m.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        const auto& vs = m.vertices();
        const auto& ns = m.normals();
        const auto& uv = m.uv();
        const auto& cs = m.colors();
        scratch.resize(vs.size());
        for (size_t i = 0; i < vs.size(); ++i) {
            SceneVertex& v = scratch[i];
            v.px = vs[i].x;
            v.py = vs[i].y;
            v.pz = vs[i].z;
            // Normals, uvs and colours may be shorter than the vertex list. Vertices past the end
            // of one get an up normal, a zero uv or white, so a mesh with 4 vertices and 2 colours
            // has white on the last two.
            const Vector3 n = i < ns.size() ? ns[i] : Vector3::up();
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            const Vector2 t = i < uv.size() ? uv[i] : Vector2::zero();
            v.u = t.x;
            v.v = t.y;
            const Color c = i < cs.size() ? cs[i] : Color::white();
            v.r = c.r;
            v.g = c.g;
            v.b = c.b;
            v.a = c.a;
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(SceneVertex)), scratch.data(),
                     GL_STATIC_DRAW);
        SetupSceneAttributes();
        // The index buffer binding is part of the vertex array's state, so it must be made while
        // g.vao is bound; draws then get it by binding the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const auto& idx = m.triangles();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(int)), idx.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.version = m.version();
        return g;
    }

    // Points attributes 4..7 of the bound VAO at `count` matrices in the instance buffer.
    void BindInstances(const Matrix4x4* models, size_t count) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t bytes = count * sizeof(float) * 16;
        // Growth doubles the request so that slowly rising counts do not resize each time. With 64
        // bytes a matrix, 10 instances ask for 640 bytes and reserve 1280, which then serves up to
        // 20.
        if (bytes > instanceCapacity) {
            instanceCapacity = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for draws still reading it.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), models);
        // A vertex attribute holds at most four floats, so each matrix is passed as four, at byte
        // offsets 0, 16, 32 and 48 of its 64 bytes. The divisor of 1 advances them once per
        // instance instead of once per vertex.
        for (int c = 0; c < 4; ++c) {
            const GLuint loc = static_cast<GLuint>(4 + c);
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 16,
                                  reinterpret_cast<void*>(sizeof(float) * 4 * static_cast<size_t>(c)));
            glVertexAttribDivisor(loc, 1);
        }
    }

    // Sets the uniforms, texture and blend state for one scene draw. The scene program must
    // already be in use, because glUniform calls write to the current program.
    void ApplyMaterial(const Material& m, bool fog) {
        const Color c = m.color();
        glUniform4f(su.color, c.r, c.g, c.b, c.a);
        const Color s = m.specColor();
        glUniform4f(su.specColor, s.r, s.g, s.b, s.a);
        glUniform1f(su.shininess, m.shininess());
        glUniform1i(su.mode, static_cast<int>(m.shader));
        const Vector2 sc = m.mainTextureScale(), off = m.mainTextureOffset();
        glUniform4f(su.uvTransform, sc.x, sc.y, off.x, off.y);
        // Fog needs both the camera's switch and the caller's flag; the third component carries
        // the result as 1 or 0.
        glUniform3f(su.fog, camera.fogStart, camera.fogEnd, camera.fog && fog ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture(m.mainTexture().get()));
        // A material that is not transparent ignores its blend mode, and a transparent one still
        // marked Opaque blends as Transparent. For source 1.0 with alpha 0.25 over 0.4,
        // Transparent gives 0.25 + 0.3 = 0.55 and Additive gives 0.65. Blended draws test depth
        // but do not write it, so they do not hide what is drawn after them.
        switch (m.transparent() ? m.blend == BlendMode::Opaque ? BlendMode::Transparent : m.blend : BlendMode::Opaque) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        case BlendMode::Transparent:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
        }
    }

    // BeginFrame runs this on every 60th frame, before that frame's draws, so entries can outlive
    // the limit a little. One last used in frame 10 is 290 frames old at frame 300 and stays; at
    // frame 360 it is 350 old and goes. lastUsed never exceeds frame, so the unsigned subtraction
    // cannot wrap.
    void Evict() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }
};

GLBackend::GLBackend() : impl_(std::make_unique<Impl>()) {
    [[maybe_unused]] DriverAllocations driverAllocations;
#ifndef __EMSCRIPTEN__
    // Makes GLEW look up entry points even when the driver does not list their extensions, which
    // core profile contexts need.
    glewExperimental = GL_TRUE;
    const GLenum err = glewInit();
    // Under EGL (the offscreen driver) GLEW's GLX part has no display, yet the GL entry points load.
    if (err != GLEW_OK && !(err == GLEW_ERROR_NO_GLX_DISPLAY && glGenVertexArrays && glVertexAttribDivisor))
        throw std::runtime_error(std::string("cannot load OpenGL: ") +
                                 reinterpret_cast<const char*>(glewGetErrorString(err)));
#endif
    // Empties GL's error flags, which glewInit can set on a core context, so that ReadPixels does
    // not report a leftover from start-up.
    while (glGetError() != GL_NO_ERROR) {
    }
    Impl& d = *impl_;
    d.sceneProgram = Link(shaders::kSceneVertex, shaders::kSceneFragment);
    d.uiProgram = Link(shaders::kUiVertex, shaders::kUiFragment);
    auto u = [&](const char* n) { return glGetUniformLocation(d.sceneProgram, n); };
    d.su = {u("uViewProj"), u("uUVTransform"), u("uTexture"),  u("uColor"),     u("uSpecColor"),
            u("uShininess"), u("uMode"),      u("uLightDir"), u("uLightColor"), u("uAmbient"),
            u("uCameraPos"), u("uCameraForward"), u("uFogColor"), u("uFog")};
    d.uiMatrix = glGetUniformLocation(d.uiProgram, "uMatrix");
    d.uiTexture = glGetUniformLocation(d.uiProgram, "uTexture");

    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and this texture has a single level, so it
    // would be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenBuffers(1, &d.instanceVbo);
    glGenVertexArrays(1, &d.dynVao);
    glGenBuffers(1, &d.dynVbo);
    glGenBuffers(1, &d.dynIbo);
    glGenVertexArrays(1, &d.uiVao);
    glGenBuffers(1, &d.uiVbo);
    glGenBuffers(1, &d.uiIbo);
    // The UI layout is recorded once here. DrawUi later replaces the storage of uiVbo and uiIbo
    // but keeps their names, so these attribute pointers stay valid.
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Colours are stored as bytes, and GL_TRUE scales them to 0..1 for the shader: 255 becomes 1.0
    // and 51 becomes 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
    glBindVertexArray(0);
}

// Impl has no destructor that frees GL objects, so each name it owns must be deleted here, with
// the context still current.
GLBackend::~GLBackend() {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    for (auto& [id, g] : d.meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
    glDeleteTextures(1, &d.whiteTex);
    glDeleteBuffers(1, &d.instanceVbo);
    glDeleteVertexArrays(1, &d.dynVao);
    glDeleteBuffers(1, &d.dynVbo);
    glDeleteBuffers(1, &d.dynIbo);
    glDeleteVertexArrays(1, &d.uiVao);
    glDeleteBuffers(1, &d.uiVbo);
    glDeleteBuffers(1, &d.uiIbo);
    glDeleteProgram(d.sceneProgram);
    glDeleteProgram(d.uiProgram);
}

std::string GLBackend::versionString() const {
    const auto* v = glGetString(GL_VERSION);
    // glGetString returns null on failure, and building a std::string from null is undefined,
    // hence the fallback.
    return v ? reinterpret_cast<const char*>(v) : "";
}

void GLBackend::BeginFrame(int width, int height) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    stats_.Reset();
    ++d.frame;
    // A window of 0 by 0 is treated as 1 by 1, which keeps the projection in DrawUi and the buffer
    // in ReadPixels from being degenerate.
    d.width = width < 1 ? 1 : width;
    d.height = height < 1 ? 1 : height;
    glViewport(0, 0, d.width, d.height);
    // glClear obeys the depth mask. A blended mesh draw leaves depth writes off, so without this
    // the depth buffer would keep old values; BeginCamera does the same for its own clear.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (d.frame % 60 == 0) d.Evict();
}

void GLBackend::BeginCamera(const CameraSetup& c) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    d.camera = c;
    // The view matrix is applied first, then the projection.
    d.viewProj = c.projection * c.view;
    glDepthMask(GL_TRUE);
    if (c.clear) {
        glClearColor(c.clearColor.r, c.clearColor.g, c.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Keeps the colours already drawn, so this camera draws on top of them, while clearing
        // depth stops earlier geometry from hiding its own.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    // Uniform values belong to the program and survive a switch to the UI program and back, so
    // setting them once per camera is enough.
    glUseProgram(d.sceneProgram);
    glUniformMatrix4fv(d.su.viewProj, 1, GL_FALSE, d.viewProj.data());
    glUniform1i(d.su.texture, 0);
    glUniform3f(d.su.lightDir, c.lightDirection.x, c.lightDirection.y, c.lightDirection.z);
    glUniform3f(d.su.lightColor, c.lightColor.r, c.lightColor.g, c.lightColor.b);
    glUniform3f(d.su.ambient, c.ambient.r, c.ambient.g, c.ambient.b);
    glUniform3f(d.su.cameraPos, c.position.x, c.position.y, c.position.z);
    glUniform3f(d.su.cameraForward, c.forward.x, c.forward.y, c.forward.z);
    glUniform4f(d.su.fogColor, c.fogColor.r, c.fogColor.g, c.fogColor.b, c.fogColor.a);
}

void GLBackend::DrawMeshInstances(const Mesh& mesh, int submesh, const Material& material, const Matrix4x4* models,
                                  size_t count, bool fog) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    if (count == 0 || mesh.vertexCount() == 0 || submesh < 0 || submesh >= mesh.subMeshCount()) return;
    const SubMeshDescriptor& sm = mesh.GetSubMesh(submesh);
    if (sm.indexCount == 0) return;
    Impl::GpuMesh& g = d.Upload(mesh);
    // DrawUi may have left its own program current, and ApplyMaterial needs this one.
    glUseProgram(d.sceneProgram);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so drawing the same geometry again is not rejected by its own first
    // pass.
    glDepthFunc(GL_LEQUAL);
    // Front faces wind clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    d.ApplyMaterial(material, fog);
    glBindVertexArray(g.vao);
    d.BindInstances(models, count);
    const GLenum mode = sm.topology == MeshTopology::Lines    ? GL_LINES
                        : sm.topology == MeshTopology::Points ? GL_POINTS
                                                              : GL_TRIANGLES;
    // The offset is in bytes into the bound index buffer: an indexStart of 36 becomes 144.
    glDrawElementsInstanced(mode, sm.indexCount, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(sm.indexStart) * sizeof(int)),
                            static_cast<GLsizei>(count));
    glBindVertexArray(0);
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(count);
    stats_.triangles += sm.indexCount / 3 * static_cast<int>(count);
}

// Uploads the whole geometry anew on each call and draws it once. The uv and colour arrays must be
// at least as long as positions, because they are read without a length check.
void GLBackend::DrawDynamic(const RibbonGeometry& geo, const Material& material, bool fog) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    if (geo.indices.empty()) return;
    d.scratch.resize(geo.positions.size());
    for (size_t i = 0; i < geo.positions.size(); ++i) {
        SceneVertex& v = d.scratch[i];
        v.px = geo.positions[i].x;
        v.py = geo.positions[i].y;
        v.pz = geo.positions[i].z;
        v.nx = 0;
        v.ny = 1;
        v.nz = 0;
        v.u = geo.uv[i].x;
        v.v = geo.uv[i].y;
        v.r = geo.colors[i].r;
        v.g = geo.colors[i].g;
        v.b = geo.colors[i].b;
        v.a = geo.colors[i].a;
    }
    glUseProgram(d.sceneProgram);
    glEnable(GL_DEPTH_TEST);
    // Strips are drawn from both sides, so their winding does not matter.
    glDisable(GL_CULL_FACE);
    d.ApplyMaterial(material, fog);
    // Camera-facing strips are not lit: their colour is the material's and the vertices'.
    if (material.shader == ShaderKind::Lit) glUniform1i(d.su.mode, static_cast<int>(ShaderKind::Unlit));
    glBindVertexArray(d.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.dynVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.scratch.size() * sizeof(SceneVertex)), d.scratch.data(),
                 GL_STREAM_DRAW);
    d.SetupSceneAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.dynIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geo.indices.size() * sizeof(int)),
                 geo.indices.data(), GL_STREAM_DRAW);
    // Attributes 4 to 7 are read per instance, so even a single strip draw must supply one matrix.
    // BindInstances comes after SetupSceneAttributes because it leaves the instance buffer bound
    // to GL_ARRAY_BUFFER.
    const Matrix4x4 identity;
    d.BindInstances(&identity, 1);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(geo.indices.size()), GL_UNSIGNED_INT, nullptr, 1);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(geo.indices.size() / 3);
}

void GLBackend::DrawUi(const UiDrawList& list) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    if (list.indices.empty()) return;
    glUseProgram(d.uiProgram);
    Matrix4x4 m;
    if (list.worldSpace) {
        // World-space lists use the matrix of the latest BeginCamera and are hidden by nearer
        // scene geometry. Other lists use one unit per pixel of the frame size and ignore depth.
        m = d.viewProj;
        glEnable(GL_DEPTH_TEST);
    } else {
        m = Matrix4x4::Ortho(0, static_cast<float>(d.width), 0, static_cast<float>(d.height), -1, 1);
        glDisable(GL_DEPTH_TEST);
    }
    glUniformMatrix4fv(d.uiMatrix, 1, GL_FALSE, m.data());
    glUniform1i(d.uiTexture, 0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // The batches share one vertex and one index buffer and are drawn in list order, so later ones
    // blend over earlier ones. firstIndex counts indices, and GL wants bytes.
    for (const UiBatch& b : list.batches) {
        if (b.indexCount == 0) continue;
        glBindTexture(GL_TEXTURE_2D, d.Texture(b.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(b.firstIndex) * sizeof(uint32_t)));
        ++stats_.uiDrawCalls;
    }
    glBindVertexArray(0);
    // Turns depth writes back on; blending stays enabled, and the next ApplyMaterial sets it
    // either way.
    glDepthMask(GL_TRUE);
}

// Each draw issues its GL commands straight away, so nothing is left to submit here.
void GLBackend::EndFrame() {}

void GLBackend::Finish() {
    [[maybe_unused]] DriverAllocations driverAllocations;
    glFinish();
}

bool GLBackend::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    Impl& d = *impl_;
    width = d.width;
    height = d.height;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL counts rows from the bottom; images from the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With 5 rows, 0 swaps with 4 and 1 with 3, while the middle
    // row 2 stays; a single row needs no swap.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // GL keeps an error until it is read, so this is false also when an earlier call left one
    // pending.
    return glGetError() == GL_NO_ERROR;
}

} // namespace eng
