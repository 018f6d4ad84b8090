// Cost of loading a scene document (build, references, containers, injection, created and enabled
// hooks, and unloading the scene before) per object, for chains nested up to the depth bound and
// for wide scenes. Loading is linear: the time per object stays flat as the count grows, however
// the objects nest.
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/io/SceneFile.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace eng;

// A component with a few fields of the common kinds and a reference.
class Node : public Component {
public:
    float speed = 1;
    int count = 0;
    Vector3 offset;
    Ref<GameObject> anchor;
    void Fields(FieldVisitor& f) override {
        f("speed", speed);
        f("count", count);
        f("offset", offset);
        f("anchor", anchor);
    }
};

std::string Object(int i, const std::string& children) {
    return R"({"name": "N)" + std::to_string(i) +
           R"(", "pos": [1, 0, 0], "components": [{"type": "Node", "speed": 2,
        "count": 3, "offset": [0, 1, 0], "anchor": "Anchor"}], "children": [)" +
           children + "]}";
}

// `count` objects, each the only child of the one before.
nlohmann::json Chain(int count) {
    std::string s;
    for (int i = count - 1; i >= 0; --i) s = Object(i, s);
    return nlohmann::json::parse(R"({"objects": [{"name": "Anchor"}, )" + s + "]}");
}

// `count` objects side by side at the root.
nlohmann::json Wide(int count) {
    std::string s = R"({"objects": [{"name": "Anchor"})";
    for (int i = 0; i < count; ++i) s += ", " + Object(i, "");
    return nlohmann::json::parse(s + "]}");
}

void Load(benchmark::State& state, const nlohmann::json& doc) {
    ComponentRegistry::Global().Register<Node>("Node");
    EngineOptions options;
    options.loadProjectContext = false;
    Engine engine(options);
    std::string error;
    for (auto _ : state)
        if (!engine.LoadSceneDocument(doc, "scenes/bench.json", "bench", &error))
            state.SkipWithError(error.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadChain(benchmark::State& state) { Load(state, Chain(static_cast<int>(state.range(0)))); }
void BM_LoadWide(benchmark::State& state) { Load(state, Wide(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_LoadChain)
    ->Arg(100)
    ->Arg(kMaxObjectDepth / 2)
    ->Arg(kMaxObjectDepth - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWide)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
