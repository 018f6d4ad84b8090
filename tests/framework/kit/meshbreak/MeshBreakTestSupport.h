#pragma once
// Meshes to break, a bit-exact comparison of pieces, and a headless engine with physics, the piece
// pool and a break service.
#include "LiteralSlicer.h"

#include "framework/kit/meshbreak/BreakOb.h"
#include "framework/kit/meshbreak/BreakObManager.h"
#include "framework/kit/meshbreak/MeshBreakComponents.h"
#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace meshbreaktest {

using namespace Groundwork;
using eng::Vector2;
using eng::Vector3;
using nlohmann::json;

// A mesh from positions and per-submesh triangle lists; UVs from x and y.
inline eng::MeshPtr MakeMesh(std::vector<Vector3> vertices, const std::vector<std::vector<int>>& subMeshes) {
    auto m = std::make_shared<eng::Mesh>();
    std::vector<Vector2> uv;
    for (const Vector3& v : vertices) uv.emplace_back(v.x * 0.25f + 0.5f, v.y * 0.25f + 0.5f);
    m->SetVertices(std::move(vertices));
    m->SetUVs(0, std::move(uv));
    m->SetSubMeshCount(static_cast<int>(subMeshes.size()));
    for (size_t s = 0; s < subMeshes.size(); ++s) m->SetTriangles(subMeshes[s], static_cast<int>(s));
    m->RecalculateBounds();
    return m;
}

// A grid in the x-y plane at depth z from (x0, y0), nx by ny cells of size cell, two triangles per
// cell. The rows of cells are split over `subMeshes` submeshes (an empty one where a share is 0).
inline eng::MeshPtr GridMesh(int nx, int ny, float cell = 0.5f, float x0 = -2, float y0 = -2, float z = 0,
                             std::vector<int> rowsPerSubMesh = {}) {
    std::vector<Vector3> v;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            v.emplace_back(x0 + static_cast<float>(i) * cell, y0 + static_cast<float>(j) * cell, z);
    if (rowsPerSubMesh.empty()) rowsPerSubMesh = {ny};
    std::vector<std::vector<int>> subs;
    int row = 0;
    for (int rows : rowsPerSubMesh) {
        std::vector<int> t;
        for (int r = 0; r < rows && row < ny; ++r, ++row)
            for (int i = 0; i < nx; ++i) {
                const int a = row * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
                t.insert(t.end(), {a, c, b, b, c, d});
            }
        subs.push_back(std::move(t));
    }
    return MakeMesh(std::move(v), subs);
}

// A closed box of (n+1)^2 vertices per face, centred on the origin: a solid to break.
inline eng::MeshPtr SolidBox(int n, float size) {
    std::vector<Vector3> v;
    std::vector<int> t;
    const float h = size / 2;
    auto face = [&](Vector3 origin, Vector3 du, Vector3 dv) {
        const int base = static_cast<int>(v.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                v.push_back(origin + du * (static_cast<float>(i) / static_cast<float>(n)) +
                            dv * (static_cast<float>(j) / static_cast<float>(n)));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = base + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                t.insert(t.end(), {a, c, b, b, c, d});
            }
    };
    face({-h, -h, -h}, {size, 0, 0}, {0, size, 0});
    face({h, -h, h}, {-size, 0, 0}, {0, size, 0});
    face({-h, -h, h}, {0, 0, -size}, {0, size, 0});
    face({h, -h, -h}, {0, 0, size}, {0, size, 0});
    face({-h, h, -h}, {size, 0, 0}, {0, 0, size});
    face({-h, -h, h}, {size, 0, 0}, {0, 0, -size});
    return MakeMesh(std::move(v), {t});
}

// Tiny triangles, one around each centre, each well inside a box of edge `edge` around it.
inline eng::MeshPtr Specks(const std::vector<Vector3>& centres, float edge) {
    std::vector<Vector3> v;
    std::vector<int> t;
    const float r = edge * 0.1f;
    for (const Vector3& c : centres) {
        const int base = static_cast<int>(v.size());
        v.insert(v.end(), {c + Vector3(-r, -r, 0), c + Vector3(0, r, 0), c + Vector3(r, -r, 0)});
        t.insert(t.end(), {base, base + 1, base + 2});
    }
    return MakeMesh(std::move(v), {t});
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(const Vector2& a, const Vector2& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }

// Empty when the module's piece equals the plain one bit for bit, else what differs first.
inline std::string Differences(const ParamMeshBreakOb& ours, const literal::Piece& ref) {
    auto vecs = [](const char* what, const std::vector<Vector3>& a,
                   const std::vector<Vector3>& b) -> std::string {
        if (a.size() != b.size())
            return std::string(what) + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameBits(a[i], b[i])) return std::string(what) + " differs at " + std::to_string(i);
        return "";
    };
    if (auto d = vecs("newVertices", *ours.newVertices, ref.newVertices); !d.empty()) return d;
    if (auto d = vecs("verticesForCol", *ours.verticesForCol, ref.verticesForCol); !d.empty()) return d;
    if (*ours.newTriangles != ref.newTriangles) return "newTriangles differ";
    if (ours.newUV1->size() != ref.newUV1.size()) return "newUV1 sizes differ";
    for (size_t i = 0; i < ref.newUV1.size(); ++i)
        if (!SameBits((*ours.newUV1)[i], ref.newUV1[i])) return "newUV1 differs at " + std::to_string(i);
    if (ours.newSubMesh->size() != ref.newSubMesh.size()) return "newSubMesh sizes differ";
    for (size_t i = 0; i < ref.newSubMesh.size(); ++i) {
        const auto &a = (*ours.newSubMesh)[i], &b = ref.newSubMesh[i];
        if (a.indexStart != b.indexStart || a.indexCount != b.indexCount || a.topology != b.topology)
            return "newSubMesh differs at " + std::to_string(i);
    }
    if (!SameBits(ours.offsetCenter, ref.offsetCenter)) return "offsetCenter differs";
    return "";
}

inline std::vector<int> Keys(const literal::OrderedMap& m) {
    std::vector<int> k;
    for (const auto& e : m.entries) k.push_back(e.first);
    return k;
}

// Runs an action in its frame hook, as gameplay code calls the break service.
class FrameCaller : public eng::Component {
public:
    std::function<void()> action;
    void Update() override {
        if (!action) return;
        auto a = std::move(action);
        action = nullptr;
        a();
    }
};

// A headless engine with physics, a piece pool and a break service from the shipped templates.
class MeshBreakScene : public ::testing::Test {
protected:
    MeshBreakScene() {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterPhysicsComponents(r);
        RegisterMeshBreakComponents(r);
        eng::Physics::ResetSettings();
        eng::EngineOptions o;
        o.loadProjectContext = false;
        o.dataDir = std::filesystem::temp_directory_path() / "gw-meshbreak-test";
        engine = std::make_unique<eng::Engine>(o);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
        eng::Random::Shared().Seed(7);
    }

    // The scene: the break service (of `manager` kind) with `poolSize` pieces of `piece`.
    void Load(const std::string& manager = "BreakObManager",
              const std::string& piece = "kit/meshbreak/piece_std", int poolSize = 4) {
        json objects =
            json::array({{{"name", "MeshBreak"},
                          {"components",
                           {{{"type", "BreakObFactory"}, {"poolSize", poolSize}, {"PrefabBreakOb", piece}},
                            {{"type", manager}}}}}});
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", objects}}, "scenes/meshbreak.json",
                                              "meshbreak", &error))
            << error;
        service = engine->world().Find("MeshBreak")->GetComponent<BreakObManager>();
        ASSERT_NE(service, nullptr);
    }

    // A breakable object with its own copy of mesh, one material per submesh.
    eng::GameObject* Breakable(const eng::MeshPtr& mesh, Vector3 pos = {}, eng::Transform* parent = nullptr) {
        eng::GameObject* go = engine->world().activeScene().CreateGameObject("Target");
        if (parent) go->transform().SetParent(parent, false);
        go->transform().SetPosition(pos);
        go->AddComponent<eng::MeshFilter>()->SetMesh(std::make_shared<eng::Mesh>(*mesh));
        auto* renderer = go->AddComponent<eng::MeshRenderer>();
        std::vector<eng::MaterialPtr> materials;
        for (int s = 0; s < mesh->subMeshCount(); ++s) materials.push_back(std::make_shared<eng::Material>());
        renderer->SetSharedMaterials(materials);
        target = go->AddComponent<BreakObTarget>();
        engine->world().StartLifecycle({go});
        return go;
    }

    eng::MemoryPool<AbstractBreakOb, ParamBreakObFactory>& Pool() { return *service->breakObFactory->pool(); }
    // Pieces out of the pool, in the order their objects were made.
    std::vector<BreakObPiece*> OutPieces() {
        std::vector<BreakObPiece*> out;
        for (auto* p : engine->world().FindObjectsOfType<BreakObPiece>(true))
            if (p->isOut()) out.push_back(p);
        return out;
    }
    static bool Parked(const BreakObPiece& p) {
        return p.transform().position() == BreakObPiece::kParking && p._rigidbody->isKinematic;
    }
    int CountParked() {
        int n = 0;
        for (auto* p : OutPieces()) n += Parked(*p) ? 1 : 0;
        return n;
    }
    void Frames(int n) { driver->RunFrames(n); }
    // Runs one frame with f called from a frame hook, so a routine it starts waits for the next frame.
    void InFrame(std::function<void()> f) {
        eng::GameObject* go = engine->world().Find("Caller");
        if (!go) {
            go = engine->world().activeScene().CreateGameObject("Caller");
            go->AddComponent<FrameCaller>();
            engine->world().StartLifecycle({go});
        }
        go->GetComponent<FrameCaller>()->action = std::move(f);
        Frames(1);
    }

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::HeadlessDriver> driver;
    BreakObManager* service = nullptr;
    BreakObTarget* target = nullptr;
};

} // namespace meshbreaktest
