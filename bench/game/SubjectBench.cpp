// The subject service per frame on a level of 5,000 subjects while the blob runs and grows, against a
// brute-force reclassification of every subject every frame. Prints the time per frame of each,
// their ratio, and the heap allocations per frame outside and in frames that show or hide
// highlight rings. Each runs twice: with the shipped ring, and with a bare ring that shows the cost
// of the walks apart from what showing a ring costs.
#include "bench/core/AllocationCounter.h"
#include "framework/pools/EffectManager.h"
#include "framework/pools/PoolsComponents.h"
#include "framework/states/StatesComponents.h"
#include "game/flow/GameManager.h"
#include "game/level/LevelComponents.h"
#include "game/level/Subject.h"
#include "game/level/SubjectManager.h"
#include "game/player/PL_Main.h"
#include "platform/app/Headless.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiComponents.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <memory>
#include <random>

namespace {

using namespace Runner;
using nlohmann::json;

// The CI smoke run (GW_BENCH_SMOKE set) plays a short stretch of a small level.
const bool kSmoke = std::getenv("GW_BENCH_SMOKE") != nullptr;
const int kSubjects = kSmoke ? 300 : 5000;
constexpr float kLevelLength = 2000;
const int kFrames = kSmoke ? 120 : 3000; // 50 s of play at 60 frames per second
const int kRuns = kSmoke ? 1 : 2;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kEatEvery = 20; // frames between two growths of the blob

class BenchFlow : public GameManager {
public:
    void Inject(eng::Injector&) override {}
    void Awake() override { pl_Main = scene().world().FindObjectOfType<PL_Main>(); }
    void OnEnable() override {}
    void Start() override { isStatusGame_Game = true; }
};

class BenchPlayer : public PL_Main {
public:
    void Inject(eng::Injector&) override {}
    void OnEnable() override {}
    void CheckScene(const eng::Scene&, std::vector<std::string>&) const override {}
};

class BenchSubject : public Subject {
public:
    SubjectManager* subjectManager = nullptr;
    float size = 0.2f;
    void Fields(eng::FieldVisitor& f) override { f("size", size); }
    void Inject(eng::Injector& in) override {
        Subject::Inject(in);
        in(subjectManager);
    }
    void Awake() override {
        CreatSubject(*subjectManager);
        scaleSize = size;
    }
    bool Del(bool) override {
        subjectManager->Remove_Subject(this);
        isMeCanEat = false;
        return true;
    }
};

json Level(const std::string& ring) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> u(0, 1);
    json objects = json::array(
        {{{"name", "Services"},
          {"components",
           {{{"type", "SceneState"}},
            {{"type", "BenchFlow"}},
            {{"type", "SubjectManager"}},
            {{"type", "EffectFactory"},
             {"effectSablonS",
              {{{"typeEffect", "CanEat"}, {"prefabEffect", ring}, {"poolSize", kSmoke ? 20 : 1500}},
               {{"typeEffect", "Magic"}, {"prefabEffect", "pools/effect_magic"}, {"poolSize", 1}},
               {{"typeEffect", "KaPow"}, {"prefabEffect", "pools/effect_kapow"}, {"poolSize", 1}}}}},
            {{"type", "EffectManager"}}}}},
         {{"name", "Player"}, {"components", {{{"type", "BenchPlayer"}}}}}});
    for (int i = 0; i < kSubjects; ++i) {
        const float z = 5 + u(gen) * kLevelLength * static_cast<float>(kSubjects) / 5000.0f;
        // Bigger things further along, as a level is built.
        const float size = (0.1f + z / kLevelLength * 6.0f) * (0.5f + 1.5f * u(gen));
        objects.push_back({{"name", "S"},
                           {"tag", "Subject"},
                           {"layer", 6},
                           {"pos", {u(gen) * 8 - 4, 0, z}},
                           {"components",
                            {{{"type", "BenchSubject"}, {"size", size}},
                             {{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}}}},
                             {{"type", "MeshRenderer"}}}}});
    }
    return objects;
}

// The shipped assets, plus a bare ring: the ring kind on an object with nothing else.
const std::filesystem::path& AssetsDir() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() / ("gw-bench-subjects-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d / "templates");
        for (const char* sub : {"templates/pools", "materials", "sprites", "fonts"})
            fs::copy(fs::path(GW_ASSETS_DIR) / sub, d / sub, fs::copy_options::recursive);
        std::ofstream(d / "templates/bench_ring.json")
            << R"({ "name": "Ring", "components": [ { "type": "Effect_CanEat" } ] })";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("gw-bench-subjects-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

// What every frame of the service costs, and what it allocates.
struct Totals {
    double seconds = 0;
    double secondsQuiet = 0, secondsSpawning = 0;
    long long allocsQuiet = 0, framesQuiet = 0;
    long long allocsSpawning = 0, framesSpawning = 0;
    long long shown = 0, hidden = 0; // rings
    void Add(const Totals& o) {
        seconds += o.seconds;
        secondsQuiet += o.secondsQuiet;
        secondsSpawning += o.secondsSpawning;
        allocsQuiet += o.allocsQuiet;
        framesQuiet += o.framesQuiet;
        allocsSpawning += o.allocsSpawning;
        framesSpawning += o.framesSpawning;
        shown += o.shown;
        hidden += o.hidden;
    }
};

// A brute force: every subject reclassified and window-tested every frame. Out of line, so that a
// profiler can count it apart from the frame around it (one call per frame).
[[gnu::noinline]] void BruteForce(SubjectManager& m, float S, float z) {
    const float lo = S / 5, hi = S * 0.5f;
    for (int i = 0; i < m.countSubjectS; ++i) {
        Subject* s = m.subjectS[static_cast<size_t>(i)].get();
        if (!s || s->isDel) continue;
        const bool small = s->scaleSize < lo, big = s->scaleSize > hi;
        if (!small && !big) {
            if (!s->isMeCanEat) s->Color_ON(1);
        } else if (s->isMeCanEat || (small && !s->gameObject().CompareTag(kTagSubjectLeft))) {
            s->Color_OFF(1, small);
        }
        const float sz = s->transform().position().z;
        const bool inWindow = sz >= z - SubjectManager::kBehind * S && sz <= z + SubjectManager::kAhead * S;
        if (s->isMeCanEat && inWindow)
            s->Go_LightCanEat();
        else
            s->Off_LightCanEat();
    }
}

class Run {
public:
    explicit Run(const std::string& ring) {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterUiComponents(r);
        Groundwork::RegisterStatesComponents(r);
        Groundwork::RegisterPoolsComponents(r);
        RegisterLevelComponents(r);
        r.Register<BenchFlow>("BenchFlow");
        r.Register<BenchPlayer>("BenchPlayer");
        r.Register<BenchSubject>("BenchSubject");
        eng::EngineOptions o;
        o.assetsDir = AssetsDir();
        o.dataDir = std::filesystem::temp_directory_path();
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        engine->tweens().SetCapacity(kSmoke ? 500 : 8000, kSmoke ? 100 : 1000);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
        eng::Random::Shared().Seed(3);
        std::string error;
        if (!engine->LoadSceneDocument(json{{"objects", Level(ring)}}, "scenes/bench.json", "bench", &error))
            throw std::runtime_error(error);
        driver->Step();
        manager = engine->world().Find("Services")->GetComponent<SubjectManager>();
        player = engine->world().Find("Player")->GetComponent<PL_Main>();
    }

    // Which subjects have a ring; a frame that changes it shows or hides rings.
    void Lit(std::vector<char>& out) const {
        out.resize(manager->subjectS.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const Subject* s = manager->subjectS[i].get();
            out[i] = s && s->isLightCanEat;
        }
    }

    // One frame of play: the blob runs, eats now and then, and the service (or the brute force) runs.
    template <class Work>
    void Frame(int frame, Totals& totals, Work&& work) {
        eng::Transform& t = player->transform();
        const float S = player->sizePlayer;
        t.SetPosition(t.position() + eng::Vector3(0, 0, 5 * S * kFrame));
        if (frame % kEatEvery == kEatEvery - 1) player->sizePlayer += 0.1f;
        Lit(litBefore);
        const long long before = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        const long long allocs = AllocationCount() - before;
        const double took = std::chrono::duration<double>(t1 - t0).count();
        totals.seconds += took;
        // Showing a ring takes it from the pool and starts its tweens; hiding one puts it back.
        Lit(litAfter);
        for (size_t i = 0; i < litAfter.size(); ++i) {
            totals.shown += litAfter[i] > litBefore[i];
            totals.hidden += litAfter[i] < litBefore[i];
        }
        if (litAfter != litBefore) {
            totals.allocsSpawning += allocs;
            totals.secondsSpawning += took;
            ++totals.framesSpawning;
        } else {
            totals.allocsQuiet += allocs;
            totals.secondsQuiet += took;
            ++totals.framesQuiet;
        }
        driver->Step();
    }

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::HeadlessDriver> driver;
    SubjectManager* manager = nullptr;
    PL_Main* player = nullptr;
    std::vector<char> litBefore, litAfter;
};

// Seconds per frame, by ring template and by contender; rings shown and hidden per frame; and the
// seconds one ring takes to show and to hide.
std::map<std::string, std::map<std::string, double>> g_perFrame;
std::map<std::string, std::map<std::string, std::pair<double, double>>> g_ringsPerFrame;
std::map<std::string, std::pair<double, double>> g_ringCost;
// Heap allocations per frame of the service: in frames without ring changes, in frames with some.
std::map<std::string, std::pair<double, double>> g_serviceAllocs;
// Heap allocations of a ring: per first use of a pooled instance, per later show, per later hide.
std::map<std::string, std::array<double, 3>> g_ringAllocs;

double AllocsQuiet(const Totals& t) {
    return t.framesQuiet ? static_cast<double>(t.allocsQuiet) / static_cast<double>(t.framesQuiet) : 0.0;
}
double AllocsSpawning(const Totals& t) {
    return t.framesSpawning ? static_cast<double>(t.allocsSpawning) / static_cast<double>(t.framesSpawning) : 0.0;
}

void Report(benchmark::State& state, const Totals& t, long long frames) {
    const double perFrame = t.seconds / static_cast<double>(frames);
    state.counters["us_per_frame"] = perFrame * 1e6;
    state.counters["allocs_per_other_frame"] = AllocsQuiet(t);
    state.counters["allocs_per_ring_frame"] = AllocsSpawning(t);
    state.counters["ring_frames"] = static_cast<double>(t.framesSpawning);
    state.counters["us_per_ring_frame"] =
        t.framesSpawning ? t.secondsSpawning / static_cast<double>(t.framesSpawning) * 1e6 : 0.0;
    state.counters["us_per_other_frame"] =
        t.framesQuiet ? t.secondsQuiet / static_cast<double>(t.framesQuiet) * 1e6 : 0.0;
}

// Each iteration is one whole level run of kFrames frames.
template <bool Brute>
void Level(benchmark::State& state, const std::string& ring) {
    Totals totals;
    long long frames = 0;
    for (auto _ : state) {
        Run run(ring);
        if (Brute) run.engine->world().Find("Services")->GetComponent<GameManager>()->isStatusGame_Game = false;
        Totals one;
        for (int f = 0; f < kFrames; ++f)
            run.Frame(f, one, [&] {
                if (Brute)
                    BruteForce(*run.manager, run.player->sizePlayer, run.player->transform().position().z);
                else
                    run.manager->Do(kFrame);
            });
        state.SetIterationTime(one.seconds);
        totals.Add(one);
        frames += kFrames;
    }
    Report(state, totals, frames);
    const char* who = Brute ? "brute force" : "subject service";
    g_perFrame[ring][who] = totals.seconds / static_cast<double>(frames);
    if (!Brute) g_serviceAllocs[ring] = {AllocsQuiet(totals), AllocsSpawning(totals)};
    g_ringsPerFrame[ring][who] = {static_cast<double>(totals.shown) / static_cast<double>(frames),
                                  static_cast<double>(totals.hidden) / static_cast<double>(frames)};
}

void BM_SubjectManager(benchmark::State& state, const std::string& ring) { Level<false>(state, ring); }
void BM_BruteForce(benchmark::State& state, const std::string& ring) { Level<true>(state, ring); }
// One ring shown and hidden again, on subjects of the same level, to tell the walks' own work from
// what showing and hiding the rings costs.
void BM_RingShowHide(benchmark::State& state, const std::string& ring) {
    Run run(ring);
    std::vector<Subject*> subjects;
    for (int i = 0; i < run.manager->countSubjectS && subjects.size() < 100; ++i)
        if (Subject* s = run.manager->subjectS[static_cast<size_t>(i)].get(); s && !s->isLightCanEat)
            subjects.push_back(s);
    double show = 0, hide = 0;
    long long pairs = 0, firstPairs = 0;
    // The first round takes rings out of the pool for the first time; later rounds reuse them.
    long long allocsFirst = 0, allocsShow = 0, allocsHide = 0;
    for (auto _ : state) {
        const long long a0 = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (Subject* s : subjects) s->Go_LightCanEat();
        const auto t1 = std::chrono::steady_clock::now();
        const long long a1 = AllocationCount();
        for (Subject* s : subjects) s->Off_LightCanEat();
        const auto t2 = std::chrono::steady_clock::now();
        const long long a2 = AllocationCount();
        show += std::chrono::duration<double>(t1 - t0).count();
        hide += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        if (firstPairs == 0) {
            firstPairs = static_cast<long long>(subjects.size());
            allocsFirst = a2 - a0;
        } else {
            allocsShow += a1 - a0;
            allocsHide += a2 - a1;
            pairs += static_cast<long long>(subjects.size());
        }
        run.driver->Step(); // the rings' tweens and the pool settle as in play
    }
    if (pairs == 0) pairs = 1;
    state.counters["us_show"] = show / static_cast<double>(pairs + firstPairs) * 1e6;
    state.counters["us_hide"] = hide / static_cast<double>(pairs + firstPairs) * 1e6;
    state.counters["allocs_first_use"] =
        firstPairs ? static_cast<double>(allocsFirst) / static_cast<double>(firstPairs) : 0.0;
    state.counters["allocs_show"] = static_cast<double>(allocsShow) / static_cast<double>(pairs);
    state.counters["allocs_hide"] = static_cast<double>(allocsHide) / static_cast<double>(pairs);
    g_ringAllocs[ring] = {state.counters["allocs_first_use"], state.counters["allocs_show"],
                          state.counters["allocs_hide"]};
    g_ringCost[ring] = {show / static_cast<double>(pairs + firstPairs), hide / static_cast<double>(pairs + firstPairs)};
}
BENCHMARK_CAPTURE(BM_RingShowHide, shipped_ring, std::string("pools/effect_can_eat"))
    ->UseManualTime()->Iterations(kSmoke ? 2 : 50);
BENCHMARK_CAPTURE(BM_RingShowHide, bare_ring, std::string("bench_ring"))->UseManualTime()->Iterations(kSmoke ? 2 : 50);

BENCHMARK_CAPTURE(BM_SubjectManager, shipped_ring, std::string("pools/effect_can_eat"))
    ->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BruteForce, shipped_ring, std::string("pools/effect_can_eat"))
    ->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SubjectManager, bare_ring, std::string("bench_ring"))
    ->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BruteForce, bare_ring, std::string("bench_ring"))
    ->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [ring, t] : g_perFrame) {
        const auto s = t.find("subject service"), b = t.find("brute force");
        if (s == t.end() || b == t.end() || s->second <= 0) continue;
        std::printf("%s: subject service %.2f us/frame, brute force %.2f us/frame: %.1fx faster (target 50x)\n",
                    ring.c_str(), s->second * 1e6, b->second * 1e6, b->second / s->second);
        // The same with the rings' own cost (rings shown and hidden per frame times the cost of one)
        // taken out: what the classification and the window walks cost.
        if (const auto a = g_serviceAllocs.find(ring); a != g_serviceAllocs.end()) {
            std::printf("%s: subject service heap allocations per frame: %.2f in frames that show or hide no ring, "
                        "%.2f in frames that do",
                        ring.c_str(), a->second.first, a->second.second);
            if (const auto r = g_ringAllocs.find(ring); r != g_ringAllocs.end())
                std::printf("; a ring allocates %.2f on the first use of its pooled instance, then %.2f per show "
                            "and %.2f per hide",
                            r->second[0], r->second[1], r->second[2]);
            std::printf("\n");
        }
        const auto cost = g_ringCost.find(ring);
        if (cost == g_ringCost.end()) continue;
        auto walks = [&](const char* who, double perFrame) {
            const auto [shown, hidden] = g_ringsPerFrame[ring][who];
            return perFrame - shown * cost->second.first - hidden * cost->second.second;
        };
        const double ws = walks("subject service", s->second), wb = walks("brute force", b->second);
        std::printf("%s: rings cost %.2f us to show and %.2f us to hide; without them the service takes %.2f "
                    "us/frame, the brute force %.2f us/frame: %.1fx faster\n",
                    ring.c_str(), cost->second.first * 1e6, cost->second.second * 1e6, ws * 1e6, wb * 1e6,
                    ws > 0 ? wb / ws : 0.0);
    }
    return 0;
}
