// Mesh breaking on a 5,046-vertex closed box broken by a 129-box cluster (N = 5):
// - the slicer, the plain step-by-step one (every triangle walked per piece, linear pairing
//   searches) against the module's, checked identical piece for piece first. Target: 10x or more.
// - the largest per-frame work of a frame-spread break under the 21-unit budget: whole engine
//   frames with physics, in processor time of the one thread (target: under 2 ms). worst_frame_ms
//   is the median over breaks of each break's worst frame, worst_frame_max_ms the worst of all;
//   finish_frame_ms is the frame that shows every piece at once, outside the budget.
// - heap allocations per piece of an immediate break with a warm pool.
#include "bench/core/AllocationCounter.h"
#include "framework/kit/meshbreak/BreakOb.h"
#include "framework/kit/meshbreak/BreakObManager.h"
#include "framework/kit/meshbreak/MeshBreakComponents.h"
#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "tests/framework/kit/meshbreak/LiteralSlicer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace Groundwork;
using eng::Vector2;
using eng::Vector3;

constexpr int kFaceCells = 28; // 6 faces of 29 x 29 vertices: 5,046
constexpr float kSize = 6;
constexpr float kEdge = 1.0f;
constexpr int kN = 5;
const Vector3 kImpact(0.4f, 0.3f, -2.6f);

eng::MeshPtr SolidBox() {
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int> t;
    const int n = kFaceCells;
    const float h = kSize / 2;
    auto face = [&](Vector3 origin, Vector3 du, Vector3 dv) {
        const int base = static_cast<int>(v.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float a = static_cast<float>(i) / n, b = static_cast<float>(j) / n;
                v.push_back(origin + du * a + dv * b);
                uv.emplace_back(a, b);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int p = base + j * (n + 1) + i;
                t.insert(t.end(), {p, p + n + 1, p + 1, p + 1, p + n + 1, p + n + 2});
            }
    };
    face({-h, -h, -h}, {kSize, 0, 0}, {0, kSize, 0});
    face({h, -h, h}, {-kSize, 0, 0}, {0, kSize, 0});
    face({-h, -h, h}, {0, 0, -kSize}, {0, kSize, 0});
    face({h, -h, -h}, {0, 0, kSize}, {0, kSize, 0});
    face({-h, h, -h}, {kSize, 0, 0}, {0, 0, kSize});
    face({-h, -h, h}, {kSize, 0, 0}, {0, 0, -kSize});
    auto m = std::make_shared<eng::Mesh>();
    m->SetVertices(std::move(v));
    m->SetUVs(0, std::move(uv));
    m->SetTriangles(std::move(t));
    m->RecalculateBounds();
    return m;
}

const eng::Mesh& Source() {
    static const eng::MeshPtr mesh = SolidBox();
    return *mesh;
}

struct Box {
    Vector3 mn, mx;
};
const std::vector<Box>& Cluster() {
    static const std::vector<Box> boxes = [] {
        std::vector<Box> out;
        const float h = kEdge / 2;
        for (const BoxStep& s : BreakObManager::DiamondOrder(kN)) {
            const Vector3 c(kImpact.x + static_cast<float>(s.dx) * kEdge,
                            kImpact.y + static_cast<float>(s.dy) * kEdge,
                            kImpact.z + static_cast<float>(s.dz) * kEdge);
            out.push_back({c - Vector3(h, h, h), c + Vector3(h, h, h)});
        }
        return out;
    }();
    return boxes;
}

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both slicers over the whole cluster with the same draws; false on the first difference.
bool Identical(int& pieces) {
    MeshSlicer slicer;
    pieces = 0;
    for (const Box& b : Cluster()) {
        literal::OrderedMap ref = literal::Get_VerticesOldNew(Source().vertices(), b.mn, b.mx);
        VerticesOldNew ours = slicer.Select(Source(), b.mn, b.mx);
        if (static_cast<size_t>(ours.size()) != ref.entries.size()) return false;
        if (ours.empty()) continue;
        ++pieces;
        eng::Random::Shared().Seed(static_cast<uint64_t>(pieces));
        const literal::Piece expected =
            literal::CreatMesh(Source(), ref, Razrezaem::random_3_7, TypeBackWall::fat, true, 0.2f);
        eng::Random::Shared().Seed(static_cast<uint64_t>(pieces));
        const ParamMeshBreakOb got =
            slicer.CreatMesh(Source(), ours, Razrezaem::random_3_7, TypeBackWall::fat, true, 0.2f);
        if (got.newVertices->size() != expected.newVertices.size() ||
            *got.newTriangles != expected.newTriangles)
            return false;
        for (size_t k = 0; k < expected.newVertices.size(); ++k)
            if (!SameBits((*got.newVertices)[k], expected.newVertices[k])) return false;
        for (size_t k = 0; k < 6; ++k)
            if (!SameBits((*got.verticesForCol)[k], expected.verticesForCol[k])) return false;
    }
    return true;
}

void BM_Slicer_Literal(benchmark::State& state) {
    int pieces = 0;
    if (!Identical(pieces)) {
        state.SkipWithError("the slicers differ");
        return;
    }
    for (auto _ : state)
        for (const Box& b : Cluster()) {
            literal::OrderedMap sel = literal::Get_VerticesOldNew(Source().vertices(), b.mn, b.mx);
            if (sel.entries.empty()) continue;
            benchmark::DoNotOptimize(
                literal::CreatMesh(Source(), sel, Razrezaem::random_3_7, TypeBackWall::fat, true, 0.2f));
        }
    state.counters["pieces"] = pieces;
    state.counters["boxes"] = static_cast<double>(Cluster().size());
}
BENCHMARK(BM_Slicer_Literal)->Unit(benchmark::kMillisecond);

// A break as the service runs it: one slicer for all boxes, its index of the mesh built by the
// first box. Arg 1: the index is kept from the last break (the mesh did not change).
void BM_Slicer_Ours(benchmark::State& state) {
    int pieces = 0;
    if (!Identical(pieces)) {
        state.SkipWithError("the slicers differ");
        return;
    }
    auto slicer = std::make_unique<MeshSlicer>();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            slicer = std::make_unique<MeshSlicer>();
            state.ResumeTiming();
        }
        for (const Box& b : Cluster()) {
            VerticesOldNew sel = slicer->Select(Source(), b.mn, b.mx);
            if (sel.empty()) continue;
            benchmark::DoNotOptimize(
                slicer->CreatMesh(Source(), sel, Razrezaem::random_3_7, TypeBackWall::fat, true, 0.2f));
        }
    }
    state.counters["pieces"] = pieces;
}
BENCHMARK(BM_Slicer_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- breaks in a running engine ----

// Runs an action from its frame hook, as a weapon or a script calls the service.
class Trigger : public eng::Component {
public:
    std::function<void()> action;
    void Update() override {
        if (!action) return;
        auto a = std::move(action);
        action = nullptr;
        a();
    }
};

class Scene {
public:
    Scene() {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterPhysicsComponents(r);
        RegisterMeshBreakComponents(r);
        eng::EngineOptions o;
        o.loadProjectContext = false;
        o.dataDir = std::filesystem::temp_directory_path() / "gw-bench-kit";
        engine = std::make_unique<eng::Engine>(o);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
        const nlohmann::json doc = {{"objects",
                                     {{{"name", "MeshBreak"},
                                       {"components",
                                        {{{"type", "BreakObFactory"},
                                          {"poolSize", 200},
                                          {"PrefabBreakOb", "kit/meshbreak/piece_std"}},
                                         {{"type", "BreakObManager"}}}}},
                                      {{"name", "Ground"},
                                       {"pos", {0, -4, 0}},
                                       {"components", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}}}}}}}};
        std::string error;
        if (!engine->LoadSceneDocument(doc, "scenes/bench.json", "bench", &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        service = engine->world().Find("MeshBreak")->GetComponent<BreakObManager>();
        eng::GameObject* t = engine->world().activeScene().CreateGameObject("Trigger");
        trigger = t->AddComponent<Trigger>();
        target = engine->world().activeScene().CreateGameObject("Target");
        filter = target->AddComponent<eng::MeshFilter>();
        target->AddComponent<eng::MeshRenderer>()->SetSharedMaterials({std::make_shared<eng::Material>()});
        breakable = target->AddComponent<BreakObTarget>();
        engine->world().StartLifecycle({t, target});
    }

    // The object whole again, its pieces back in the pool.
    void Reset() {
        for (auto* p : engine->world().FindObjectsOfType<BreakObPiece>(true)) p->Dispose();
        filter->SetMesh(std::make_shared<eng::Mesh>(Source()));
        breakable->isNeedDelOb = false;
        breakable->typeBackWallOskol = TypeBackWall::fat;
        breakable->typeBackWallStand = TypeBackWall::thin;
        breakable->countPowerBox = kN;
        breakable->lengthPowerBox = kEdge;
    }

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::HeadlessDriver> driver;
    BreakObManager* service = nullptr;
    Trigger* trigger = nullptr;
    eng::GameObject* target = nullptr;
    eng::MeshFilter* filter = nullptr;
    BreakObTarget* breakable = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Milliseconds of this thread's processor time: the work of a frame on one core, without the time
// other programs on the machine take the core away.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// One frame-spread break per iteration, started from a frame hook (a fresh copy of the mesh, so
// its first frame also indexes the mesh); the work of each whole frame (hooks, routine, physics)
// while it builds, and of the frame whose hook requests the finish and shows every piece.
void BM_LazyBreakFrames(benchmark::State& state) {
    Scene& s = TheScene();
    std::vector<double> worstPerBreak;
    double worst = 0, finish = 0, sum = 0;
    long long frames = 0, pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        s.driver->RunFrames(2);
        state.ResumeTiming();
        HandleLazyBreakObPtr h;
        s.trigger->action = [&] { h = s.service->BreakObject_LazyStart(s.target, kImpact); };
        double worstHere = 0;
        do {
            const double t0 = CpuMs();
            s.driver->Step();
            const double ms = CpuMs() - t0;
            worstHere = std::max(worstHere, ms);
            sum += ms;
            ++frames;
        } while (h && !h->isAllMeshRedy);
        worstPerBreak.push_back(worstHere);
        worst = std::max(worst, worstHere);
        pieces += static_cast<long long>(h->ListBreakOb.size());
        s.trigger->action = [&] { s.service->BreakObject_LazyFinish(h); };
        const double t0 = CpuMs();
        s.driver->Step();
        finish = std::max(finish, CpuMs() - t0);
    }
    const double breaks = static_cast<double>(worstPerBreak.size());
    std::sort(worstPerBreak.begin(), worstPerBreak.end());
    state.counters["worst_frame_ms"] = worstPerBreak.empty() ? 0 : worstPerBreak[worstPerBreak.size() / 2];
    state.counters["worst_frame_max_ms"] = worst;
    state.counters["mean_frame_ms"] = frames ? sum / static_cast<double>(frames) : 0;
    state.counters["frames_per_break"] = breaks > 0 ? static_cast<double>(frames) / breaks : 0;
    state.counters["pieces"] = breaks > 0 ? static_cast<double>(pieces) / breaks : 0;
    state.counters["finish_frame_ms"] = finish;
}
BENCHMARK(BM_LazyBreakFrames)->Unit(benchmark::kMillisecond);

// Heap allocations of an immediate break with a warm pool (every piece comes from the pool), per
// piece: slicing, loading the piece's mesh and collider, the stand rebuild shared out.
void BM_ImmediateBreakAllocations(benchmark::State& state) {
    Scene& s = TheScene();
    long long allocations = 0, pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        const long long a0 = AllocationCount();
        state.ResumeTiming();
        s.service->BreakObject(s.target, kImpact);
        state.PauseTiming();
        allocations += AllocationCount() - a0;
        int out = 0;
        for (auto* p : s.engine->world().FindObjectsOfType<BreakObPiece>(true)) out += p->isOut() ? 1 : 0;
        pieces += out;
        state.ResumeTiming();
    }
    state.counters["pieces"] =
        state.iterations() ? static_cast<double>(pieces) / static_cast<double>(state.iterations()) : 0;
    state.counters["allocs_per_piece"] =
        pieces ? static_cast<double>(allocations) / static_cast<double>(pieces) : 0;
}
BENCHMARK(BM_ImmediateBreakAllocations)->Unit(benchmark::kMillisecond);

// Prints the ratio of the plain slicer's time to ours once the runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto lit = times.find("BM_Slicer_Literal");
        for (const char* ours : {"BM_Slicer_Ours/0", "BM_Slicer_Ours/1"}) {
            const auto it = times.find(ours);
            if (lit != times.end() && it != times.end() && it->second > 0)
                std::printf("slicer speed-up, plain / %s: %.1fx (target: 10x or more)\n", ours,
                            lit->second / it->second);
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
