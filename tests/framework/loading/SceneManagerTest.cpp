// The scene loader over frames: the order of its four events, progress timing, the loading screen's
// cover, refusal of scenes outside the build, and survival of the project context.
#include "framework/loading/LoadingScreen.h"
#include "framework/loading/SceneManager.h"
#include "platform/app/Headless.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiComponents.h"
#include "platform/tween/Shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace Groundwork;

std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

std::string At(const std::string& what) { return std::to_string(eng::Time::frameCount()) + ":" + what; }

// A task that completes `frames` frames from now (at once for 0).
eng::Task After(int frames) {
    eng::TaskSource done;
    if (frames == 0) {
        done.SetResult();
    } else {
        eng::Tweens::DelayedCall(frames / 60.0f - 1e-4f, [done]() mutable { done.SetResult(); });
    }
    return done.GetTask();
}

// Watches every event of the loader; its begin and end tasks complete `beginFrames` and `endFrames`
// frames after Do. With a tag, its begin and end lines name it.
class LoadWatcher : public AbstractBehaviour,
                    public Observes<IOnBeginSceneLoad>,
                    public Observes<IOnCurrentSceneUnload>,
                    public Observes<IOnSceneLoadProgress>,
                    public Observes<IOnEndSceneLoad> {
public:
    int beginFrames = 0;
    int endFrames = 0;
    std::string tag;
    eng::Ref<eng::Image> image; // its alpha is noted at the unload notice
    void Fields(eng::FieldVisitor& f) override {
        f("beginFrames", beginFrames);
        f("endFrames", endFrames);
        f("tag", tag);
        f("image", image);
    }
    void Inject(eng::Injector& in) override { in(manager); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe<IOnBeginSceneLoad>(manager->OnBeginSceneLoad());
        Observe<IOnCurrentSceneUnload>(manager->OnCurrentSceneUnload());
        Observe<IOnSceneLoadProgress>(manager->OnSceneLoadProgress());
        Observe<IOnEndSceneLoad>(manager->OnEndSceneLoad());
    }
    eng::Task Handle(Event<IOnBeginSceneLoad>) override {
        Trace().push_back(At(Tagged("begin")));
        return After(beginFrames);
    }
    void Handle(Event<IOnCurrentSceneUnload>) override {
        Trace().push_back(At(image ? "unload alpha=" + std::to_string(image->color().a).substr(0, 3) : "unload"));
    }
    void Handle(Event<IOnSceneLoadProgress>, float progress) override {
        Trace().push_back(At("progress " + std::to_string(progress).substr(0, 3)));
    }
    eng::Task Handle(Event<IOnEndSceneLoad>) override {
        Trace().push_back(At(Tagged("end")));
        return After(endFrames);
    }

private:
    std::string Tagged(const std::string& event) const { return tag.empty() ? event : event + " " + tag; }
    ISceneManager* manager = nullptr;
};

// Notes when the scene it is in comes alive.
class Arrival : public eng::Component {
public:
    void Awake() override { Trace().push_back(At("arrive " + scene().name())); }
};

// Asks for a load when its scene starts, as the boot scene does.
class LoadOnStart : public eng::Component {
public:
    int target = 1;
    void Fields(eng::FieldVisitor& f) override { f("target", target); }
    void Inject(eng::Injector& in) override { in(manager); }
    void Start() override { manager->LoadSceneAsync(target); }

private:
    ISceneManager* manager = nullptr;
};

// A loading screen on a top canvas: a cover, and content (a filled progress bar) over it.
const char* const kLoadingCanvas = R"({"name": "Screen",
    "components": [{"type": "Canvas", "sortingOrder": 1000},
                   {"type": "LoadingScreen", "image": "Screen/Cover", "content": "Screen/Content", "progressBar": "Screen/Content/Bar"}],
    "children": [{"name": "Cover", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]},
                 {"name": "Content", "components": [{"type": "CanvasGroup", "alpha": 0}],
                  "children": [{"name": "Bar", "components": [{"type": "Image", "imageType": "Filled", "fillAmount": 0.5}]}]}]})";

class SceneManagerTest : public ::testing::Test {
protected:
    SceneManagerTest() {
        auto& r = eng::ComponentRegistry::Global();
        RegisterLoadingComponents(r);
        eng::RegisterUiComponents(r);
        r.Register<LoadWatcher>("LoadWatcher");
        r.Register<Arrival>("Arrival");
        r.Register<LoadOnStart>("LoadOnStart");
        Trace().clear();
        root = std::filesystem::temp_directory_path() / ("gw-loading-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        Write("build.json", R"({"scenes": ["boot", "one", "two"]})");
        for (const char* s : {"boot", "one", "two"})
            Write(std::string("scenes/") + s + ".json",
                  R"({"objects": [{"name": "Here", "components": [{"type": "Arrival"}]}]})");
    }
    ~SceneManagerTest() override { std::filesystem::remove_all(root); }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    // Builds the project context, loads the boot scene and, unless told not to, runs its first frame.
    std::unique_ptr<eng::Engine> Start(const std::string& projectObjects, bool firstFrame = true) {
        Write("project.json", R"({"objects": [{"name": "Loader", "components": [{"type": "SceneManager"}]}, )" +
                                  projectObjects + "]}");
        eng::EngineOptions o;
        o.assetsDir = root;
        o.dataDir = root / "data";
        auto e = std::make_unique<eng::Engine>(o);
        EXPECT_TRUE(e->LoadScene(0));
        driver = std::make_unique<eng::HeadlessDriver>(*e);
        if (firstFrame) driver->Step();
        Trace().clear();
        return e;
    }
    ISceneManager& Manager(eng::Engine& e) { return *e.world().Find("Loader")->GetComponent<SceneManager>(); }

    std::filesystem::path root;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

TEST_F(SceneManagerTest, WithoutBeginWaitsTheLoadStartsAtOnceAndReportsProgressFromTheNextFrame) {
    auto e = Start(R"({"name": "Watch", "components": [{"type": "LoadWatcher"}]})");
    Manager(*e).LoadSceneAsync(2); // during frame 1's gap, before frame 2 runs
    driver->RunFrames(6);
    // Frame numbers are those of the last finished frame: the call and its first steps run in the
    // gap before frame 2, the engine reads the file in frame 2, and progress is first raised in frame 3.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"1:begin", "1:unload", "3:progress 0.3", "4:progress 0.6",
                                                 "4:arrive two", "5:progress 1.0", "5:end"}));
    EXPECT_EQ(e->world().activeScene().buildIndex(), 2);
}

TEST_F(SceneManagerTest, BeginObserversAreWaitedForOneAfterAnother) {
    auto e = Start(R"({"name": "A", "components": [{"type": "LoadWatcher", "beginFrames": 3}]},
                      {"name": "B", "components": [{"type": "LoadWatcher", "beginFrames": 2}]})");
    Manager(*e).LoadSceneAsync("one");
    driver->RunFrames(10);
    ASSERT_GE(Trace().size(), 4u);
    EXPECT_EQ(Trace()[0], "1:begin");
    EXPECT_EQ(Trace()[1], "4:begin") << "the second waits for the first's task";
    EXPECT_EQ(Trace()[2], "6:unload");
    EXPECT_EQ(Trace()[3], "6:unload");
    EXPECT_EQ(e->world().activeScene().name(), "one");
}

TEST_F(SceneManagerTest, LoadingScreenCoversTheSwitchAndClearsOneSecondAfterTheEnd) {
    auto e = Start(R"({"name": "Screen", "children": [{"name": "Cover", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}],
                       "components": [{"type": "LoadingScreen", "image": "Screen/Cover"}]},
                      {"name": "Watch", "components": [{"type": "LoadWatcher", "image": "Screen/Cover"}]})");
    auto* cover = e->world().Find("Screen/Cover")->GetComponent<eng::Image>();
    Manager(*e).LoadSceneAsync(1);
    driver->RunFrames(30);
    EXPECT_GT(cover->color().a, 0.2f);
    EXPECT_LT(cover->color().a, 1.0f);
    auto arrived = [] { return std::any_of(Trace().begin(), Trace().end(), [](auto& s) { return s.find("arrive one") != std::string::npos; }); };
    ASSERT_TRUE(driver->RunUntil(arrived, 200));
    // The screen's own begin wait came first, so the watcher saw an opaque cover at the switch.
    EXPECT_NE(std::find(Trace().begin(), Trace().end(), "61:unload alpha=1.0"), Trace().end()) << ::testing::PrintToString(Trace());
    EXPECT_FLOAT_EQ(cover->color().a, 1.0f) << "the new scene comes in behind an opaque image";
    driver->RunFrames(2); // the load's last progress step, then the fade out starts
    EXPECT_GT(cover->color().a, 0.0f);
    driver->RunFrames(59);
    EXPECT_FLOAT_EQ(cover->color().a, 0.0f) << ::testing::PrintToString(Trace());
    EXPECT_TRUE(Trace().back().find(":end") != std::string::npos) << "the watcher's end comes after the screen's fade";
}

// The cover takes every pointer hit from the moment a load begins until it has faded out, and
// none before or after; its content follows its alpha and never takes hits itself.
TEST_F(SceneManagerTest, LoadingScreenTakesPointerHitsOnlyWhileItShows) {
    auto e = Start(std::string(kLoadingCanvas) + R"(, {"name": "Watch", "components": [{"type": "LoadWatcher"}]})");
    auto* cover = e->world().Find("Screen/Cover")->GetComponent<eng::Image>();
    auto* content = e->world().Find("Screen/Content")->GetComponent<eng::CanvasGroup>();
    auto* bar = e->world().Find("Screen/Content/Bar")->GetComponent<eng::Image>();
    const eng::Vector2 middle{540, 960};
    auto hits = [&] {
        const auto all = eng::EventSystem::RaycastAll(middle);
        for (const auto& h : all) EXPECT_EQ(h.graphic, cover) << "only the cover takes hits";
        return !all.empty();
    };
    EXPECT_FALSE(hits()) << "a clear cover lets touches through";

    Manager(*e).LoadSceneAsync(1);
    EXPECT_EQ(cover->color().a, 0.0f);
    EXPECT_TRUE(hits()) << "from the start of the fade in";
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    std::vector<float> fills;
    bool ended = false;
    int frames = 0;
    for (; frames < 300; ++frames) {
        driver->Step();
        EXPECT_FLOAT_EQ(content->alpha(), cover->color().a) << "frame " << frames;
        if (fills.empty() || fills.back() != bar->fillAmount()) fills.push_back(bar->fillAmount());
        ended = ended || (!Trace().empty() && Trace().back().ends_with(":end"));
        if (!hits()) break;
    }
    EXPECT_TRUE(ended) << "hits pass again only once the load has ended";
    EXPECT_EQ(cover->color().a, 0.0f) << "and the cover has faded out, frame " << frames;
    EXPECT_GT(frames, 110) << "two fades of a second";
    EXPECT_EQ(fills, (std::vector<float>{0.0f, 0.3f, 0.6f, 1.0f})) << "the bar follows the load's progress";
}

// At the game's start there is nothing to fade from: a load the boot scene asks for shows the cover
// and its content from the first frame.
TEST_F(SceneManagerTest, LoadingScreenShowsAtOnceForALoadBeforeTheFirstFrame) {
    Write("scenes/boot.json", R"({"objects": [{"name": "Boot", "components": [{"type": "LoadOnStart", "target": 2}]}]})");
    auto e = Start(kLoadingCanvas, false);
    auto* cover = e->world().Find("Screen/Cover")->GetComponent<eng::Image>();
    auto* content = e->world().Find("Screen/Content")->GetComponent<eng::CanvasGroup>();
    driver->Step();
    EXPECT_EQ(cover->color().a, 1.0f);
    EXPECT_EQ(content->alpha(), 1.0f);
    ASSERT_TRUE(driver->RunUntil([&] { return e->world().activeScene().buildIndex() == 2; }, 200));
    EXPECT_EQ(cover->color().a, 1.0f) << "opaque until the new scene is in";
    EXPECT_GT(e->world().time().frameCount, 60) << "the begin phase still lasts its second";
    ASSERT_TRUE(driver->RunUntil([&] { return cover->color().a == 0.0f; }, 100));
}

// A paused game (time scale 0) still loads: the screen fades on unscaled time.
TEST_F(SceneManagerTest, LoadingScreenFadesWhileTheGameIsPaused) {
    auto e = Start(R"({"name": "Screen", "children": [{"name": "Cover", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}],
                       "components": [{"type": "LoadingScreen", "image": "Screen/Cover"}]},
                      {"name": "Watch", "components": [{"type": "LoadWatcher"}]})");
    auto* cover = e->world().Find("Screen/Cover")->GetComponent<eng::Image>();
    eng::Time::SetTimeScale(0);
    Manager(*e).LoadSceneAsync(2);
    auto ended = [] { return !Trace().empty() && Trace().back().find(":end") != std::string::npos; };
    ASSERT_TRUE(driver->RunUntil(ended, 300)) << ::testing::PrintToString(Trace());
    EXPECT_EQ(e->world().activeScene().name(), "two");
    EXPECT_FLOAT_EQ(cover->color().a, 0.0f);
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
}

// A new fade on the image replaces the running one, whose task completes at once.
TEST_F(SceneManagerTest, LoadingScreenNewFadeKillsTheRunningOne) {
    auto e = Start(R"({"name": "Screen", "children": [{"name": "Cover", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}],
                       "components": [{"type": "LoadingScreen", "image": "Screen/Cover"}]})");
    auto* screen = e->world().Find("Screen")->GetComponent<LoadingScreen>();
    auto* cover = e->world().Find("Screen/Cover")->GetComponent<eng::Image>();
    const eng::Task in =
        static_cast<Observes<IOnBeginSceneLoad>*>(screen)->Handle(Event<IOnBeginSceneLoad>{});
    driver->RunFrames(30);
    EXPECT_FALSE(in.IsCompleted());
    const float halfway = cover->color().a;
    const eng::Task out = static_cast<Observes<IOnEndSceneLoad>*>(screen)->Handle(Event<IOnEndSceneLoad>{});
    EXPECT_TRUE(in.IsCompleted()) << "the fade in was killed";
    driver->RunFrames(1);
    EXPECT_LT(cover->color().a, halfway) << "only the fade out moves the image";
    driver->RunFrames(60);
    EXPECT_TRUE(out.IsCompleted());
    EXPECT_FLOAT_EQ(cover->color().a, 0.0f);
}

TEST_F(SceneManagerTest, ProjectContextSurvivesSeveralLoads) {
    auto e = Start(R"({"name": "Watch", "components": [{"type": "LoadWatcher"}]})");
    eng::Ref<SceneManager> manager = e->world().Find("Loader")->GetComponent<SceneManager>();
    for (int target : {1, 2, 1}) {
        manager->LoadSceneAsync(target);
        driver->RunFrames(5);
        EXPECT_EQ(e->world().activeScene().buildIndex(), target);
    }
    EXPECT_TRUE(manager);
    EXPECT_EQ(std::count_if(Trace().begin(), Trace().end(), [](const std::string& s) { return s.find(":end") != std::string::npos; }), 3);
}

TEST_F(SceneManagerTest, SceneOutsideTheBuildIsRefusedWithOneMessage) {
    auto e = Start(R"({"name": "Watch", "components": [{"type": "LoadWatcher"}]})");
    for (auto load : std::vector<std::function<void()>>{[&] { Manager(*e).LoadSceneAsync("missing"); },
                                                         [&] { Manager(*e).LoadSceneAsync("../scenes/one"); },
                                                         [&] { Manager(*e).LoadSceneAsync(3); },
                                                         [&] { Manager(*e).LoadSceneAsync(-1); }}) {
        eng::LogCapture log;
        load();
        driver->RunFrames(5);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(Trace().empty()) << "no fade, no events";
        EXPECT_EQ(e->world().activeScene().buildIndex(), 0);
        EXPECT_NE(e->world().Find("Here"), nullptr);
    }
}

TEST_F(SceneManagerTest, ButtonsLoadByNameAndByIndex) {
    auto e = Start(R"({"name": "ByName", "components": [{"type": "Button"}, {"type": "SceneLoadButton", "SceneName": "two"}]},
                      {"name": "ByIndex", "components": [{"type": "Button"}, {"type": "SceneLoadButton_int", "n_SceneName": 1}]})");
    e->world().Find("ByName")->GetComponent<eng::Button>()->Click();
    driver->RunFrames(5);
    EXPECT_EQ(e->world().activeScene().name(), "two");
    e->world().Find("ByIndex")->GetComponent<eng::Button>()->Click();
    driver->RunFrames(5);
    EXPECT_EQ(e->world().activeScene().name(), "one");
}

// A second load while one runs (a double tap on a load button, a load from a fade's callback) is
// ignored: the first load wins, with one pass of each event.
TEST_F(SceneManagerTest, LoadWhileALoadRunsIsIgnored) {
    auto e = Start(R"({"name": "Watch", "components": [{"type": "LoadWatcher", "beginFrames": 3, "endFrames": 3}]},
                      {"name": "Tap", "components": [{"type": "Button"}, {"type": "SceneLoadButton_int", "n_SceneName": 1}]})");
    auto* button = e->world().Find("Tap")->GetComponent<eng::Button>();
    button->Click();
    button->Click(); // the double tap, in the same frame
    driver->RunFrames(2);
    Manager(*e).LoadSceneAsync("two"); // during the begin wait
    auto count = [](const std::string& what) {
        return std::count_if(Trace().begin(), Trace().end(),
                             [&](const std::string& s) { return s.find(what) != std::string::npos; });
    };
    ASSERT_TRUE(driver->RunUntil([&] { return count(":end") == 1; }, 100));
    Manager(*e).LoadSceneAsync(2); // during the end wait
    driver->RunFrames(20);
    EXPECT_EQ(count(":begin"), 1) << ::testing::PrintToString(Trace());
    EXPECT_EQ(count(":unload"), 1);
    EXPECT_EQ(count(":end"), 1);
    EXPECT_EQ(e->world().activeScene().name(), "one");

    // Once the load is over, the next one runs.
    Manager(*e).LoadSceneAsync("two");
    driver->RunFrames(20);
    EXPECT_EQ(count(":end"), 2);
    EXPECT_EQ(e->world().activeScene().name(), "two");
}

// A load into a boot scene, which asks for its level as it starts: the level follows under the same
// cover, with one begin and one end pass around both switches.
TEST_F(SceneManagerTest, ALoadTheNewSceneAsksForAsItStartsFollowsUnderTheSameCover) {
    Write("scenes/boot.json", R"({"objects": [{"name": "Boot", "components": [{"type": "Arrival"}, {"type": "LoadOnStart", "target": 2}]}]})");
    auto e = Start(R"({"name": "Watch", "components": [{"type": "LoadWatcher", "beginFrames": 3, "endFrames": 3}]})");
    ASSERT_TRUE(driver->RunUntil([&] { return e->world().activeScene().name() == "two"; }, 100));
    driver->RunFrames(10);
    Trace().clear();
    Manager(*e).LoadSceneAsync(0);
    ASSERT_TRUE(driver->RunUntil([&] { return e->world().activeScene().name() == "boot"; }, 100));
    ASSERT_TRUE(driver->RunUntil([&] { return e->world().activeScene().name() == "two"; }, 100)) << ::testing::PrintToString(Trace());
    driver->RunFrames(20);
    std::vector<std::string> events;
    for (const auto& line : Trace()) {
        const std::string what = line.substr(line.find(':') + 1);
        if (what.rfind("progress", 0) != 0) events.push_back(what);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "unload", "arrive boot", "unload", "arrive two", "end"}));
}

// The begin and end phases wait for one observer's task after another, over frames. An observer
// destroyed or disabled while an earlier one's task runs is not called (it used to be called after
// it was freed).
struct LeaveCase {
    const char* name;
    const char* phase; // the event whose wait the second observer leaves during
    bool destroy;      // destroyed, or only disabled
};

class SceneManagerLeaveTest : public SceneManagerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SceneManagerLeaveTest, ObserverThatLeavesBeforeItsTurnIsSkipped) {
    const LeaveCase& c = GetParam();
    auto e = Start(R"({"name": "A", "components": [{"type": "LoadWatcher", "tag": "A", "beginFrames": 4, "endFrames": 4}]},
                      {"name": "B", "components": [{"type": "LoadWatcher", "tag": "B"}]})");
    Manager(*e).LoadSceneAsync(1);
    const std::string first = std::string(c.phase) + " A";
    auto seen = [](const std::string& what) {
        return std::any_of(Trace().begin(), Trace().end(),
                           [&](const std::string& s) { return s.find(what) != std::string::npos; });
    };
    ASSERT_TRUE(driver->RunUntil([&] { return seen(first); }, 100));
    driver->RunFrames(1);
    eng::GameObject* b = e->world().Find("B");
    ASSERT_NE(b, nullptr);
    if (c.destroy)
        e->Destroy(b);
    else
        b->GetComponent<LoadWatcher>()->SetEnabled(false);
    driver->RunFrames(30);
    EXPECT_FALSE(seen(std::string(c.phase) + " B")) << ::testing::PrintToString(Trace());
    EXPECT_TRUE(seen("end A")) << "the load goes on to its end";
    EXPECT_EQ(e->world().activeScene().name(), "one");
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneManagerLeaveTest,
                         ::testing::Values(LeaveCase{"destroyed_during_begin", "begin", true},
                                           LeaveCase{"disabled_during_begin", "begin", false},
                                           LeaveCase{"destroyed_during_end", "end", true},
                                           LeaveCase{"disabled_during_end", "end", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
