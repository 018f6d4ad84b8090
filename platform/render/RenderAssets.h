#pragma once
// Render assets from the assets folder: textures, material files (materials/<name>.json) and the
// reflected fields that name them in scene and template files. Each asset is read once and shared.
// A missing or broken asset gives one clear message naming the asset and who uses it, and a
// placeholder that is impossible to miss (magenta) instead of a crash.
//
// Material file, or the same keys inline where a component lists a material:
//   { "shader": "Lit" | "Unlit" | "Particles", "blend": "Opaque" | "Transparent" | "Additive",
//     "color": "#RRGGBB" | [r, g, b, a], "specColor": ..., "shininess": 24,
//     "texture": "sprites/trail.png", "offset": [x, y], "scale": [x, y] }
// A component field names a material file with { "asset": "demo/ground" }.
#include "platform/io/Fields.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Component;

class RenderAssets {
public:
    // The assets folder: the running engine's, else the one this build was made from.
    static std::filesystem::path Root();
    // Overrides Root() (tests); empty restores the default.
    static void SetRoot(std::filesystem::path root);

    // user names who asked ("scene 'demo': object 'Ground' (MeshRenderer)") for the message.
    static TexturePtr LoadTexture(const std::string& path, const std::string& user);
    static MaterialPtr LoadMaterial(const std::string& name, const std::string& user);
    // The same, with the user worked out only when there is something to report.
    using UserFn = std::function<std::string()>;
    static TexturePtr LoadTexture(const std::string& path, const UserFn& user);
    static MaterialPtr LoadMaterial(const std::string& name, const UserFn& user);
    // Whether the asset file exists and lies inside the assets folder.
    static bool Exists(const std::string& path);
    // Forgets every cached asset (and which failures were already reported).
    static void ClearCache();
    // The same, handing the cache over; RestoreCache puts it back (a reload from edited files that
    // was refused: what runs keeps getting the assets it was built with).
    struct CachedAssets;
    static std::shared_ptr<CachedAssets> ForgetCache();
    static void RestoreCache(std::shared_ptr<CachedAssets> cached);

    // Where a string field that a visitor has just read sits in its file ("scene.json: object 'A':
    // field 'T.f'"), or empty when the visitor does not read a file.
    static std::string WhereRead(FieldVisitor& f, std::string_view field);
    // Reports an asset problem once per asset and user.
    static void Report(const std::string& asset, const std::string& user, const std::string& what);
};

// Describes a component for asset messages: "scene 'x': object 'A/B' (Type)".
std::string DescribeUser(const Component& c, const char* type);

// While alive, asset fields read by visitors name this component in their messages.
class AssetUserScope {
public:
    AssetUserScope(const Component& c, const char* type);
    ~AssetUserScope();
    AssetUserScope(const AssetUserScope&) = delete;
    AssetUserScope& operator=(const AssetUserScope&) = delete;
    static std::string Current();

private:
    const Component* previous_;
    const char* previousType_;
};

// A material field: names a material file or describes one inline; shares the resolved material.
class MaterialRef {
public:
    MaterialRef() = default;
    MaterialRef(MaterialPtr m) : material_(std::move(m)) {}

    Material* get() const { return material_.get(); }
    Material* operator->() const { return material_.get(); }
    Material& operator*() const { return *material_; }
    explicit operator bool() const { return material_ != nullptr; }
    const MaterialPtr& ptr() const { return material_; }
    friend bool operator==(const MaterialRef& a, const MaterialRef& b) { return a.material_ == b.material_; }

    void Fields(FieldVisitor& f);

private:
    struct Desc {
        std::string asset;
        ShaderKind shader = ShaderKind::Lit;
        BlendMode blend = BlendMode::Opaque;
        Color color = Color::white();
        Color specColor{0.2f, 0.2f, 0.2f, 1};
        float shininess = 24;
        std::string texture;
        Vector2 offset{0, 0};
        Vector2 scale{1, 1};
        bool operator==(const Desc&) const = default;
    };
    Desc desc_;
    MaterialPtr material_;
    friend class RenderAssets;
    static MaterialPtr Build(const Desc& d, const RenderAssets::UserFn& user);
};

// A mesh field: a procedural primitive, or vertices and triangles written out.
//   { "primitive": "Sphere", "radius": 0.5, "segments": 24 }  or
//   { "primitive": "Blob", "size": [2, 1.6, 2], "roundness": 0.4, "bulge": 0.12, "segments": 48 }  or
//   (a blob's segments count around it, a quarter per face side)
//   { "vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...], "uv": [[u, v], ...] }  or
//   { "parts": [ { "mesh": { "primitive": "Sphere", ... }, "pos": [0, 1, 0], "submesh": 1 }, ... ] }
//   (one mesh out of several, each moved by pos and drawn as its submesh: a model of a few pieces
//   that stays one object, drawn with one material per submesh)
struct MeshPart;
class MeshRef {
public:
    MeshRef() = default;
    MeshRef(MeshPtr m);
    Mesh* get() const { return mesh_.get(); }
    Mesh* operator->() const { return mesh_.get(); }
    explicit operator bool() const { return mesh_ != nullptr; }
    const MeshPtr& ptr() const { return mesh_; }

    void Fields(FieldVisitor& f);

private:
    struct Desc {
        std::string primitive; // empty: written out
        Vector3 size{1, 1, 1};
        float radius = 0.5f;
        float height = 2;
        int segments = 24;
        int rings = 16;
        float roundness = 0.3f; // Blob
        float bulge = 0.1f;     // Blob
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        std::vector<Vector2> uv;
        std::vector<MeshPart> parts;
        bool operator==(const Desc&) const;
    };
    Desc desc_;
    MeshPtr mesh_;
};

struct MeshPart {
    MeshRef mesh;
    Vector3 pos;
    int submesh = 0;
    void Fields(FieldVisitor& f);
};

// Defined once MeshPart is complete: building a reference builds its description's part list.
inline MeshRef::MeshRef(MeshPtr m) : mesh_(std::move(m)) {}

// The magenta box that stands in for a mesh description that cannot be built.
MeshPtr PlaceholderMesh();

} // namespace eng

ENG_ENUM_NAMES(eng::ShaderKind, {"Lit", 0}, {"Unlit", 1}, {"Particles", 2});
ENG_ENUM_NAMES(eng::BlendMode, {"Opaque", 0}, {"Transparent", 1}, {"Additive", 2});
