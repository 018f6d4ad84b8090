/*
 * Runs a whole engine without a window against small scenes, templates and project files written
 * as JSON, and checks what comes out. Test components append a line to one shared trace when their
 * hooks run, so most lifecycle tests load a scene, step a headless driver and compare the trace
 * with an exact list. Other tests look at objects, references, pools and injected services
 * directly, or at the text of a refusal. Tables of bad input check that a refused load names the
 * file and the fault, keeps the scene in play and leaves no objects behind. The trace and the
 * component registry are shared between tests, so the fixture registers its components and clears
 * the trace before each one.
 */
#include "EngineTestSupport.h"

#include "platform/io/SceneFile.h"
#include "platform/scene/SceneCheck.h"
#include "platform/services/Log.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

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
    // Each instance reports for itself and does not look for earlier reports, so two components
    // that miss the same object push the same text twice. Reducing that to one line is left to the
    // caller of the check.
    void CheckScene(const Scene& scene, std::vector<std::string>& problems) const override {
        bool found = false;
        scene.ForEachObject([&](GameObject& go) { found = found || go.name() == needs; });
        if (!found) problems.push_back("the scene has no '" + needs + "'");
    }
};

// GoogleTest builds a new fixture for each test, so the constructor is what separates one test's
// trace from the next. Registration has to come before a load, because scene text names components
// by their registered type.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        RegisterTestComponents();
        Trace().clear();
    }
    // The engine reads the temporary folder, and its data folder lies inside the same one. Several
    // tests write files after this call, so what they write must be read when it is asked for and
    // not when the engine is made.
    std::unique_ptr<Engine> MakeEngine() {
        EngineOptions o;
        o.assetsDir = assets.root();
        o.dataDir = assets.root() / "data";
        return std::make_unique<Engine>(o);
    }
    // The document is passed in memory and "scenes/test.json" is the name that messages carry, not
    // a file on disk. Malformed text throws from json::parse before the engine sees it. Loading
    // again on the same engine unloads the scene that was in play.
    bool Load(Engine& e, const std::string& text, std::string* err = nullptr) {
        return e.LoadSceneDocument(json::parse(text), "scenes/test.json", "test", err);
    }
    size_t IndexOf(const std::string& entry) const {
        auto& t = Trace();
        return static_cast<size_t>(std::find(t.begin(), t.end(), entry) - t.begin());
    }
    // As a fixture member it outlives the engines, which are locals of the test bodies, so the
    // folder is still there while an engine shuts down.
    TempAssets assets;
};

// An interface that sits after data in its components, so that its part starts at an offset.
class Tagged {
public:
    virtual ~Tagged() = default;
    virtual int tagValue() const = 0;
};
// Component is the first base, so the Tagged part starts behind it and a Tagged pointer holds a
// different address from the Padded pointer. A lookup that handed back the component's own address
// as a Tagged would be wrong here.
class Padded : public Component, public Tagged {
public:
    double pad[3] = {1, 2, 3};
    int tagValue() const override { return 7; }
};
// Each N makes a separate dynamic type, which is how one object can carry more types than the
// lookup memo holds.
template <int N>
class Numbered : public Component {
public:
    static constexpr int kNumber = N;
};
// The comma fold runs from left to right, so the components are added in the order of N.
// FindsEachNumbered relies on that order.
template <int... N>
void AddNumbered(GameObject& go, std::integer_sequence<int, N...>) {
    (go.AddComponent<Numbered<N>>(), ...);
}
template <int... N>
bool FindsEachNumbered(const GameObject& go, std::integer_sequence<int, N...>) {
    // Slot 0 holds the transform, so the component numbered N sits at N + 1: number 0 at slot 1,
    // number 79 at slot 80. The dynamic_cast on that slot gives the answer the lookup has to
    // match.
    return ((go.GetComponent<Numbered<N>>() == dynamic_cast<Numbered<N>*>(go.components()[N + 1].get())) && ...);
}

// Lookups remember per dynamic type how it casts; asked again, through an interface at an offset
// or over more types than the memo holds, they answer what a cast does.
TEST_F(EngineTest, ComponentLookupsAnswerWhatACastDoesWhenAskedAgain) {
    auto e = MakeEngine();
    Scene& s = e->world().activeScene();
    GameObject* one = s.CreateGameObject("One");
    auto* padded = one->AddComponent<Padded>();
    const Tagged* expected = padded;
    // If the two addresses were equal, the checks below could pass without any pointer adjustment,
    // so the test stops here in that case.
    ASSERT_NE(static_cast<const void*>(expected), static_cast<const void*>(padded)) << "the interface must sit at an offset";
    GameObject* go = s.CreateGameObject("Many");
    using Seq = std::make_integer_sequence<int, 80>;
    AddNumbered(*go, Seq{});
    // Added last, behind 80 types that are not Tagged, so the lookup has to pass all of those
    // before it finds a match.
    auto* last = go->AddComponent<Padded>();
    // The first round meets the types for the first time, and the later rounds ask for what may
    // already be remembered. The answers must be the same in each.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(one->GetComponent<Tagged>(), expected) << "round " << round;
        EXPECT_EQ(one->GetComponent<Tagged>()->tagValue(), 7);
        EXPECT_EQ(one->GetComponent<Padded>(), padded);
        EXPECT_EQ(go->GetComponent<Tagged>(), static_cast<Tagged*>(last)) << "round " << round;
        EXPECT_TRUE(FindsEachNumbered(*go, Seq{})) << "round " << round;
        std::vector<Tagged*> all;
        go->GetComponents(all);
        EXPECT_EQ(all.size(), 1u);
        std::vector<Numbered<3>*> threes;
        go->GetComponents(threes);
        EXPECT_EQ(threes.size(), 1u);
    }
    GameObject* other = s.CreateGameObject("Plain");
    // Padded and the numbered types have just been looked up many times. A miss on a bare object
    // shows that remembered answers belong to a type and not to the question alone.
    EXPECT_EQ(other->GetComponent<Tagged>(), nullptr) << "a transform alone is no Tagged";
    EXPECT_EQ(other->GetComponent<Numbered<0>>(), nullptr);
}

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
    // Awake and OnEnable come in pairs, component by component, parents before children, and the
    // Starts follow once the whole scene has had them. C is disabled on an active object, so it
    // wakes but is neither enabled nor started. D sits on an inactive object and gets no hook at
    // all.
    const std::vector<std::string> expected = {"A1.Awake", "A1.OnEnable", "A2.Awake", "A2.OnEnable", "B.Awake",
                                               "B.OnEnable", "C.Awake",   "A1.Start",  "A2.Start",   "B.Start"};
    EXPECT_EQ(Trace(), expected);
}

// Records Prepare and Awake with its label.
class Preparer : public Component {
public:
    std::string label = "?";
    void Prepare() override { Trace().push_back(label + ".Prepare"); }
    void Awake() override { Trace().push_back(label + ".Awake"); }
};

// Prepare runs once for every component an object is made with, switched on or not, before any
// Awake of its batch; a component added to a live object is prepared at once.
TEST_F(EngineTest, EveryComponentIsPreparedOnceBeforeAnyAwakeActiveOrNot) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    Scene& scene = e->world().activeScene();
    // The label is set before the component is added, because adding to a live object runs Prepare
    // and Awake at once and they would otherwise record "?".
    const auto add = [](GameObject* go, const char* label) {
        auto p = MakeComponent<Preparer>();
        p->label = label;
        go->AddComponent(std::move(p));
    };
    GameObject* a = scene.CreateGameObject("A");
    add(a, "A");
    GameObject* b = scene.CreateGameObject("B", &a->transform());
    add(b, "B");
    // A disabled component on an active object still gets Awake, which is why B.Awake is expected
    // below while C, on an inactive object, has to wait.
    b->GetComponent<Preparer>()->SetEnabled(false);
    GameObject* c = scene.CreateGameObject("C", &a->transform());
    add(c, "C");
    c->SetActive(false); // waits, as a pool's instance does
    // Objects made directly in the scene have run no hooks so far; this call starts them as one
    // batch. Only A is named, and its children B and C come with it.
    e->world().StartLifecycle({a});
    EXPECT_EQ(Trace(), (std::vector<std::string>{"A.Prepare", "B.Prepare", "C.Prepare", "A.Awake", "B.Awake"}));

    Trace().clear();
    // The first activation gives C the Awake it was waiting for, and switching off and on again
    // adds nothing. C is left active, so that C2 joins a live object and is prepared and awoken at
    // once.
    c->SetActive(true);
    c->SetActive(false);
    c->SetActive(true);
    add(a, "A2");
    add(c, "C2");
    EXPECT_EQ(Trace(), (std::vector<std::string>{"C.Awake", "A2.Prepare", "A2.Awake", "C2.Prepare", "C2.Awake"}));
}

TEST_F(EngineTest, InstantiatedDuringPlayIsAwokenAtOnceAndStartsBeforeItsFirstUpdate) {
    assets.Write("templates/t.json", R"({"name": "T", "components": [{"type": "Tracer", "label": "T"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    HeadlessDriver d(*e);
    d.Step();
    // The name "t" stands for templates/t.json. Awake and OnEnable have already run when
    // Instantiate returns, so the caller gets a working object before its first frame.
    GameObject* go = e->Instantiate(e->assets().LoadTemplate("t"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
    // Start waits for the next frame and comes before Update in that same frame.
    d.Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"T.Awake", "T.OnEnable", "T.Start", "T.Update"}));
}

TEST_F(EngineTest, DisableReenableAndDestroyOfAnEnabledComponent) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A", "components": [{"type": "Tracer", "label": "A"}]}]})"));
    HeadlessDriver d(*e);
    d.Step();
    auto* tracer = e->world().Find("A")->GetComponent<Tracer>();
    // The Ref notices when its target is destroyed, which lets the test ask about the tracer after
    // the object has gone. The raw pointer must not be used after the last step.
    Ref<Tracer> ref = tracer;
    Trace().clear();

    tracer->SetEnabled(false);
    d.Step(); // no Update while disabled
    tracer->SetEnabled(true);
    d.Step(); // no second Start
    tracer->gameObject().SetActive(false);
    tracer->gameObject().SetActive(true);
    // Destroy only marks the object. In the step that follows it still gets an Update, and
    // OnDisable and OnDestroy come after that, which accounts for the last three entries of the
    // trace.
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
    // Four frames of 0.1 s make 0.4 s, short of the delay of 0.5 s, and two more make 0.6 s.
    // Checking on either side of the limit avoids relying on how 0.5 s rounds after five frames.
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
    // 30,000 frames of 1/60 s make 500 s at scale 1. 36,000 frames of 1/30 s make 1,200 s, which a
    // scale of 0.5 turns into 600 s of scaled time.
    const Case cases[] = {{1.0f / 60, 30000, 1.0f, 500.0f, 500.0f},
                          {1.0f / 30, 36000, 0.5f, 1200.0f, 600.0f}};
    for (const Case& c : cases) {
        auto e = MakeEngine();
        // Time is shared static state, so the scale is set for each case before its first frame.
        Time::SetTimeScale(c.scale);
        HeadlessDriver d(*e, c.frameTime);
        d.RunFrames(c.frames);
        SCOPED_TRACE(c.frames);
        // A float near 1,000 s has steps of 6e-5 s.
        EXPECT_NEAR(Time::unscaledTime(), c.unscaled, 2e-4f);
        EXPECT_NEAR(Time::time(), c.scaled, 2e-4f);
        // Fixed time moves in whole steps and may stand up to one step away from scaled time, so
        // that step is part of the tolerance.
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
    // With true the world values stay, so the local ones must absorb the parent's offset, turn and
    // scale of 2. That is why lossyScale still reads 1.
    c.SetParent(&p, true);
    EXPECT_EQ(c.position(), Vector3(1, 2, 3));
    EXPECT_EQ(c.lossyScale(), Vector3(1, 1, 1));
    // Detaching with world values kept restores the local position (1, 2, 3). The next call, with
    // false, then carries those numbers over as local values.
    c.SetParent(nullptr, true);
    c.SetParent(&p, false);
    EXPECT_EQ(c.localPosition(), Vector3(1, 2, 3));
    // Yaw of 90 turns local +x... local (1,2,3) scaled by 2 and turned: x' = 2*3, z' = -2*1.
    EXPECT_EQ(c.position(), Vector3(16, 4, -2));
    // Takes the parent's offset, turn and scale back out again, so it checks that the inverse path
    // agrees with the forward one.
    EXPECT_EQ(c.InverseTransformPoint(c.position()), Vector3(0, 0, 0));
}

// Pose and heading set together mark the subtree once; what they leave must be exactly what
// setting the heading and then the pose leaves, under any parent, and children must follow.
TEST_F(EngineTest, PoseAndHeadingTogetherMatchThemOneAfterTheOther) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Flat"},
        {"name": "Turned", "pos": [10, -2, 4], "rot": [30, 90, -15], "scale": [2, 0.5, 3],
         "children": [{"name": "Inner", "pos": [1, 1, 0], "rot": [0, 0, 45], "scale": [1, 4, 1]}]}]})"));
    // The cases run from no parent and a plain one to a turned, unevenly scaled parent and a child
    // nested in it, where converting world values to local ones has the most to get wrong.
    const char* parents[] = {nullptr, "Flat", "Turned", "Turned/Inner"};
    for (const char* parentPath : parents) {
        SCOPED_TRACE(parentPath ? parentPath : "no parent");
        Transform* parent = parentPath ? &e->world().Find(parentPath)->transform() : nullptr;
        Scene& s = e->world().activeScene();
        Transform& together = s.CreateGameObject("Together")->transform();
        Transform& inTurn = s.CreateGameObject("InTurn")->transform();
        Transform& child = s.CreateGameObject("Child", &together)->transform();
        child.SetLocalPosition({0, 2, 1});
        together.SetParent(parent, false);
        inTurn.SetParent(parent, false);
        // The child's world position is read before the move, so a value kept from before would
        // show up at the end, where the child must have moved by more than one unit.
        const Vector3 before = child.position();
        const uint64_t version = child.version();
        const Vector3 pos{3, -7, 12};
        const Quaternion rot = Quaternion::Euler(20, 250, 70);
        together.SetPositionAndRotation(pos, rot);
        // The heading goes first and the position second, the order that the combined call
        // promises to match.
        inTurn.SetRotation(rot);
        inTurn.SetPosition(pos);
        const Quaternion a = together.localRotation(), b = inTurn.localRotation();
        // The local values are compared bit for bit, since both ways have to do the same
        // arithmetic. The world position gets a tolerance, because it passes through the parent's
        // scale and turn and back.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w);
        EXPECT_EQ(together.localPosition(), inTurn.localPosition());
        EXPECT_LT((together.position() - pos).magnitude(), 1e-3f);
        // A changed version tells users of the child that its world pose is no longer the one they
        // read, although only its parent was set.
        EXPECT_NE(child.version(), version);
        EXPECT_TRUE(child.hasChanged);
        EXPECT_LT((child.position() - together.TransformPoint({0, 2, 1})).magnitude(), 1e-4f);
        EXPECT_GT((child.position() - before).magnitude(), 1.0f);
    }
}

TEST_F(EngineTest, ComponentsAreInjectedFromTheirOwnContext) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Scene", "components": [{"type": "Greeter", "text": "scene"}, {"type": "GreeterUser"}]},
        {"name": "Left", "context": true, "components": [{"type": "Greeter", "text": "left"}],
         "children": [{"name": "User", "components": [{"type": "GreeterUser"}]}]},
        {"name": "Right", "context": true, "children": [{"name": "User", "components": [{"type": "GreeterUser"}]}]}
    ]})"));
    // No null checks are needed on the greeter: a scene with an unmet binding is refused at load,
    // and the ASSERT above has shown that this one loaded.
    auto greeting = [&](const char* path) { return e->world().Find(path)->GetComponent<GreeterUser>()->greeter->Greeting(); };
    EXPECT_EQ(greeting("Scene"), "scene");
    EXPECT_EQ(greeting("Left/User"), "left");
    EXPECT_EQ(greeting("Right/User"), "scene") << "a context without its own binding falls back to the scene";
}

TEST_F(EngineTest, AContextRootAndWhatIsInstantiatedUnderItUseItsOwnBindings) {
    // Four templates cover the cases: a plain user, a context with its own greeter, a context
    // without one, and an item for the pool. Their greeters answer with different texts, so the
    // text shows which context was asked.
    assets.Write("templates/user.json", R"({"name": "U", "components": [{"type": "GreeterUser"}]})");
    assets.Write("templates/inner.json", R"({"name": "Inner", "context": true,
        "components": [{"type": "Greeter", "text": "inner"}, {"type": "GreeterUser"}],
        "children": [{"name": "Child", "components": [{"type": "GreeterUser"}]}]})");
    assets.Write("templates/bare.json", R"({"name": "Bare", "context": true, "components": [{"type": "GreeterUser"}]})");
    assets.Write("templates/item.json", R"({"name": "Item", "components": [{"type": "PoolItem"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Scene", "components": [{"type": "Greeter", "text": "scene"}]},
        {"name": "Left", "context": true,
         "components": [{"type": "Greeter", "text": "left"}, {"type": "GreeterUser"},
                        {"type": "PoolInstaller", "poolSize": 1, "PrefabItem": "item"}, {"type": "PoolUser"}],
         "children": [{"name": "Plain"}]}]})"));
    HeadlessDriver d(*e);
    d.Step();
    GameObject* left = e->world().Find("Left");
    // Gives "(none)" for a missing object, component or greeter, so a failed instantiation appears
    // as a wrong text and not as a crash.
    auto greeting = [](GameObject* go) {
        auto* user = go ? go->GetComponent<GreeterUser>() : nullptr;
        return user && user->greeter ? user->greeter->Greeting() : std::string("(none)");
    };
    EXPECT_EQ(greeting(left), "left") << "a component on the context root itself";

    const Prefab user = e->assets().LoadTemplate("user");
    // The parent passed in decides the context. Under Left the user gets "left", one level further
    // down under Plain it still does, and without a parent it gets "scene".
    EXPECT_EQ(greeting(e->Instantiate(user, &left->transform())), "left") << "instantiated directly under the root";
    EXPECT_EQ(greeting(e->Instantiate(user, left->transform().Find("Plain"))), "left");
    EXPECT_EQ(greeting(e->Instantiate(user)), "scene");

    // This instance is itself a context root with a greeter of its own, so neither it nor its
    // child may reach out to Left.
    GameObject* inner = e->Instantiate(e->assets().LoadTemplate("inner"), &left->transform());
    EXPECT_EQ(greeting(inner), "inner") << "an instantiated context root";
    EXPECT_EQ(greeting(inner ? &inner->transform().Find("Child")->gameObject() : nullptr), "inner");
    EXPECT_EQ(greeting(e->Instantiate(e->assets().LoadTemplate("bare"), &left->transform())), "left")
        << "a context without the binding asks the one it was instantiated into";

    // Pool instances sit directly under the installer on the root: the one made with the scene and
    // the one the pool grows during play.
    auto* factory = left->GetComponent<PoolUser>()->factory;
    ASSERT_NE(factory, nullptr) << "the pool is bound in the root's own context";
    // The pool size is 1, so the first Create hands out the instance made with the scene and the
    // second has to build a new one. Both must have been injected from Left's context.
    for (int i = 0; i < 2; ++i) {
        PoolItem* item = factory->Create();
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->greeter, nullptr);
        EXPECT_EQ(item->greeter->Greeting(), "left") << "pool item " << i;
    }
}

TEST_F(EngineTest, UnloadRunsEveryDisableHookBeforeAnyObjectGoes) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Service", "components": [{"type": "Greeter", "text": "service"}]},
                                         {"name": "User", "components": [{"type": "GreeterFarewell"}]}]})"));
    // Loading the empty scene unloads the first one. Service is listed before User, so if objects
    // went one by one it would be gone by the time User says farewell. The text in the trace shows
    // that the greeter still answered.
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"farewell from service"}));
}

// The ways a batch of objects goes at once; each runs every disable hook before any destroy hook.
struct BatchEndCase {
    const char* title;
    // Takes the owning pointer by reference so that the shutdown case can reset it. The other
    // cases use the engine and leave it alive.
    void (*end)(std::unique_ptr<Engine>&);
    std::vector<std::string> expected;
    // GoogleTest finds this by name lookup and prints the title in failure output, where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const BatchEndCase& c, std::ostream* os) { *os << c.title; }
};

class BatchDestroyTest : public EngineTest, public ::testing::WithParamInterface<BatchEndCase> {};

TEST_P(BatchDestroyTest, RunsEveryDisableHookOfTheBatchBeforeAnyDestroyHook) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "A", "components": [{"type": "Tracer", "label": "A1", "traceUpdate": false},
                                     {"type": "Tracer", "label": "A2", "traceUpdate": false}],
         "children": [{"name": "B", "components": [{"type": "Tracer", "label": "B", "traceUpdate": false}]},
                      {"name": "Off", "components": [{"type": "Tracer", "label": "Off", "enabled": false}]},
                      {"name": "Asleep", "active": false, "components": [{"type": "Tracer", "label": "Asleep"}]}]},
        {"name": "C", "components": [{"type": "Tracer", "label": "C", "traceUpdate": false}]}]})"));
    // One frame lets the Starts run, and clearing the trace afterwards leaves only what the end of
    // the batch causes.
    HeadlessDriver(*e).Step();
    Trace().clear();
    GetParam().end(e);
    // The trace does not belong to the engine, so it can still be read after the shutdown case has
    // destroyed it.
    EXPECT_EQ(Trace(), GetParam().expected);
}

// Off is awake but disabled, so it gets OnDestroy without OnDisable. Asleep never woke, so it
// appears in none of the lists. C stands outside A and is absent when only A is destroyed. The
// titles become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Batches, BatchDestroyTest,
    ::testing::Values(
        BatchEndCase{"SceneUnload",
                     [](std::unique_ptr<Engine>& e) { ASSERT_TRUE(e->LoadSceneDocument(json::parse(R"({"objects": []})"), "scenes/next.json", "next")); },
                     {"A1.OnDisable", "A2.OnDisable", "B.OnDisable", "C.OnDisable", "A1.OnDestroy", "A2.OnDestroy",
                      "B.OnDestroy", "Off.OnDestroy", "C.OnDestroy"}},
        BatchEndCase{"DestroyOfAParent",
                     [](std::unique_ptr<Engine>& e) {
                         e->Destroy(e->world().Find("A"));
                         // Destroy takes effect at the end of a frame, so without this step the
                         // trace would still be empty.
                         HeadlessDriver(*e).Step();
                     },
                     {"A1.OnDisable", "A2.OnDisable", "B.OnDisable", "A1.OnDestroy", "A2.OnDestroy", "B.OnDestroy",
                      "Off.OnDestroy"}},
        BatchEndCase{"EngineShutdown", [](std::unique_ptr<Engine>& e) { e.reset(); },
                     {"A1.OnDisable", "A2.OnDisable", "B.OnDisable", "C.OnDisable", "A1.OnDestroy", "A2.OnDestroy",
                      "B.OnDestroy", "Off.OnDestroy", "C.OnDestroy"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(EngineTest, ObjectsUnloadedBeforeTheirFirstFrameNeverStart) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A", "components": [{"type": "Tracer", "label": "A"}]},
                                         {"name": "B", "components": [{"type": "Tracer", "label": "B"}]}]})"));
    Ref<Tracer> a = e->world().Find("A")->GetComponent<Tracer>();
    // Runs B's OnDisable and OnDestroy inside the call, before any frame, so they stand in the
    // trace ahead of those of A, which goes when the next scene is loaded.
    e->world().DestroyImmediate(e->world().Find("B"));
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "C", "components": [{"type": "Tracer", "label": "C", "traceUpdate": false}]}]})"));
    EXPECT_FALSE(a);
    HeadlessDriver(*e).Step();
    // A and B were waiting for their first Start when they went. The single step must drop them
    // from whatever was waiting and start only C.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "B.OnDisable", "B.OnDestroy",
                                                 "A.OnDisable", "A.OnDestroy", "C.Awake", "C.OnEnable", "C.Start"}));
}

TEST_F(EngineTest, MissingBindingRefusesTheSceneAndKeepsTheCurrentOne) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Old", "components": [{"type": "Tracer", "label": "Old"}]}]})"));
    Trace().clear();
    std::string err;
    LogCapture log;
    // Nothing in the scene binds a greeter, and no project file does either, so the load has to
    // fail and name the object that asked for it.
    EXPECT_FALSE(Load(*e, R"({"objects": [{"name": "Needy", "components": [{"type": "GreeterUser"}]}]})", &err));
    EXPECT_NE(err.find("Needy"), std::string::npos) << err;
    EXPECT_NE(e->world().Find("Old"), nullptr);
    // Covers both sides: the refused scene ran no hook, and the old scene was not disabled on the
    // way to the failure.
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
    // Both instances exist as soon as the scene has loaded. They are children of the installer's
    // object and count as inactive.
    EXPECT_EQ(e->world().Find("Pool")->transform().childCount(), 2);
    EXPECT_EQ(factory->pool()->NumInactive(), 2);

    PoolItem* items[3];
    // Three are asked for while the pool holds two, so the third must be newly made. The pool then
    // has three children but reports only one as grown.
    for (auto*& item : items) item = factory->Create();
    for (auto* item : items) ASSERT_NE(item, nullptr);
    EXPECT_EQ(factory->pool()->NumActive(), 3) << "an empty pool grows on demand";
    EXPECT_EQ(e->world().Find("Pool")->transform().childCount(), 3);
    EXPECT_EQ(factory->pool()->NumGrown(), 1) << "the first two came from the filled pool";
    EXPECT_NE(std::find(IMemoryPool::Live().begin(), IMemoryPool::Live().end(), factory->pool()), IMemoryPool::Live().end());

    items[0]->pool->Despawn(items[0]);
    items[1]->pool->Despawn(items[1]);
    // The counts of 1 active and 2 inactive, and only two "despawned" lines in the trace, show
    // that the repeated return changed nothing.
    factory->pool()->Despawn(items[1]); // a second return is ignored
    EXPECT_EQ(factory->pool()->NumActive(), 1);
    EXPECT_EQ(factory->pool()->NumInactive(), 2);
    // The active=1 in the spawn lines shows that the object was switched on before its hook. The
    // same value in the despawn lines shows that it is switched off only after the hook.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"spawned active=1", "spawned active=1", "spawned active=1",
                                                 "despawned active=1", "despawned active=1"}));
}

TEST_F(EngineTest, APoolTakesBackOnlyWhatItHandedOutAndHasNotHadBack) {
    assets.Write("templates/item.json", R"({"name": "Item", "components": [{"type": "PoolItem"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "A", "context": true,
         "components": [{"type": "PoolInstaller", "poolSize": 1, "PrefabItem": "item"}, {"type": "PoolUser"}]},
        {"name": "B", "context": true,
         "components": [{"type": "PoolInstaller", "poolSize": 1, "PrefabItem": "item"}, {"type": "PoolUser"}]}]})"));
    auto* a = e->world().Find("A")->GetComponent<PoolUser>()->factory;
    auto* b = e->world().Find("B")->GetComponent<PoolUser>()->factory;
    // Each context has an installer of its own. Both use the same template, so an instance's type
    // or template cannot tell which pool it belongs to.
    ASSERT_TRUE(a && b && a->pool() != b->pool());
    PoolItem* fromB = b->Create();
    GameObject* looseObject = e->Instantiate(e->assets().LoadTemplate("item"));
    PoolItem* loose = looseObject ? looseObject->GetComponent<PoolItem>() : nullptr;
    PoolItem* back = a->Create();
    PoolItem* out = a->Create(); // grown
    ASSERT_TRUE(fromB && loose && back && out);
    // Two instances of A's pool were out. This return leaves one active and one inactive, the
    // counts that each refused return below must leave as they are.
    a->pool()->Despawn(back);

    struct Case {
        const char* what;
        PoolItem* item;
    };
    for (const Case& c : {Case{"another pool's instance", fromB}, Case{"an instance no pool made", loose},
                          Case{"an instance already back", back}}) {
        // The active state differs between the cases: the first two items are switched on and the
        // third is already off. It is therefore read beforehand and must be the same afterwards.
        const bool active = c.item->gameObject().activeSelf();
        a->pool()->Despawn(c.item);
        EXPECT_EQ(a->pool()->NumActive(), 1) << c.what;
        EXPECT_EQ(a->pool()->NumInactive(), 1) << c.what;
        EXPECT_EQ(c.item->gameObject().activeSelf(), active) << c.what;
    }
    EXPECT_EQ(b->pool()->NumActive(), 1) << "the other pool still counts its instance out";

    b->pool()->Despawn(fromB);
    a->pool()->Despawn(out);
    EXPECT_FALSE(fromB->gameObject().activeSelf());
    EXPECT_EQ(b->pool()->NumInactive(), 1);
    EXPECT_EQ(a->pool()->NumInactive(), 2);
    // "back" was returned before "out", so taking the most recent return first means that "out" is
    // handed over.
    EXPECT_EQ(a->Create(), out) << "the last one back is handed out first";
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
    // The template's paths are resolved from the object that carries the component: "Inner" is its
    // child and "." its own transform. A component reference picks the component of the right type
    // on the object that the path names.
    EXPECT_EQ(h1->tracer.get(), p1->transform().Find("Inner")->gameObject().GetComponent<Tracer>());
    EXPECT_EQ(h1->where.get(), &p1->transform());
    EXPECT_FLOAT_EQ(h1->speed, 2.5f);
    // A "set" key names a component and a field, and a child path with a colon may stand in front.
    // "Inner:Tracer.label" therefore changes the tracer on Inner, while "Holder.speed" stays on
    // the instance's root.
    EXPECT_EQ(h1->tracer->label, "X");
    EXPECT_FALSE(h1->tracer->enabled()) << "a template's component turned off from the scene";
    auto* h = e->world().Find("H")->GetComponent<Holder>();
    EXPECT_EQ(h->object.get(), &p1->transform().Find("Inner")->gameObject());
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[0].get(), h1->tracer.get());
    // A null in a list keeps its place as an empty reference, so the list still has two entries.
    EXPECT_FALSE(h->list[1]);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->offset, Vector3(1, 2, 3));
    // The last two digits of "#FF000080" are the alpha: hexadecimal 80 is 128, so the value is 128
    // / 255, about 0.502.
    EXPECT_NEAR(h->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_TRUE(h->spawn.valid());

    // A copy of a live object points its inner references at the copy.
    GameObject* copy = e->Instantiate(*p1);
    ASSERT_NE(copy, nullptr);
    auto* hc = copy->GetComponent<Holder>();
    // The original's Inner is still alive and would be a valid target, so the check is against the
    // child found under the copy.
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
    // Light is missed by a component on A and by one on B, yet it is listed once, followed by
    // Camera in the order the checks met them.
    EXPECT_EQ(err, "scenes/test.json: the scene cannot be played:\n  the scene has no 'Light'\n  the scene has no 'Camera'");
    EXPECT_TRUE(Trace().empty()) << "no hook of the refused scene ran";
    EXPECT_NE(e->world().Find("Old"), nullptr);
    // The same component accepts a scene that has the object, so the refusal came from the check
    // and not from the type.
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
    // The instance's null must replace the path "Inner" and must not be taken for a value that was
    // left out.
    EXPECT_FALSE(h->tracer);
    EXPECT_EQ(h->where.get(), &e->world().Find("P")->transform()) << "the other reference stays";
}

TEST_F(EngineTest, ComponentKeysNeverFeedFieldsOfTheSameName) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "A", "components": [{"type": "Kind", "enabled": false}]}]})"));
    // The keys "type" and "enabled" steer the loader: one picks the class and the other switches
    // the component off. The component's own members with similar names must keep their defaults,
    // so enabled_ stays true while enabled() is false.
    auto* kind = e->world().Find("A")->GetComponent<Kind>();
    EXPECT_EQ(kind->type, "plain");
    EXPECT_TRUE(kind->enabled_);
    EXPECT_FALSE(kind->enabled());
}

struct BadSceneCase {
    const char* title;
    // Kept as text because one case is not valid JSON and could not be stored as a parsed value.
    const char* scene; // raw text
    // Fragments that must all occur in the message, in any order. The exact wording between them
    // is left open.
    std::vector<std::string> mentions;
    friend void PrintTo(const BadSceneCase& c, std::ostream* os) { *os << c.title; }
};

class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(BadSceneTest, IsRefusedWithOneMessageAndNothingHalfLoaded) {
    assets.Write("templates/ok.json", R"({"name": "Ok", "components": [{"type": "Tracer", "label": "Ok"}]})");
    // This template names itself, so expanding it would never end by itself. The bound on depth
    // stops it, which is why its case looks for the word "deeper".
    assets.Write("templates/loop.json", R"({"template": "loop"})");
    assets.Write("templates/nest.json", R"({"name": "Nest", "components": [{"type": "Tracer", "label": "N"}],
        "children": [{"name": "Inner", "components": [{"type": "Tracer", "label": "I"}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Old"}]})"));
    Trace().clear();
    // Taken after the old scene has loaded. Ending with the same number means that objects built
    // before the error was met have been removed again and that the old ones were kept.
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
        // The broken text now comes from disk by way of the build list, so the loader reports the
        // fault with the file's name and the test's own parse is not involved.
        ok = e->LoadScene(0, &err);
    }
    EXPECT_FALSE(ok);
    for (const auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << err << "\nmissing: " << m;
    EXPECT_TRUE(log.lines().empty()) << "the message goes to the caller only";
    EXPECT_NE(e->world().Find("Old"), nullptr);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Object::LiveCount(), before);
}

// The object in a message is given by its path, such as 'A/B' or 'Up/P/Inner', and a field by
// component and name. ErrorAfterGoodObjects puts a valid template instance before the bad object,
// so something has already been built when the load fails.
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
        BadSceneCase{"SetUnknownField", R"({"objects": [{"template": "nest", "name": "P", "set": {"Tracer.lable": "x"}}]})",
                     {"scenes/bad.json", "'P'", "Tracer.lable", "no such field"}},
        BadSceneCase{"SetUnknownFieldOfAChild",
                     R"({"objects": [{"name": "Up", "children": [{"template": "nest", "name": "P", "set": {"Inner:Tracer.lable": "x"}}]}]})",
                     {"scenes/bad.json", "'Up/P/Inner'", "Tracer.lable", "no such field"}},
        BadSceneCase{"SetNestedUnknownField", R"({"objects": [{"template": "nest", "name": "P", "set": {"Tracer.label.size": 2}}]})",
                     {"scenes/bad.json", "'P'", "Tracer.label.size", "no such field"}},
        BadSceneCase{"SetUnknownComponent", R"({"objects": [{"template": "nest", "name": "P", "set": {"Nope.label": "x"}}]})",
                     {"scenes/bad.json", "'P'", "Nope.label", "unknown component type 'Nope'"}},
        BadSceneCase{"SetComponentNotOnTheObject", R"({"objects": [{"template": "nest", "name": "P", "set": {"Holder.speed": 2}}]})",
                     {"scenes/bad.json", "'P'", "Holder.speed", "has no Holder"}},
        BadSceneCase{"SetUnknownChild", R"({"objects": [{"template": "nest", "name": "P", "set": {"Ghost:Tracer.label": "x"}}]})",
                     {"scenes/bad.json", "'P/Ghost'", "no such child"}},
        BadSceneCase{"SetWrongType", R"({"objects": [{"template": "nest", "name": "P", "set": {"Inner:Tracer.label": 5}}]})",
                     {"scenes/bad.json", "'P/Inner'", "Tracer.label", "expected a string"}},
        BadSceneCase{"EnabledNotABool", R"({"objects": [{"template": "ok", "set": {"Tracer.enabled": 1}}]})",
                     {"Tracer.enabled", "true or false"}},
        BadSceneCase{"ErrorAfterGoodObjects",
                     R"({"objects": [{"template": "ok"}, {"name": "Z", "components": [{"type": "Tracer", "label": 5}]}]})",
                     {"'Z'", "Tracer.label"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(EngineTest, ATemplateThatFailsUnderALiveParentLeavesNothingBehind) {
    assets.Write("templates/bad.json", R"({"name": "Bad", "children": [{"name": "Kid", "components": [{"type": "Tracer", "lable": "x"}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [{"name": "Parent"}]})"));
    Transform& parent = e->world().Find("Parent")->transform();
    const size_t before = Object::LiveCount();
    LogCapture log;
    // Instantiate has no place to return an error text, so the message goes to the log and the
    // caller sees null.
    EXPECT_EQ(e->Instantiate(e->assets().LoadTemplate("bad"), &parent), nullptr);
    // The path starts at the live parent, not at the template's root, so the message shows where
    // in the scene the instance was meant to go.
    EXPECT_TRUE(log.Contains("templates/bad.json: object 'Parent/Bad/Kid': field 'Tracer.lable'"));
    EXPECT_EQ(parent.childCount(), 0);
    EXPECT_EQ(Object::LiveCount(), before);
}

// Files that cannot be read as scenes; the message names the file and says what is wrong.
struct BadFileCase {
    const char* title;
    // Takes a plain function pointer, so the lambdas in the table cannot capture anything and work
    // on the folder they are given.
    void (*setup)(TempAssets&); // writes the assets folder; the build list is written by the test
    std::vector<std::string> mentions;
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.title; }
};

class BadFileTest : public EngineTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedWithAMessageNamingTheFile) {
    assets.Write("build.json", R"({"scenes": ["level"]})");
    GetParam().setup(assets);
    auto e = MakeEngine();
    LogCapture log;
    std::string err;
    EXPECT_FALSE(e->LoadScene("level", &err));
    for (const auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << err << "\nmissing: " << m;
    // nlohmann starts its exception texts with "[json.exception". The loader has to pass on the
    // reason without that prefix.
    EXPECT_EQ(err.find("json.exception"), std::string::npos) << "the parser's own prefix is noise: " << err;
}

// 1e999 is too large for a double, so the parser itself refuses it and no object is named. 1e300
// fits a double but not a float, so it is caught later, when the position of 'A' is read, and the
// message can name the object and the key.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFileCase{"NumberOverflow",
                    [](TempAssets& a) { a.Write("scenes/level.json", R"({"objects": [{"name": "A", "pos": [1e999, 0, 0]}]})"); },
                    {"scenes/level.json", "1e999", "out of range"}},
        BadFileCase{"NumberOverflowInATemplate",
                    [](TempAssets& a) {
                        // The scene is fine and its template is at fault, so the message must name
                        // both files: the one that was asked for and the one to mend.
                        a.Write("scenes/level.json", R"({"objects": [{"template": "big"}]})");
                        a.Write("templates/big.json", R"({"name": "Big", "scale": -1e400})");
                    },
                    {"scenes/level.json", "templates/big.json", "1e400", "out of range"}},
        BadFileCase{"NumberBeyondAFloat",
                    [](TempAssets& a) { a.Write("scenes/level.json", R"({"objects": [{"name": "A", "pos": [1e300, 0, 0]}]})"); },
                    {"scenes/level.json", "'A'", "pos", "out of range"}},
        BadFileCase{"SceneIsAFolder",
                    [](TempAssets& a) { std::filesystem::create_directories(a.root() / "scenes/level.json"); },
                    {"scenes/level.json", "is a folder"}},
        BadFileCase{"SceneIsMissing", [](TempAssets& a) { std::filesystem::create_directories(a.root() / "scenes"); },
                    {"scenes/level.json", "no such file"}},
        BadFileCase{"SceneIsAPipe",
                    [](TempAssets& a) {
                        std::filesystem::create_directories(a.root() / "scenes");
                        // Opening a pipe for reading blocks until something opens it for writing.
                        // The loader has to look at the kind of file first, or this test would
                        // hang.
                        ASSERT_EQ(::mkfifo((a.root() / "scenes/level.json").c_str(), 0600), 0);
                    },
                    {"scenes/level.json", "not a regular file"}},
        BadFileCase{"ProjectFileMissing",
                    [](TempAssets& a) {
                        // The greeting service lives in the project context, which project.json builds.
                        a.Write("scenes/level.json", R"({"objects": [{"name": "User", "components": [{"type": "GreeterUser"}]}]})");
                    },
                    {"scenes/level.json", "'User'", "IGreeter", "no project.json"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(EngineTest, AMissingBindingWithAProjectFileDoesNotBlameTheProjectFile) {
    assets.Write("project.json", R"({"objects": []})");
    auto e = MakeEngine();
    std::string err;
    EXPECT_FALSE(Load(*e, R"({"objects": [{"name": "User", "components": [{"type": "GreeterUser"}]}]})", &err));
    EXPECT_NE(err.find("IGreeter"), std::string::npos) << err;
    // This is the counterpart of the ProjectFileMissing case, where the message does say "no
    // project.json". Here the file exists, so the hint would point to the wrong place.
    EXPECT_EQ(err.find("project.json"), std::string::npos) << err;
}

// A chain of `depth` objects, each the only child of the one before, as scene text.
std::string Chain(int depth, const std::string& leaf = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N)" + std::to_string(i) + R"(", "children": [)";
    s += leaf;
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

TEST_F(EngineTest, ObjectsNestUpToTheBoundAndDeeperIsRefused) {
    auto e = MakeEngine();
    // At the bound: loads, runs, and unloads (every hierarchy walk goes the whole way down).
    ASSERT_TRUE(Load(*e, R"({"objects": [)" + Chain(kMaxObjectDepth - 1, R"({"name": "Leaf", "components": [{"type": "Tracer", "label": "L", "traceUpdate": false}]})") + "]}"));
    // Follows the first child from the first root down to the end, with a loop and not recursion.
    // It is called again further on, after another scene has been loaded.
    auto deepest = [&] {
        Transform* t = &e->world().activeScene().rootTransforms().front()->gameObject().transform();
        while (t->childCount() > 0) t = t->GetChild(0);
        return &t->gameObject();
    };
    GameObject* leaf = deepest();
    ASSERT_EQ(leaf->name(), "Leaf");
    int depth = 0;
    // Counting upwards includes the leaf itself, so kMaxObjectDepth - 1 links and one leaf come to
    // exactly the bound.
    for (GameObject* g = leaf; g; g = g->parentObject()) ++depth;
    EXPECT_EQ(depth, kMaxObjectDepth);
    HeadlessDriver d(*e);
    d.Step();
    GameObject* top = e->world().Find("N0");
    // Switching off the top reaches the tracer at the bottom and gives L.OnDisable. The unload
    // that follows must not run that hook a second time, so the trace holds it once.
    top->SetActive(false);
    top->transform().SetLocalPosition({1, 0, 0});
    // Every other link sits at its parent's origin, so moving the top by 1 moves the leaf by 1.
    // The change has to pass through the whole chain, inactive objects included.
    EXPECT_EQ(leaf->transform().position(), Vector3(1, 0, 0));
    ASSERT_TRUE(Load(*e, R"({"objects": []})"));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"L.Awake", "L.OnEnable", "L.Start", "L.OnDisable", "L.OnDestroy"}));

    // One deeper: refused, with the file, where and why.
    std::string err;
    EXPECT_FALSE(Load(*e, R"({"objects": [)" + Chain(kMaxObjectDepth, R"({"name": "Leaf"})") + "]}", &err));
    EXPECT_NE(err.find("scenes/test.json"), std::string::npos) << err;
    // The message shortens the path to its first name and its last three, so it stays readable at
    // this depth while still showing where the bound was passed.
    EXPECT_NE(err.find("N0/.../N998/N999/Leaf"), std::string::npos) << err;
    EXPECT_NE(err.find("nest deeper than " + std::to_string(kMaxObjectDepth)), std::string::npos) << err;

    // Depth counts across templates and the parent an instance goes under.
    assets.Write("templates/half.json", Chain(kMaxObjectDepth / 2));
    // The scene's chain is half the bound plus one and the template adds the other half, one level
    // too many together although neither is too deep alone.
    EXPECT_FALSE(Load(*e, R"({"objects": [)" + Chain(kMaxObjectDepth / 2 + 1, R"({"template": "half"})") + "]}", &err));
    EXPECT_NE(err.find("templates/half.json"), std::string::npos) << err;
    EXPECT_NE(err.find("nest deeper"), std::string::npos) << err;
    // Half the bound plus Bottom is accepted. Placing the half template under Bottom then goes one
    // level too deep, and this time the parent is a live object and not part of a document.
    ASSERT_TRUE(Load(*e, R"({"objects": [)" + Chain(kMaxObjectDepth / 2, R"({"name": "Bottom"})") + "]}"));
    Transform* bottom = &deepest()->transform();
    ASSERT_EQ(bottom->gameObject().name(), "Bottom");
    const size_t before = Object::LiveCount();
    LogCapture log;
    EXPECT_EQ(e->Instantiate(e->assets().LoadTemplate("half"), bottom), nullptr);
    EXPECT_TRUE(log.Contains("nest deeper")) << "an instance under a deep parent";
    EXPECT_EQ(bottom->childCount(), 0) << "nothing half-built stays under the parent";
    EXPECT_EQ(Object::LiveCount(), before);
}

TEST_F(EngineTest, TemplatesThatMultiplyEachOtherAreRefused) {
    // Six levels of ten instances each would make a million objects from a few lines.
    for (int i = 0; i < 6; ++i) {
        std::string kids;
        // Each template lists ten instances of the next one, and the test on i leaves the last,
        // t5, without children. The nesting is six levels, far below the bound on depth, so the
        // number of objects is what must stop the build.
        for (int k = 0; i < 5 && k < 10; ++k) kids += std::string(k ? ", " : "") + R"({"template": "t)" + std::to_string(i + 1) + R"("})";
        assets.Write("templates/t" + std::to_string(i) + ".json", R"({"name": "T", "children": [)" + kids + "]}");
    }
    auto e = MakeEngine();
    const size_t before = Object::LiveCount();
    std::string err;
    EXPECT_FALSE(Load(*e, R"({"objects": [{"template": "t0"}]})", &err));
    EXPECT_NE(err.find("more than " + std::to_string(kMaxObjectsPerBuild) + " objects"), std::string::npos) << err;
    // The build stops part of the way through, so a large number of objects already made has to be
    // cleared away again.
    EXPECT_EQ(Object::LiveCount(), before);
}

// Documents far deeper than any bound: refused with a message, and nothing on the way down runs
// out of stack (parsing, building, copying values).
struct DeepCase {
    const char* title;
    // Makes the scene text from the depth, so the table does not hold the huge documents
    // themselves.
    std::string (*scene)(int depth);
    std::vector<std::string> mentions;
    friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.title; }
};

class DeepDocumentTest : public EngineTest, public ::testing::WithParamInterface<DeepCase> {};

// Nested(2, "[", "]") gives "[[]]". With an opening of {"a": and an inner 0 it gives an object
// that holds an object that holds 0.
std::string Nested(int depth, const char* open, const char* close, const char* inner = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST_P(DeepDocumentTest, IsRefusedWithoutRunningOutOfStack) {
    constexpr int kDepth = 100000;
    assets.Write("templates/nest.json", R"({"name": "Nest", "components": [{"type": "Holder"}]})");
    // The text goes through a file, so the engine's own reading of it is tested as well as the
    // building.
    assets.Write("scenes/deep.json", GetParam().scene(kDepth));
    assets.Write("build.json", R"({"scenes": ["deep"]})");
    auto e = MakeEngine();
    std::string err;
    EXPECT_FALSE(e->LoadScene("deep", &err));
    // Only the first 300 characters are printed on failure, because a message that quoted the
    // nested value would flood the output.
    EXPECT_NE(err.find("scenes/deep.json"), std::string::npos) << err.substr(0, 300);
    for (const auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << err.substr(0, 300) << "\nmissing: " << m;
    // The faulty values run to hundreds of thousands of characters, so this limit fails if the
    // message repeats the value instead of describing it.
    EXPECT_LT(err.size(), 400u) << "one readable line";
}

// The arrays and objects stand where a position, a list entry, a number or a "set" value belongs.
// Each must be refused as the wrong kind of value under its field's name, without descending to
// the bottom. Children alone is real object nesting and meets the bound on depth.
INSTANTIATE_TEST_SUITE_P(
    Documents, DeepDocumentTest,
    ::testing::Values(
        DeepCase{"Children", [](int n) { return R"({"objects": [)" + Chain(n) + "]}"; }, {"nest deeper"}},
        DeepCase{"ArrayAsAPosition",
                 [](int n) { return R"({"objects": [{"name": "A", "pos": )" + Nested(n, "[", "]") + "}]}"; },
                 {"'A'", "pos"}},
        DeepCase{"ArrayInAList",
                 [](int n) { return R"({"objects": [{"name": "A", "components": [{"type": "Holder", "list": )" + Nested(n, "[", "]") + "}]}]}"; },
                 {"'A'", "Holder.list[0]"}},
        DeepCase{"ObjectAsAField",
                 [](int n) { return R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": )" + Nested(n, R"({"a": )", "}", "0") + "}]}]}"; },
                 {"'A'", "Holder.speed"}},
        DeepCase{"ArrayInASet",
                 [](int n) { return R"({"objects": [{"template": "nest", "set": {"Holder.offset": )" + Nested(n, "[", "]") + "}}]}"; },
                 {"'Nest'", "Holder.offset"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(EngineTest, AsyncLoadReportsProgressOverFramesAndProjectObjectsSurvive) {
    assets.Write("build.json", R"({"scenes": ["one", "two"]})");
    assets.Write("scenes/one.json", R"({"objects": [{"name": "One", "components": [{"type": "Tracer", "label": "1"}]}]})");
    assets.Write("scenes/two.json", R"({"objects": [{"name": "Two"}]})");
    assets.Write("project.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Tracer", "label": "K", "traceUpdate": false}]}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(e->LoadScene(0));
    // Keeper comes from project.json and not from a scene. The Ref shows at the end that the same
    // object lived through the switch, where looking it up again could find a new one.
    Ref<GameObject> keeper = e->world().Find("Keeper");
    ASSERT_TRUE(keeper);
    HeadlessDriver d(*e);
    d.Step();
    auto op = e->LoadSceneAsync("two");
    std::vector<float> progress;
    while (!op->isDone()) {
        d.Step();
        progress.push_back(op->progress());
        // Ends a load that never finishes after ten frames, so the test fails instead of looping
        // for ever.
        ASSERT_LT(progress.size(), 10u);
    }
    // Three or more readings that never fall and end at 1 show that the work was spread over
    // frames and not done in one.
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(e->world().Find("One"), nullptr);
    EXPECT_NE(e->world().Find("Two"), nullptr);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(e->world().activeScene().buildIndex(), 1);

    LogCapture log;
    // The build list has two scenes, so index 7 cannot be loaded. The operation comes back already
    // done and failed, with one line logged and no frame needed.
    auto bad = e->LoadSceneAsync(7);
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
    EXPECT_EQ(log.lines().size(), 1u);
    // A name that climbs out of the folder is refused although scenes/two.json exists. No error
    // string was passed, so the reason goes to the log as the second line.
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
    // The hook itself loads a scene, which is allowed only where scenes may switch. It keeps each
    // message, so the loop below can count deliveries as well as read them.
    e->sceneLoadFailedHooks.push_back([&](const std::string& message) {
        failures.push_back(message);
        std::string err;
        const json shown = json::parse(R"({"objects": [{"name": "Shown"}]})");
        ASSERT_TRUE(e->LoadSceneDocument(shown, "shown.json", "shown", &err)) << err;
    });
    HeadlessDriver d(*e);
    LogCapture log;
    struct Case {
        // Each request fails in another way: a broken scene, a missing file, an index outside the
        // build list and a failure reported by the caller.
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
        // Puts One back in play, so that each case starts from the same scene and finding Shown
        // afterwards proves that the hook ran for this case.
        ASSERT_TRUE(e->LoadScene(0));
        c.request();
        EXPECT_TRUE(failures.empty()) << "delivered within a frame, not at the request";
        // Four frames leave room for a load spread over frames to fail and be reported. Exactly
        // one message after that also shows that it is not delivered again in later frames.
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

namespace {
// Logs one line at the level its fields name while its file is read, as an asset field that falls
// back on a placeholder does.
class Complainer : public Component {
public:
    std::string level, text;
    void Fields(FieldVisitor& f) override {
        f("level", level);
        f("text", text);
        // Both fields are filled by the calls above, so the test and the log line see the values
        // from the file. Empty text belongs to the case in which nothing is logged.
        if (text.empty()) return;
        Log::Write(level == "error" ? LogLevel::Error : LogLevel::Warning, text);
    }
};

struct StrictCase {
    const char* title;
    const char* level;       // of the line logged while the new scene builds; "" logs nothing
    // Tells for each way of loading whether this scene is taken. The two differ only when an error
    // is logged.
    bool plainLoads, strictLoads;
    friend void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.title; }
};
class StrictLoadTest : public EngineTest, public ::testing::WithParamInterface<StrictCase> {};
} // namespace

// A strict load refuses a scene whose build logged an error, with that line (without its
// placeholder note) as the message, and the running scene stays; a plain load takes the same
// scene. Lines below errors pass on to the log and refuse nothing.
TEST_P(StrictLoadTest, RefusesOnlyWhatLoggedAnError) {
    const StrictCase& c = GetParam();
    ComponentRegistry::Global().Register<Complainer>("Complainer");
    assets.Write("build.json", R"({"scenes": ["old", "level"]})");
    assets.Write("scenes/old.json", R"({"objects": [{"name": "Old"}]})");
    // The part after the last semicolon is the placeholder note that a strict load cuts from its
    // message. With no level the line stays empty and the component says nothing.
    const std::string line = *c.level ? "scenes/level.json: object 'A': field 'M.material': missing; using a placeholder" : "";
    // The document is built as a json value and dumped, so the quotes and colons inside the logged
    // line are escaped properly.
    assets.Write("scenes/level.json", json{{"objects", json::array({{{"name", "A"},
                                                                    {"components", json::array({{{"type", "Complainer"},
                                                                                                 {"level", c.level},
                                                                                                 {"text", line}}})}}})}}
                                          .dump());
    // Each way of loading gets an engine of its own, so neither starts with the scene or the
    // templates that the other left.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "plain");
        auto e = MakeEngine();
        ASSERT_TRUE(e->LoadScene("old"));
        LogCapture log;
        std::string err;
        const bool loaded = strict ? e->LoadSceneStrict("level", &err) : e->LoadScene("level", &err);
        EXPECT_EQ(loaded, strict ? c.strictLoads : c.plainLoads) << err;
        EXPECT_EQ(e->world().activeScene().name(), loaded ? "level" : "old");
        // Old and the new level exclude each other: a scene that was taken has replaced Old, and a
        // refused one has left it in play.
        EXPECT_EQ(e->world().Find("Old") != nullptr, !loaded);
        if (!loaded) {
            EXPECT_EQ(err, "scenes/level.json: object 'A': field 'M.material': missing");
        }
        // What was not taken as the reason reaches the log as it would without the strict load.
        EXPECT_EQ(log.Contains(line) && !line.empty(), loaded && !line.empty()) << err;
        // Strictness ends with the load: the next plain load of the same scene takes it.
        if (strict && !loaded) {
            EXPECT_TRUE(e->LoadScene("level"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, StrictLoadTest,
                         ::testing::Values(StrictCase{"Quiet", "", true, true},
                                           StrictCase{"Warning", "warning", true, true},
                                           StrictCase{"Error", "error", true, false}),
                         [](const auto& info) { return std::string(info.param.title); });

// Forgotten templates are read from disk again; restored ones are those read before.
TEST_F(EngineTest, ForgottenTemplatesAreReadAgainAndRestoredOnesComeBack) {
    assets.Write("templates/t.json", R"({"name": "T", "pos": [1, 0, 0]})");
    auto e = MakeEngine();
    // Goes through LoadTemplate on each call, so it reads whatever the cache holds at that moment
    // and not a value kept from before.
    auto x = [&] { return e->assets().LoadTemplate("t").data()->root["pos"][0].get<int>(); };
    EXPECT_EQ(x(), 1);
    assets.Write("templates/t.json", R"({"name": "T", "pos": [2, 0, 0]})");
    EXPECT_EQ(x(), 1) << "read once";
    // Returns the forgotten templates, and the caller owns them until they are handed back with a
    // move. The readings are therefore 1, 1 from the cache, 2 from disk and 1 again once restored.
    Assets::TemplateCache old = e->assets().ForgetTemplates();
    EXPECT_EQ(x(), 2);
    e->assets().RestoreTemplates(std::move(old));
    EXPECT_EQ(x(), 1);
}

namespace {

// Hooks it has only through its base; must still get every one.
class InheritedTracer : public Tracer {};
// No hooks of its own at all.
class Silent : public Component {};
// On enable, switches two sibling components (found by label) the other way.
class Toggler : public Component {
public:
    std::string off, on;
    void Fields(FieldVisitor& f) override {
        f("off", off);
        f("on", on);
    }
    // Changes its siblings while the object is being switched on, so the engine is in the middle
    // of running their enable hooks when their state changes.
    void OnEnable() override {
        Trace().push_back("Toggler.OnEnable");
        std::vector<Tracer*> tracers;
        gameObject().GetComponents(tracers);
        for (Tracer* t : tracers) {
            if (t->label == off) t->SetEnabled(false);
            if (t->label == on) t->SetEnabled(true);
        }
    }
};

class ActivationTest : public EngineTest {
protected:
    // The base constructor runs first and registers the common components, so these three come on
    // top of them.
    ActivationTest() {
        auto& r = ComponentRegistry::Global();
        r.Register<InheritedTracer>("InheritedTracer");
        r.Register<Silent>("Silent");
        r.Register<Toggler>("Toggler");
    }
};

TEST_F(ActivationTest, SwitchingAnObjectRunsEveryHookInHierarchyOrderIncludingInheritedOnes) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Root", "components": [{"type": "Silent"}, {"type": "Tracer", "label": "A", "traceUpdate": false}],
         "children": [
            {"name": "Kid", "components": [{"type": "Silent"}, {"type": "InheritedTracer", "label": "B", "traceUpdate": false},
                                            {"type": "Tracer", "label": "C", "traceUpdate": false}]}]}]})"));
    HeadlessDriver d(*e);
    d.Step();
    GameObject* root = e->world().Find("Root");
    ASSERT_NE(root, nullptr);
    // The second round asks for the same hooks again, so anything remembered about which hooks a
    // type has must still be right.
    for (int round = 0; round < 2; ++round) {
        Trace().clear();
        root->SetActive(false);
        root->SetActive(true);
        // Switching off runs in the same order as switching on, parent first and not reversed.
        // Silent has no hooks and must neither appear nor upset the order.
        EXPECT_EQ(Trace(), (std::vector<std::string>{"A.OnDisable", "B.OnDisable", "C.OnDisable", "A.OnEnable",
                                                     "B.OnEnable", "C.OnEnable"}))
            << "round " << round;
    }
    // The inherited Update runs too.
    root->transform().GetChild(0)->gameObject().GetComponent<InheritedTracer>()->traceUpdate = true;
    Trace().clear();
    d.Step();
    // The other tracers keep traceUpdate off, so one line is expected even though the rest are
    // active as well.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"B.Update"}));
}

TEST_F(ActivationTest, AComponentSwitchedByASiblingsEnableHookGetsItsHooksOnceAndInOrder) {
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Pooled", "components": [{"type": "Toggler", "off": "X", "on": "Y"},
            {"type": "Tracer", "label": "X", "traceUpdate": false},
            {"type": "Tracer", "label": "Y", "traceUpdate": false, "enabled": false},
            {"type": "Silent"}]}]})"));
    HeadlessDriver d(*e);
    d.Step();
    GameObject* go = e->world().Find("Pooled");
    ASSERT_NE(go, nullptr);
    std::vector<Tracer*> tracers;
    go->GetComponents(tracers);
    ASSERT_EQ(tracers.size(), 2u);
    // After the load X is off and Y on; put them back as the file has them, with the object off.
    go->SetActive(false);
    Trace().clear();
    // Changing the enabled flag on an inactive object only stores it. Both flags now match the
    // file again, and the next activation acts on them.
    tracers[0]->SetEnabled(true);
    tracers[1]->SetEnabled(false);
    EXPECT_TRUE(Trace().empty()) << "nothing runs on an inactive object";
    // Toggler comes first. Its hook turns X off before X has had its turn, so X gets neither
    // OnEnable nor OnDisable. Y is turned on inside the hook and must not be enabled a second time
    // when the walk reaches it.
    go->SetActive(true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Toggler.OnEnable", "Y.OnEnable"}));
    EXPECT_FALSE(tracers[0]->enabled());
    EXPECT_TRUE(tracers[1]->isActiveAndEnabled());
    Trace().clear();
    go->SetActive(false);
    // X was never enabled in this activation, so it gets no disable hook. Toggler traces only its
    // OnEnable.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Y.OnDisable"}));
}

TEST_F(EngineTest, APooledInstanceDestroyedWhileInThePoolIsReplacedOnTheNextSpawn) {
    assets.Write("templates/item.json", R"({"name": "Item", "components": [{"type": "PoolItem"}]})");
    auto e = MakeEngine();
    ASSERT_TRUE(Load(*e, R"({"objects": [
        {"name": "Pool", "components": [{"type": "PoolInstaller", "poolSize": 1, "PrefabItem": "item"}]},
        {"name": "User", "components": [{"type": "PoolUser"}]}]})"));
    auto* factory = e->world().Find("User")->GetComponent<PoolUser>()->factory;
    ASSERT_NE(factory, nullptr);
    PoolItem* first = factory->Create();
    ASSERT_NE(first, nullptr);
    // The id is copied out because the pointer is dead after the destruction, while IsAlive can
    // still be asked about an id.
    const ObjectId firstId = first->gameObject().id();
    first->pool->Despawn(first);
    // The instance goes while the pool counts it as inactive, so the pool is left holding an entry
    // whose object no longer exists.
    e->world().DestroyImmediate(&first->gameObject());
    EXPECT_FALSE(Object::IsAlive(firstId));

    PoolItem* next = factory->Create();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->gameObject().activeInHierarchy());
    // The pool was made with one instance and that one is gone, so the new one counts as grown,
    // and the dead entry must not disturb the counts.
    EXPECT_EQ(factory->pool()->NumGrown(), 1) << "the destroyed one is not handed out again";
    EXPECT_EQ(factory->pool()->NumActive(), 1);
    // The replacement has to go back like any other instance, which shows that the pool took it on
    // as its own.
    next->pool->Despawn(next);
    EXPECT_FALSE(next->gameObject().activeInHierarchy());
    EXPECT_EQ(factory->pool()->NumInactive(), 1);
}

} // namespace
