/*
 * Turns asset names and field descriptions into shared textures, materials and meshes, and turns
 * anything wrong into a logged problem and a placeholder. MaterialRef::Fields() and
 * MeshRef::Fields() first try to share a live object by id, then visit the description, and build
 * only if it changed, looking in the cache before they do. The tables in TheCache() make equal
 * descriptions one object and also remember failed loads and problems already reported.
 * AssetUserScope keeps, per thread, the component whose fields are being visited, so that a report
 * can name it.
 */
#include "platform/render/RenderAssets.h"

#include "platform/io/SceneFile.h"
#include "platform/scene/EngineHost.h"
#include "platform/services/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace eng {
namespace {

// Separate from Cache so that the tables can be cleared, taken out and put back as a whole while
// the root override stays.
struct CacheTables {
    std::map<std::string, TexturePtr, std::less<>> textures;
    std::map<std::string, MaterialPtr, std::less<>> materials;
    // Inline materials and primitive meshes with the same description are one object, so that
    // their draws group.
    std::map<std::string, MaterialPtr, std::less<>> inlineMaterials;
    std::map<std::string, MeshPtr, std::less<>> primitives;
    // Meshes made of the same parts, for the same reason.
    std::map<std::string, MeshPtr, std::less<>> assembled;
    // Keys of Report(), asset and user joined by a line break. Clearing the cache clears these
    // too, so a problem that is still there is logged again.
    std::set<std::string> reported;
};
struct Cache : CacheTables {
    std::filesystem::path rootOverride;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// Live meshes and materials by id, so that a copy of a live object shares them instead of
// rebuilding them from their description ("$live" in the written fields).
template <class T>
std::map<uint32_t, std::weak_ptr<T>>& LiveTable() {
    // Weak pointers, so being listed here keeps no object alive.
    static std::map<uint32_t, std::weak_ptr<T>> table;
    return table;
}
// Lists the object and returns its id for the "$live" field, or 0 for none.
template <class T>
int Publish(const std::shared_ptr<T>& p) {
    if (!p) return 0;
    auto& t = LiveTable<T>();
    // One limit per type, as each instance of the template has its own. Dead entries are swept
    // when the table reaches it: at 64 entries with 40 still alive, the next sweep comes at 144.
    // The limit grows with the table, so the sweeps stay rare.
    static size_t sweepAt = 64;
    if (t.size() >= sweepAt) {
        for (auto it = t.begin(); it != t.end();) it = it->second.expired() ? t.erase(it) : std::next(it);
        sweepAt = t.size() * 2 + 64;
    }
    t[p->id()] = p;
    return static_cast<int>(p->id());
}
// Null for an unknown id and for an object that has died since; the caller then falls back to the
// description.
template <class T>
std::shared_ptr<T> Lookup(int id) {
    auto& t = LiveTable<T>();
    auto it = t.find(static_cast<uint32_t>(id));
    return it == t.end() ? nullptr : it->second.lock();
}

// Per thread, so that objects loading on different threads do not name each other as users.
thread_local const Component* t_user = nullptr;
thread_local const char* t_userType = nullptr;

// Where a string field that was just read sits in its file ("scene.json: object 'A': field 'T.f'").
// The reader only says where when a field is wrong, so a whole-number read of the string asks it.
std::string FieldLocation(FieldVisitor& f, std::string_view name) {
    int probe = 0;
    try {
        f.Int(name, probe);
    } catch (const SceneFileError& e) {
        std::string s = e.what();
        // Keeps the place and drops the complaint, since the expected whole number is only this
        // probe's and would mislead a reader of the log.
        if (auto cut = s.rfind(": expected"); cut != std::string::npos) s.resize(cut);
        return s;
    }
    // No complaint means no place is known, and UserWithLocation() then names the current
    // component instead.
    return {};
}

// Visits one field and turns a bad value into a reported problem instead of a failed load.
template <class T>
bool TryField(FieldVisitor& f, std::string_view name, T& value) {
    // Only SceneFileError is caught; other exceptions still end the load. The message serves as
    // both asset and text, so the same one is logged once.
    try {
        f(name, value);
        return true;
    } catch (const SceneFileError& e) {
        // The reader's message already names the file, the object and the field.
        RenderAssets::Report(e.what(), "", e.what());
        return false;
    }
}

// Six significant digits for each number, so values that differ only beyond that share a key:
// 0.3333333 and 0.3333334 both become 0.333333. Callers also pack vectors into a Color to use it.
std::string Key(const Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.6g,%.6g,%.6g,%.6g;", c.r, c.g, c.b, c.a);
    return buf;
}

std::string UserWithLocation(const std::string& location) {
    return location.empty() ? AssetUserScope::Current() : location;
}

} // namespace

std::string RenderAssets::WhereRead(FieldVisitor& f, std::string_view field) { return FieldLocation(f, field); }

std::filesystem::path RenderAssets::Root() {
    // An empty override counts as none. Next comes the running host's folder, and the folder fixed
    // at build time is used when there is no host.
    if (!TheCache().rootOverride.empty()) return TheCache().rootOverride;
    if (IEngineHost* host = IEngineHost::TryCurrent()) return host->assetsRoot();
    return GW_ASSETS_DIR;
}

void RenderAssets::SetRoot(std::filesystem::path root) {
    TheCache().rootOverride = std::move(root);
    // Cached entries are keyed by names relative to the root, so under a new root they would stand
    // for the wrong files.
    ClearCache();
}

struct RenderAssets::CachedAssets {
    CacheTables tables;
};

// The cast picks the base part alone; assigning a whole Cache would wipe rootOverride too.
void RenderAssets::ClearCache() { static_cast<CacheTables&>(TheCache()) = CacheTables{}; }

std::shared_ptr<RenderAssets::CachedAssets> RenderAssets::ForgetCache() {
    auto out = std::make_shared<CachedAssets>();
    // Moves the tables out and leaves empty ones in a single step. The caller holds the old assets
    // until it passes them to RestoreCache() or lets them go.
    out->tables = std::exchange(static_cast<CacheTables&>(TheCache()), CacheTables{});
    return out;
}

void RenderAssets::RestoreCache(std::shared_ptr<CachedAssets> cached) {
    // What was cached since ForgetCache() is replaced, not merged. The holder is left with
    // moved-from tables, so it serves for one restore.
    if (cached) static_cast<CacheTables&>(TheCache()) = std::move(cached->tables);
}

void RenderAssets::Report(const std::string& asset, const std::string& user, const std::string& what) {
    const std::string key = asset + "\n" + user;
    // Logs once per pair of asset and user, whatever the text says. The same broken file is thus
    // reported for each user, but not on every load.
    if (!TheCache().reported.insert(key).second) return;
    std::string msg = what;
    // Asset and user are put in front only if the text lacks them. Asset "mesh", user "scene.json:
    // object 'A'" and text "bad mesh description" give "scene.json: object 'A': bad mesh
    // description; using a placeholder".
    if (!asset.empty() && what.find(asset) == std::string::npos) msg = "'" + asset + "': " + msg;
    if (!user.empty() && what.find(user) == std::string::npos) msg = user + ": " + msg;
    if (msg.find("; using") == std::string::npos) msg += "; using a placeholder";
    Log::Error(msg);
}

bool RenderAssets::Exists(const std::string& path) {
    if (!IsSafeAssetName(path)) return false;
    std::error_code ec;
    // The overload with an error code returns false for a missing or unreadable path instead of
    // throwing.
    return std::filesystem::is_regular_file(Root() / path, ec);
}

TexturePtr RenderAssets::LoadTexture(const std::string& path, const std::string& user) {
    // The lambda refers to the caller's string, which is fine because it is not used after this
    // call returns.
    return LoadTexture(path, UserFn([&] { return user; }));
}
MaterialPtr RenderAssets::LoadMaterial(const std::string& name, const std::string& user) {
    return LoadMaterial(name, UserFn([&] { return user; }));
}

// The user comes as a function because finding its text may mean probing the reader; it is called
// only when something is reported.
TexturePtr RenderAssets::LoadTexture(const std::string& path, const UserFn& user) {
    auto& cache = TheCache().textures;
    if (auto it = cache.find(path); it != cache.end()) {
        // The file failed earlier and is not tried again, but this may be another user, who gets a
        // report as well. Report() drops the repeats.
        if (it->second->name == "placeholder") Report("texture '" + path + "'", user(), "texture '" + path + "' cannot be read");
        return it->second;
    }
    TexturePtr tex;
    std::string error;
    if (!IsSafeAssetName(path)) {
        error = "not a path inside the assets folder";
    } else {
        tex = Texture2D::Load((Root() / path).string(), &error);
        if (tex) tex->name = path;
    }
    if (!tex) {
        Report("texture '" + path + "'", user(), "texture '" + path + "' cannot be read: " + error);
        tex = Texture2D::Placeholder();
    }
    // The placeholder is stored too, so a broken file costs one attempt until the cache is
    // cleared.
    cache.emplace(path, tex);
    return tex;
}

// Everything that can go wrong with the file is thrown inside the try block and ends in one report
// and the placeholder material. Callers therefore need no error path.
MaterialPtr RenderAssets::LoadMaterial(const std::string& name, const UserFn& user) {
    auto& cache = TheCache().materials;
    const std::string file = "materials/" + name + ".json";
    if (auto it = cache.find(name); it != cache.end()) {
        if (it->second->isPlaceholder) Report("material '" + file + "'", user(), "material '" + file + "' cannot be used");
        return it->second;
    }
    MaterialPtr result;
    try {
        if (!IsSafeAssetName(file)) throw SceneFileError("not a material name");
        std::ifstream in(Root() / file);
        if (!in) throw SceneFileError("the file is missing or unreadable");
        nlohmann::json doc;
        try {
            // The last two arguments make the parser throw on errors and skip comments in the
            // file.
            doc = nlohmann::json::parse(in, nullptr, true, true);
        } catch (const nlohmann::json::exception& e) {
            // nlohmann's text without its "[json.exception.kind.N] " prefix.
            std::string what = e.what();
            if (auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
                what.erase(0, end + 2);
            throw SceneFileError("not valid JSON: " + what);
        }
        if (!doc.is_object()) throw SceneFileError("expected an object of material properties");
        MaterialRef::Desc d;
        // The readers below leave the default in place when a key is absent and throw when its
        // value has the wrong kind.
        auto str = [&](const char* key, std::string& out) {
            if (!doc.contains(key)) return;
            if (!doc[key].is_string()) throw SceneFileError(std::string("field '") + key + "': expected a string");
            out = doc[key].get<std::string>();
        };
        auto col = [&](const char* key, Color& out) {
            if (!doc.contains(key)) return;
            const auto& v = doc[key];
            if (v.is_string()) {
                auto c = Color::FromHex(v.get<std::string>());
                if (!c) throw SceneFileError(std::string("field '") + key + "': expected a colour \"#RRGGBB\"");
                out = *c;
            } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
                // Alpha starts at 1, so [1, 0, 0] is an opaque red.
                float ch[4] = {1, 1, 1, 1};
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) throw SceneFileError(std::string("field '") + key + "': expected numbers");
                    ch[i] = v[i].get<float>();
                }
                out = {ch[0], ch[1], ch[2], ch[3]};
            } else {
                throw SceneFileError(std::string("field '") + key + "': expected a colour [r, g, b, a] or \"#RRGGBB\"");
            }
        };
        auto vec2 = [&](const char* key, Vector2& out) {
            if (!doc.contains(key)) return;
            const auto& v = doc[key];
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                throw SceneFileError(std::string("field '") + key + "': expected [x, y]");
            out = {v[0].get<float>(), v[1].get<float>()};
        };
        static const std::set<std::string> known = {"shader", "blend", "color", "specColor", "shininess",
                                                    "texture", "offset", "scale"};
        // Unknown names are refused so that a misspelt property is reported instead of silently
        // doing nothing. Keys that start with "//" pass as remarks.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!known.count(it.key()) && it.key().rfind("//", 0) != 0)
                throw SceneFileError("field '" + it.key() + "': no such material property");
        std::string shader, blend;
        str("shader", shader);
        str("blend", blend);
        // An empty string counts the same as no entry and keeps the default shader; the blend mode
        // works alike.
        if (!shader.empty()) {
            bool ok = false;
            for (const auto& [n, v] : EnumNames<ShaderKind>::values)
                if (n == shader) {
                    d.shader = static_cast<ShaderKind>(v);
                    ok = true;
                }
            if (!ok) throw SceneFileError("field 'shader': '" + shader + "' is not a shader (Lit, Unlit, Particles)");
        }
        if (!blend.empty()) {
            bool ok = false;
            for (const auto& [n, v] : EnumNames<BlendMode>::values)
                if (n == blend) {
                    d.blend = static_cast<BlendMode>(v);
                    ok = true;
                }
            if (!ok) throw SceneFileError("field 'blend': '" + blend + "' is not a blend mode");
        }
        col("color", d.color);
        col("specColor", d.specColor);
        if (doc.contains("shininess")) {
            if (!doc["shininess"].is_number()) throw SceneFileError("field 'shininess': expected a number");
            d.shininess = doc["shininess"].get<float>();
        }
        str("texture", d.texture);
        vec2("offset", d.offset);
        vec2("scale", d.scale);
        // The material file is named as the texture's user, since that is where a wrong path must
        // be corrected. A bad texture does not fail the material, as LoadTexture() hands back a
        // placeholder.
        result = MaterialRef::Build(d, [&] { return file; });
        result->name = name;
    } catch (const std::exception& e) {
        Report("material '" + file + "'", user(), "material '" + file + "': " + e.what());
        result = Material::Placeholder();
    }
    // Failures are stored too; the isPlaceholder test at the top recognises them on the next
    // request.
    cache.emplace(name, result);
    return result;
}

// ---- Users of assets ----

std::string DescribeUser(const Component& c, const char* type) {
    // Gives text such as "scene 'Level': object 'Door' (MeshFilter)"; the type is left out when
    // null.
    std::string s = "scene '" + c.gameObject().scene().name() + "': object '" + ObjectPath(c.gameObject()) + "'";
    if (type) s += std::string(" (") + type + ")";
    return s;
}

// Scopes nest: the outer user is kept here and put back by the destructor, so they must end in
// reverse order, as local variables do. Only the pointer is stored, so the component has to
// outlive the scope.
AssetUserScope::AssetUserScope(const Component& c, const char* type) : previous_(t_user), previousType_(t_userType) {
    t_user = &c;
    t_userType = type;
}
AssetUserScope::~AssetUserScope() {
    t_user = previous_;
    t_userType = previousType_;
}
std::string AssetUserScope::Current() { return t_user ? DescribeUser(*t_user, t_userType) : std::string(); }

// ---- MaterialRef ----

MaterialPtr MaterialRef::Build(const Desc& d, const RenderAssets::UserFn& user) {
    auto m = std::make_shared<Material>(d.shader);
    m->blend = d.blend;
    m->SetColor(d.color);
    m->SetColor("_SpecColor", d.specColor);
    m->SetFloat("_Shininess", d.shininess);
    m->SetMainTextureOffset(d.offset);
    m->SetMainTextureScale(d.scale);
    if (!d.texture.empty()) m->SetMainTexture(RenderAssets::LoadTexture(d.texture, user));
    return m;
}

// The same calls serve reading and writing. The description is visited even when a live object is
// shared, so that desc_ stays in step with what was read.
void MaterialRef::Fields(FieldVisitor& f) {
    int live = Publish(material_);
    const int liveBefore = live;
    TryField(f, "$live", live);
    bool shared = false;
    // An id different from the one just published must come from a reader. If that object is gone,
    // the description below rebuilds it.
    if (live != liveBefore && live != 0) {
        if (auto m = Lookup<Material>(live)) {
            material_ = m;
            shared = true;
        }
    }
    const Desc before = desc_;
    // Each visit stands on the right of |=, which does not short-circuit, so one bad field does
    // not keep the others from being read and reported.
    bool bad = false;
    bad |= !TryField(f, "asset", desc_.asset);
    bad |= !TryField(f, "shader", desc_.shader);
    bad |= !TryField(f, "blend", desc_.blend);
    bad |= !TryField(f, "color", desc_.color);
    bad |= !TryField(f, "specColor", desc_.specColor);
    bad |= !TryField(f, "shininess", desc_.shininess);
    bad |= !TryField(f, "texture", desc_.texture);
    bad |= !TryField(f, "offset", desc_.offset);
    bad |= !TryField(f, "scale", desc_.scale);
    if (shared) return;
    if (bad) {
        material_ = Material::Placeholder();
        return;
    }
    if (desc_ == before && material_) return; // written out, or nothing new read
    // Nothing is described and there is no material, so the reference stays null instead of
    // getting a default one.
    if (desc_ == before && before == Desc{}) return;
    // A named asset wins over the inline properties, which are then ignored.
    if (!desc_.asset.empty()) {
        material_ = RenderAssets::LoadMaterial(desc_.asset, [&] { return UserWithLocation(FieldLocation(f, "asset")); });
        return;
    }
    const Desc& d = desc_;
    // The key holds each property that Build() uses. One left out would make two different
    // materials share an object.
    const std::string key = std::to_string(static_cast<int>(d.shader)) + "/" + std::to_string(static_cast<int>(d.blend)) +
                            "/" + Key(d.color) + Key(d.specColor) + std::to_string(d.shininess) + "/" + d.texture + "/" +
                            Key(Color(d.offset.x, d.offset.y, d.scale.x, d.scale.y));
    auto& cache = TheCache().inlineMaterials;
    if (auto it = cache.find(key); it != cache.end()) {
        material_ = it->second;
        return;
    }
    // The texture's location is probed only if loading it fails.
    material_ = Build(desc_, [&] { return UserWithLocation(FieldLocation(f, "texture")); });
    cache.emplace(key, material_);
}

// ---- MeshRef ----

MeshPtr PlaceholderMesh() {
    // Made on first use and kept outside the cache, so clearing the cache leaves it alone. All
    // failed references share this object.
    static const MeshPtr m = [] {
        auto mesh = Primitives::Box({0.5f, 0.5f, 0.5f});
        mesh->name = "placeholder";
        return mesh;
    }();
    return m;
}

namespace {
struct PrimitiveName {
    const char* name;
    PrimitiveType type;
};
// Names are matched exactly, including case. "Cube" is a second name for the box.
constexpr PrimitiveName kPrimitives[] = {
    {"Box", PrimitiveType::Box},          {"Cube", PrimitiveType::Box},       {"Sphere", PrimitiveType::Sphere},
    {"Capsule", PrimitiveType::Capsule},  {"Cylinder", PrimitiveType::Cylinder}, {"Plane", PrimitiveType::Plane},
    {"Cone", PrimitiveType::Cone},        {"Quad", PrimitiveType::Quad},       {"Blob", PrimitiveType::Blob},
};
} // namespace

bool MeshRef::Desc::operator==(const Desc& o) const {
    auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (parts.size() != o.parts.size()) return false;
    // Parts are equal when they point to the same mesh object; the contents are not compared.
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].mesh.get() != o.parts[i].mesh.get() || !same(parts[i].pos, o.parts[i].pos) ||
            parts[i].submesh != o.parts[i].submesh)
            return false;
    return primitive == o.primitive && size == o.size && radius == o.radius && height == o.height &&
           segments == o.segments && rings == o.rings && roundness == o.roundness && bulge == o.bulge &&
           vertices == o.vertices && triangles == o.triangles && uv == o.uv;
}

// An error thrown here is caught by the TryField() around "parts", so one bad part makes the whole
// mesh a placeholder.
void MeshPart::Fields(FieldVisitor& f) {
    f("mesh", mesh);
    f("pos", pos);
    f("submesh", submesh);
}

namespace {
// Assemble() makes a list for each submesh up to the highest one named, so the limit keeps a
// mistyped number from creating a huge count.
constexpr int kMaxPartSubmeshes = 16;

// The parts' vertices moved by their offsets, and each part's triangles (all its submeshes) in the
// submesh it names.
MeshPtr Assemble(const std::vector<MeshPart>& parts) {
    // The count follows the highest number: parts in submeshes 0 and 2 give three, with 1 left
    // empty. The caller has already checked that each part has a mesh and a submesh in range.
    int submeshes = 1;
    for (const MeshPart& p : parts) submeshes = std::max(submeshes, p.submesh + 1);
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<std::vector<int>> triangles(static_cast<size_t>(submeshes));
    bool allNormals = true;
    for (const MeshPart& p : parts) {
        const Mesh& m = *p.mesh.get();
        // Indices count from the part's own first vertex. After a first part of 24 vertices, index
        // 0 of the second becomes 24.
        const int base = static_cast<int>(vertices.size());
        for (const Vector3& v : m.vertices()) vertices.push_back(v + p.pos);
        const size_t n = m.vertices().size();
        allNormals &= m.normals().size() == n;
        // Missing normals and UVs are filled with zeros to keep the arrays as long as the vertex
        // list.
        for (size_t i = 0; i < n; ++i) normals.push_back(i < m.normals().size() ? m.normals()[i] : Vector3::zero());
        for (size_t i = 0; i < n; ++i) uv.push_back(i < m.uv().size() ? m.uv()[i] : Vector2(0, 0));
        std::vector<int>& into = triangles[static_cast<size_t>(p.submesh)];
        for (int i : m.triangles()) into.push_back(i + base);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "parts";
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uv));
    // The submeshes must exist before their triangles can be set one by one.
    mesh->SetSubMeshCount(submeshes);
    for (int s = 0; s < submeshes; ++s) mesh->SetTriangles(triangles[static_cast<size_t>(s)], s);
    // If one part lacks normals, those of the whole mesh are worked out again, which replaces the
    // zeros but also the normals the other parts brought.
    if (!allNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace

// Runs like MaterialRef::Fields(). The description is then taken as parts, as a primitive or as
// plain lists, in that order.
void MeshRef::Fields(FieldVisitor& f) {
    int live = Publish(mesh_);
    const int liveBefore = live;
    TryField(f, "$live", live);
    bool shared = false;
    if (live != liveBefore && live != 0) {
        if (auto m = Lookup<Mesh>(live)) {
            mesh_ = m;
            shared = true;
        }
    }
    const Desc before = desc_;
    bool bad = false;
    bad |= !TryField(f, "primitive", desc_.primitive);
    bad |= !TryField(f, "size", desc_.size);
    bad |= !TryField(f, "radius", desc_.radius);
    bad |= !TryField(f, "height", desc_.height);
    bad |= !TryField(f, "segments", desc_.segments);
    bad |= !TryField(f, "rings", desc_.rings);
    bad |= !TryField(f, "roundness", desc_.roundness);
    bad |= !TryField(f, "bulge", desc_.bulge);
    bad |= !TryField(f, "vertices", desc_.vertices);
    bad |= !TryField(f, "triangles", desc_.triangles);
    bad |= !TryField(f, "uv", desc_.uv);
    bad |= !TryField(f, "parts", desc_.parts);
    if (shared) return;
    if (bad) {
        mesh_ = PlaceholderMesh();
        return;
    }
    // Nothing new was read, as when writing out, so a mesh that was set from code stays in place.
    if (desc_ == before) return;
    const Desc& d = desc_;
    auto fail = [&](const std::string& field, const std::string& what) {
        // The location belongs to the field at fault, and the current component stands in when the
        // reader gives none.
        RenderAssets::Report("mesh", UserWithLocation(FieldLocation(f, field)), "bad mesh description: " + what);
        mesh_ = PlaceholderMesh();
    };
    if (!d.parts.empty()) {
        if (!d.primitive.empty() || !d.vertices.empty())
            return fail("parts", "a mesh of parts has no primitive or vertices of its own");
        std::string key;
        for (const MeshPart& p : d.parts) {
            if (!p.mesh) return fail("parts", "every part needs a mesh");
            if (p.submesh < 0 || p.submesh >= kMaxPartSubmeshes)
                return fail("parts", "a part's submesh lies between 0 and " + std::to_string(kMaxPartSubmeshes - 1));
            // Built from mesh ids, so two assemblies are shared only if their parts already are.
            // Cached primitives make that the usual case.
            key += std::to_string(p.mesh->id()) + "@" + Key(Color(p.pos.x, p.pos.y, p.pos.z, 0)) +
                   std::to_string(p.submesh) + "|";
        }
        auto& cache = TheCache().assembled;
        if (auto it = cache.find(key); it != cache.end()) {
            mesh_ = it->second;
            return;
        }
        mesh_ = Assemble(d.parts);
        cache.emplace(key, mesh_);
        return;
    }
    if (!d.primitive.empty()) {
        const PrimitiveName* p = nullptr;
        for (const auto& k : kPrimitives)
            if (d.primitive == k.name) p = &k;
        if (!p) return fail("primitive", "'" + d.primitive + "' is not a primitive (Box, Sphere, Capsule, Cylinder, Plane, Cone, Quad, Blob)");
        const std::string key = d.primitive + "/" + Key(Color(d.size.x, d.size.y, d.size.z, d.radius)) +
                                std::to_string(d.height) + "/" + std::to_string(d.segments) + "/" + std::to_string(d.rings) +
                                "/" + std::to_string(d.roundness) + "/" + std::to_string(d.bulge);
        auto& cache = TheCache().primitives;
        // Looked up before the checks below: only descriptions that passed them get into the
        // cache.
        if (auto it = cache.find(key); it != cache.end()) {
            mesh_ = it->second;
            return;
        }
        // These limits hold for every primitive, including values its shape does not use. A size
        // of 0 passes here, but not for a blob.
        if (d.radius <= 0 || d.height <= 0 || d.size.x < 0 || d.size.y < 0 || d.size.z < 0 || d.segments < 3 ||
            d.segments > 512 || d.rings < 1 || d.rings > 512)
            return fail("primitive", "sizes must be positive and segments between 3 and 512");
        // Written as negated ranges so that a NaN roundness or bulge fails as well.
        if (p->type == PrimitiveType::Blob &&
            (!(d.roundness > 0 && d.roundness <= 1) || !(d.bulge >= 0 && d.bulge <= 1) || d.size.x <= 0 ||
             d.size.y <= 0 || d.size.z <= 0))
            return fail("primitive", "a blob needs a positive size, a roundness in (0, 1] and a bulge in [0, 1]");
        switch (p->type) {
        case PrimitiveType::Box: mesh_ = Primitives::Box(d.size); break;
        case PrimitiveType::Sphere: mesh_ = Primitives::Sphere(d.radius, d.segments, d.rings); break;
        case PrimitiveType::Capsule: mesh_ = Primitives::Capsule(d.radius, d.height, d.segments, d.rings); break;
        case PrimitiveType::Cylinder: mesh_ = Primitives::Cylinder(d.radius, d.height, d.segments); break;
        case PrimitiveType::Plane:
            // Segments count the whole way round, so a quarter of them is used per side: 24 gives
            // 6 cells, and 3 would give 0, which is raised to 1.
            mesh_ = Primitives::Plane({d.size.x, d.size.z}, std::max(1, d.segments / 4), std::max(1, d.segments / 4));
            break;
        case PrimitiveType::Cone: mesh_ = Primitives::Cone(d.radius, d.height, d.segments); break;
        case PrimitiveType::Quad: mesh_ = Primitives::Quad({d.size.x, d.size.y}); break;
        case PrimitiveType::Blob: mesh_ = Primitives::Blob(d.size, d.roundness, d.bulge, std::max(2, d.segments / 4)); break;
        }
        cache.emplace(key, mesh_);
        return;
    }
    // Meshes given as plain lists are not cached, so each reference that reads one gets an object
    // of its own.
    auto m = std::make_shared<Mesh>();
    m->name = "mesh";
    m->SetVertices(d.vertices);
    if (!d.uv.empty()) m->SetUVs(0, d.uv);
    m->SetTriangles(d.triangles);
    std::string why;
    if (d.triangles.size() % 3 != 0) return fail("triangles", "the triangle list's length is not a multiple of 3");
    // Must come before the normals are worked out, since that step follows the indices into the
    // vertex list.
    if (!m->IsValid(&why)) return fail("triangles", why);
    m->RecalculateNormals();
    m->RecalculateBounds();
    // Assigned last, after the checks, so a half-checked mesh does not reach mesh_.
    mesh_ = std::move(m);
}

} // namespace eng
