#include "EngineTestSupport.h"

#include "platform/io/SceneFile.h"
#include "platform/scene/SceneCheck.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

using namespace eng;
using namespace enginetest;
using nlohmann::json;

namespace {

// Refuses a scene without an object called `needs`; the problem is scene-wide, so every instance
// names the same one.
class Needs : public Component, public ISceneCheck {
public:
    std::string needs;
    void Fields(FieldVisitor& f) override { f("needs", needs); }
    void CheckScene(const Scene& scene, std::vector<std::string>& problems) const override {
        bool found = false;
        scene.ForEachObject([&](GameObject& go) { found = found || go.name() == needs; });
        if (!found) problems.push_back("the scene has no '" + needs + "'");
    }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        RegisterTestComponents();
        Trace().clear();
    }
    std::unique_ptr<Engine> MakeEngine() {
        EngineOptions o;
        o.assetsDir = assets.root();
        o.dataDir = assets.root() / "data";
        return std::make_unique<Engine>(o);
    }
    bool Load(Engine& e, const std::string& text, std::string* err = nullptr) {
        return e.LoadSceneDocument(json::parse(text), "scenes/test.json", "test", err);
    }
    size_t IndexOf(const std::string& entry) const {
        auto& t = Trace();
        return static_cast<size_t>(std::find(t.begin(), t.end(), entry) - t.begin());
    }
    TempAssets assets;
};

TEST_F(EngineTest, LoadedSceneRunsCreatedAndEnabledHooksBeforeAnyStartInHierarchyOrder) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "A", "components": [{"type": "Tracer", "label": "A1", "traceUpdate": false},
                                     {"type": "Tracer", "label": "A2", "traceUpdate": false}],
         "children": [{"name": "B", "components": [{"type": "Tracer", "label": "B", "traceUpdate": false}]}]},
        {"name": "C", "components": [{"type": "Tracer", "label": "C", "enabled": false}]},
        {"name": "D", "active": false, "components": [{"type": "Tracer", "label": "D"}]}
    ]})"));
    HeadlessDriver d(*e);
    d.Step();
    const std::vector<std::string> expected = {"A1.Awake", "A1.OnEnable", "A2.Awake", "A2.OnEnable", "B.Awake",
                                               "B.OnEnable", "C.Awake",   "A1.Start",  "A2.Start",   "B.Start"};
    EXPECT_EQ(Trace(), expected);
}

TEST_F(EngineTest, InstantiatedDuringPlayIsAwokenAtOnceAndStartsBeforeItsFirstUpdate) {
    assets.Write("templates/t.json", R"({"name": "T", "components": [{"type": "Tracer", "label": "T"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    HeadlessDriver d(*e);
    d.Step();
    GameObject* go = e->Instantiate(e->assets().LoadTemplate("t"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
    d.Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"T.Awake", "T.OnEnable", "T.Start", "T.Update"}));
}

TEST_F(EngineTest, DisableReenableAndDestroyOfAnEnabledComponent) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A", "components": [{"type": "Tracer", "label": "A"}]}]})"));
    HeadlessDriver d(*e);
    d.Step();
    auto* tracer = e->world().Find("A")->GetComponent<Tracer>();
    Ref<Tracer> ref = tracer;
    Trace().clear();

    tracer->SetEnabled(false);
    d.Step(); // no Update while disabled
    tracer->SetEnabled(true);
    d.Step(); // no second Start
    tracer->gameObject().SetActive(false);
    tracer->gameObject().SetActive(true);
    e->Destroy(&tracer->gameObject());
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    d.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"A.OnDisable", "A.OnEnable", "A.Update", "A.OnDisable", "A.OnEnable",
                                                 "A.Update", "A.OnDisable", "A.OnDestroy"}));
}

TEST_F(EngineTest, DelayedDestroyFollowsScaledTime) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A"}]})"));
    Ref<GameObject> a = e->world().Find("A");
    e->Destroy(a.get(), 0.5f);
    HeadlessDriver d(*e, 0.1f);
    d.RunFrames(4);
    EXPECT_TRUE(a);
    d.RunFrames(2);
    EXPECT_FALSE(a);
}

// Long sessions: time is summed in double precision, so it does not drift from frames * frame time
// (in float it read 499.92 s after 30,000 frames of 1/60 s).
TEST_F(EngineTest, TimeDoesNotDriftOverLongSessions) {
    struct Case {
        float frameTime;
        int frames;
        float scale;
        float unscaled; // expected seconds
        float scaled;
    };
    const Case cases[] = {{1.0f / 60, 30000, 1.0f, 500.0f, 500.0f},
                          {1.0f / 30, 36000, 0.5f, 1200.0f, 600.0f}};
    for (const Case& c : cases) {
        auto e = MakeEngine();
        Time::SetTimeScale(c.scale);
        HeadlessDriver d(*e, c.frameTime);
        d.RunFrames(c.frames);
        SCOPED_TRACE(c.frames);
        // A float near 1,000 s has steps of 6e-5 s.
        EXPECT_NEAR(Time::unscaledTime(), c.unscaled, 2e-4f);
        EXPECT_NEAR(Time::time(), c.scaled, 2e-4f);
        EXPECT_NEAR(Time::fixedTime(), c.scaled, Time::fixedDeltaTime() + 1e-4f);
    }
}

TEST_F(EngineTest, ReparentingKeepsWorldOrLocalValues) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "P", "pos": [10, 0, 0], "rot": [0, 90, 0], "scale": 2},
        {"name": "C", "pos": [1, 2, 3]}]})"));
    Transform& p = e->world().Find("P")->transform();
    Transform& c = e->world().Find("C")->transform();
    c.SetParent(&p, true);
    EXPECT_EQ(c.position(), Vector3(1, 2, 3));
    EXPECT_EQ(c.lossyScale(), Vector3(1, 1, 1));
    c.SetParent(nullptr, true);
    c.SetParent(&p, false);
    EXPECT_EQ(c.localPosition(), Vector3(1, 2, 3));
    // Yaw of 90 turns local +x... local (1,2,3) scaled by 2 and turned: x' = 2*3, z' = -2*1.
    EXPECT_EQ(c.position(), Vector3(16, 4, -2));
    EXPECT_EQ(c.InverseTransformPoint(c.position()), Vector3(0, 0, 0));
}

TEST_F(EngineTest, ComponentsAreInjectedFromTheirOwnContext) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Scene", "components": [{"type": "Greeter", "text": "scene"}, {"type": "GreeterUser"}]},
        {"name": "Left", "context": true, "components": [{"type": "Greeter", "text": "left"}],
         "children": [{"name": "User", "components": [{"type": "GreeterUser"}]}]},
        {"name": "Right", "context": true, "children": [{"name": "User", "components": [{"type": "GreeterUser"}]}]}
    ]})"));
    auto greeting = [&](const char* path) { return e->world().Find(path)->GetComponent<GreeterUser>()->greeter->Greeting(); };
    EXPECT_EQ(greeting("Scene"), "scene");
    EXPECT_EQ(greeting("Left/User"), "left");
    EXPECT_EQ(greeting("Right/User"), "scene") << "a context without its own binding falls back to the scene";
}

TEST_F(EngineTest, UnloadRunsEveryDisableHookBeforeAnyObjectGoes) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Service", "components": [{"type": "Greeter", "text": "service"}]},
                                         {"name": "User", "components": [{"type": "GreeterFarewell"}]}]})"));
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"farewell from service"}));
}

TEST_F(EngineTest, MissingBindingRefusesTheSceneAndKeepsTheCurrentOne) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Old", "components": [{"type": "Tracer", "label": "Old"}]}]})"));
    Trace().clear();
    std::string err;
    LogCapture log;
    EXPECT_FALSE(Load(*e, R"({"objects": [{"name": "Needy", "components": [{"type": "GreeterUser"}]}]})", &err));
    EXPECT_NE(err.find("Needy"), std::string::npos) << err;
    EXPECT_NE(e->world().Find("Old"), nullptr);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(EngineTest, PoolActivatesBeforeSpawnHookDeactivatesAfterDespawnHookAndGrows) {
    assets.Write("templates/item.json", R"({"name": "Item", "components": [{"type": "PoolItem"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Pool", "components": [{"type": "PoolInstaller", "poolSize": 2, "PrefabItem": "item"}]},
        {"name": "User", "components": [{"type": "PoolUser"}]}]})"));
    auto* factory = e->world().Find("User")->GetComponent<PoolUser>()->factory;
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(e->world().Find("Pool")->transform().childCount(), 2);
    EXPECT_EQ(factory->pool()->NumInactive(), 2);

    PoolItem* items[3];
    for (auto*& item : items) item = factory->Create();
    for (auto* item : items) ASSERT_NE(item, nullptr);
    EXPECT_EQ(factory->pool()->NumActive(), 3) << "an empty pool grows on demand";
    EXPECT_EQ(e->world().Find("Pool")->transform().childCount(), 3);

    items[0]->pool->Despawn(items[0]);
    items[1]->pool->Despawn(items[1]);
    factory->pool()->Despawn(items[1]); // a second return is ignored
    EXPECT_EQ(factory->pool()->NumActive(), 1);
    EXPECT_EQ(factory->pool()->NumInactive(), 2);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"spawned active=1", "spawned active=1", "spawned active=1",
                                                 "despawned active=1", "despawned active=1"}));
}

TEST_F(EngineTest, ReferencesAndFieldsFromSceneAndTemplate) {
    assets.Write("templates/pair.json", R"({"name": "Pair",
        "components": [{"type": "Holder", "tracer": "Inner", "where": "."}],
        "children": [{"name": "Inner", "components": [{"type": "Tracer", "label": "I", "traceUpdate": false}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"template": "pair", "name": "P1", "pos": [1, 0, 0],
         "set": {"Holder.speed": 2.5, "Inner:Tracer.label": "X", "Inner:Tracer.enabled": false}},
        {"name": "H", "components": [{"type": "Holder", "object": "P1/Inner", "list": ["P1/Inner", null],
                                      "count": 3, "offset": [1, 2, 3], "tint": "#FF000080", "spawn": "pair"}]}]})"));
    auto* p1 = e->world().Find("P1");
    auto* h1 = p1->GetComponent<Holder>();
    EXPECT_EQ(h1->tracer.get(), p1->transform().Find("Inner")->gameObject().GetComponent<Tracer>());
    EXPECT_EQ(h1->where.get(), &p1->transform());
    EXPECT_FLOAT_EQ(h1->speed, 2.5f);
    EXPECT_EQ(h1->tracer->label, "X");
    EXPECT_FALSE(h1->tracer->enabled()) << "a template's component turned off from the scene";
    auto* h = e->world().Find("H")->GetComponent<Holder>();
    EXPECT_EQ(h->object.get(), &p1->transform().Find("Inner")->gameObject());
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[0].get(), h1->tracer.get());
    EXPECT_FALSE(h->list[1]);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->offset, Vector3(1, 2, 3));
    EXPECT_NEAR(h->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_TRUE(h->spawn.valid());

    // A copy of a live object points its inner references at the copy.
    GameObject* copy = e->Instantiate(*p1);
    ASSERT_NE(copy, nullptr);
    auto* hc = copy->GetComponent<Holder>();
    EXPECT_EQ(hc->tracer.get(), copy->transform().Find("Inner")->gameObject().GetComponent<Tracer>());
    EXPECT_FLOAT_EQ(hc->speed, 2.5f);
    EXPECT_EQ(copy->transform().position(), Vector3(1, 0, 0));
}

// A component that cannot work with its scene refuses the load: one message under the file's name
// lists each problem once, no hook of the refused scene runs, and the scene that was playing stays.
TEST_F(EngineTest, SceneChecksRefuseTheLoadBeforeAnyHook) {
    ComponentRegistry::Global().Register<Needs>("Needs");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Old", "components": [{"type": "Tracer", "label": "old"}]}]})"));
    Trace().clear();
    std::string err;
    EXPECT_FALSE(Load(*e, R"({"objects": [
        {"name": "A", "components": [{"type": "Tracer", "label": "new"}, {"type": "Needs", "needs": "Light"}]},
        {"name": "B", "components": [{"type": "Needs", "needs": "Light"}, {"type": "Needs", "needs": "Camera"}]}]})",
                      &err));
    EXPECT_EQ(err, "scenes/test.json: the scene cannot be played:\n  the scene has no 'Light'\n  the scene has no 'Camera'");
    EXPECT_TRUE(Trace().empty()) << "no hook of the refused scene ran";
    EXPECT_NE(e->world().Find("Old"), nullptr);
    EXPECT_TRUE(Load(*e, R"({"objects": [{"name": "Light"}, {"name": "Camera"},
        {"name": "A", "components": [{"type": "Needs", "needs": "Light"}]}]})"));
}

// An instance may clear a reference its template sets: null wins over the template's path.
TEST_F(EngineTest, AnInstanceClearsATemplateReferenceWithNull) {
    assets.Write("templates/pair.json", R"({"name": "Pair",
        "components": [{"type": "Holder", "tracer": "Inner", "where": "."}],
        "children": [{"name": "Inner", "components": [{"type": "Tracer", "label": "I", "traceUpdate": false}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"template": "pair", "name": "P", "set": {"Holder.tracer": null}}]})"));
    auto* h = e->world().Find("P")->GetComponent<Holder>();
    EXPECT_FALSE(h->tracer);
    EXPECT_EQ(h->where.get(), &e->world().Find("P")->transform()) << "the other reference stays";
}

TEST_F(EngineTest, ComponentKeysNeverFeedFieldsOfTheSameName) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A", "components": [{"type": "Kind", "enabled": false}]}]})"));
    auto* kind = e->world().Find("A")->GetComponent<Kind>();
    EXPECT_EQ(kind->type, "plain");
    EXPECT_TRUE(kind->enabled_);
    EXPECT_FALSE(kind->enabled());
}

struct BadSceneCase {
    const char* title;
    const char* scene; // raw text
    std::vector<std::string> mentions;
    friend void PrintTo(const BadSceneCase& c, std::ostream* os) { *os << c.title; }
};

class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(BadSceneTest, IsRefusedWithOneMessageAndNothingHalfLoaded) {
    assets.Write("templates/ok.json", R"({"name": "Ok", "components": [{"type": "Tracer", "label": "Ok"}]})");
    assets.Write("templates/loop.json", R"({"template": "loop"})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Old"}]})"));
    Trace().clear();
    const size_t before = Object::LiveCount();
    LogCapture log;
    std::string err;
    bool ok = false;
    try {
        ok = e->LoadSceneDocument(json::parse(GetParam().scene), "scenes/bad.json", "bad", &err);
    } catch (const json::parse_error&) {
        // Text that is not JSON at all goes through the file path instead.
        assets.Write("scenes/bad.json", GetParam().scene);
        assets.Write("build.json", R"({"scenes": ["bad"]})");
        ok = e->LoadScene(0, &err);
    }
    EXPECT_FALSE(ok);
    for (const auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << err << "\nmissing: " << m;
    EXPECT_TRUE(log.lines().empty()) << "the message goes to the caller only";
    EXPECT_NE(e->world().Find("Old"), nullptr);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Object::LiveCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    SceneFiles, BadSceneTest,
    ::testing::Values(
        BadSceneCase{"NotJson", "{\"objects\": [", {"scenes/bad.json", "not valid JSON"}},
        BadSceneCase{"UnknownComponent", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                     {"scenes/bad.json", "'A'", "Nope"}},
        BadSceneCase{"UnknownField",
                     R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Tracer", "lable": "x"}]}]}]})",
                     {"scenes/bad.json", "'A/B'", "Tracer.lable"}},
        BadSceneCase{"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "three"}]}]})",
                     {"'A'", "Holder.count", "whole number"}},
        BadSceneCase{"FractionForInt", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 1.5}]}]})",
                     {"Holder.count"}},
        BadSceneCase{"MissingObject", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "object": "Nobody"}]}]})",
                     {"'A'", "Holder.object", "Nobody"}},
        BadSceneCase{"MissingComponent",
                     R"({"objects": [{"name": "A", "components": [{"type": "Holder", "tracer": "B"}]}, {"name": "B"}]})",
                     {"'A'", "Holder.tracer", "Tracer"}},
        BadSceneCase{"TemplateOutsideAssets", R"({"objects": [{"template": "../../etc/passwd"}]})",
                     {"scenes/bad.json", "template", "inside assets"}},
        BadSceneCase{"PrefabFieldOutsideAssets",
                     R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawn": "/etc/passwd"}]}]})",
                     {"'A'", "Holder.spawn"}},
        BadSceneCase{"MissingTemplate", R"({"objects": [{"name": "A", "children": [{"template": "gone"}]}]})",
                     {"scenes/bad.json", "gone"}},
        BadSceneCase{"TemplateCycle", R"({"objects": [{"template": "loop"}]})", {"deeper"}},
        BadSceneCase{"EnabledNotABool", R"({"objects": [{"template": "ok", "set": {"Tracer.enabled": 1}}]})",
                     {"Tracer.enabled", "true or false"}},
        BadSceneCase{"ErrorAfterGoodObjects",
                     R"({"objects": [{"template": "ok"}, {"name": "Z", "components": [{"type": "Tracer", "label": 5}]}]})",
                     {"'Z'", "Tracer.label"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(EngineTest, AsyncLoadReportsProgressOverFramesAndProjectObjectsSurvive) {
    assets.Write("build.json", R"({"scenes": ["one", "two"]})");
    assets.Write("scenes/one.json", R"({"objects": [{"name": "One", "components": [{"type": "Tracer", "label": "1"}]}]})");
    assets.Write("scenes/two.json", R"({"objects": [{"name": "Two"}]})");
    assets.Write("project.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Tracer", "label": "K", "traceUpdate": false}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(e->LoadScene(0));
    Ref<GameObject> keeper = e->world().Find("Keeper");
    ASSERT_TRUE(keeper);
    HeadlessDriver d(*e);
    d.Step();
    auto op = e->LoadSceneAsync("two");
    std::vector<float> progress;
    while (!op->isDone()) {
        d.Step();
        progress.push_back(op->progress());
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(e->world().Find("One"), nullptr);
    EXPECT_NE(e->world().Find("Two"), nullptr);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(e->world().activeScene().buildIndex(), 1);

    LogCapture log;
    auto bad = e->LoadSceneAsync(7);
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(e->LoadScene("../two"));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_NE(e->world().Find("Two"), nullptr);
}

// Failed loads over frames, refused requests and reported failures reach the hooks once each, at the
// point of the frame where scenes switch, so a hook may put a scene of its own in play.
TEST_F(EngineTest, SceneLoadFailuresReachTheHooksWhereAHookMayLoadAScene) {
    assets.Write("build.json", R"({"scenes": ["one", "broken", "gone"]})");
    assets.Write("scenes/one.json", R"({"objects": [{"name": "One"}]})");
    assets.Write("scenes/broken.json",
                 R"({"objects": [{"name": "B", "components": [{"type": "Tracer", "lable": "x"}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(e->LoadScene(0));
    std::vector<std::string> failures;
    e->sceneLoadFailedHooks.push_back([&](const std::string& message) {
        failures.push_back(message);
        std::string err;
        const json shown = json::parse(R"({"objects": [{"name": "Shown"}]})");
        ASSERT_TRUE(e->LoadSceneDocument(shown, "shown.json", "shown", &err)) << err;
    });
    HeadlessDriver d(*e);
    LogCapture log;
    struct Case {
        std::function<void()> request;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {[&] { e->LoadSceneAsync("broken"); }, {"scenes/broken.json", "'B'", "Tracer.lable"}},
        {[&] { e->LoadSceneAsync("gone"); }, {"scenes/gone.json"}},
        {[&] { e->LoadSceneAsync(9); }, {"index 9"}},
        {[&] { e->ReportSceneLoadFailure("no level"); }, {"no level"}},
    };
    for (const Case& c : cases) {
        failures.clear();
        ASSERT_TRUE(e->LoadScene(0));
        c.request();
        EXPECT_TRUE(failures.empty()) << "delivered within a frame, not at the request";
        d.RunFrames(4);
        ASSERT_EQ(failures.size(), 1u) << c.says[0];
        for (const std::string& s : c.says) EXPECT_NE(failures[0].find(s), std::string::npos) << failures[0];
        EXPECT_NE(e->world().Find("Shown"), nullptr) << failures[0];
        EXPECT_EQ(e->world().Find("One"), nullptr);
    }
    EXPECT_TRUE(log.lines().empty()) << "the hooks took every message";
    // With no hook, a failure is logged at once.
    e->sceneLoadFailedHooks.clear();
    e->ReportSceneLoadFailure("no level");
    EXPECT_TRUE(log.Contains("no level"));
}

} // namespace
