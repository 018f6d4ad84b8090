// The order per-frame hooks run in while objects and components are switched on and off between
// frames and during them: by execution order, then by when each was last switched on.
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

std::string& Log() {
    static std::string log;
    return log;
}

struct Ticker : eng::Component {
    std::string label;
    std::function<void()> once; // run by the next Update
    void Update() override {
        Log() += label;
        if (once) std::exchange(once, nullptr)();
    }
    void LateUpdate() override { Log() += static_cast<char>(label[0] - 'a' + 'A'); }
};
struct Early final : Ticker {
    static constexpr int kExecutionOrder = -10;
};
struct Late final : Ticker {
    static constexpr int kExecutionOrder = 10;
};

// a, b, c run at the default order; e before them and l after. c is a child of b.
struct Objects {
    eng::World world;
    std::map<char, eng::GameObject*> go;
    std::map<char, Ticker*> ticker;

    Objects() {
        Make<Ticker>('a', nullptr);
        Make<Late>('l', nullptr);
        Make<Ticker>('b', nullptr);
        Make<Early>('e', nullptr);
        Make<Ticker>('c', &go['b']->transform());
        std::vector<eng::GameObject*> roots;
        for (char n : std::string("albe")) roots.push_back(go[n]);
        world.StartLifecycle(roots);
    }
    template <class T>
    void Make(char n, eng::Transform* parent) {
        go[n] = world.activeScene().CreateGameObject(std::string(1, n), parent);
        auto* t = go[n]->AddComponent<T>();
        t->label = std::string(1, n);
        ticker[n] = t;
    }
    // What one frame's Update and LateUpdate ran.
    std::string Frame() {
        Log().clear();
        world.RunPendingStarts();
        world.RunUpdate();
        world.RunLateUpdate();
        return Log();
    }
    // "-x"/"+x" switch object x off/on, "dx"/"ex" disable/enable its component, "|" runs a frame.
    void Apply(const std::string& steps) {
        for (size_t i = 0; i < steps.size(); i += 2) {
            if (steps[i] == '|') {
                Frame();
                --i;
                continue;
            }
            ASSERT_LT(i + 1, steps.size());
            const char n = steps[i + 1];
            switch (steps[i]) {
            case '-': go[n]->SetActive(false); break;
            case '+': go[n]->SetActive(true); break;
            case 'd': ticker[n]->SetEnabled(false); break;
            case 'e': ticker[n]->SetEnabled(true); break;
            default: FAIL() << "bad step " << steps[i];
            }
        }
    }
};

struct OrderCase {
    const char* name;
    std::string steps; // between the first frame and the checked one
    const char* frame;
};

TEST(FrameOrder, FollowsExecutionOrderThenWhenEachWasSwitchedOn) {
    // Each round leaves one more switched-off entry among those waiting to join.
    std::string many;
    for (int i = 0; i < 50; ++i) many += "-c-a+c+a-c+c";
    const OrderCase cases[] = {
        {"as started", "", "eabclEABCL"},
        {"switched off and on goes last of its order", "-a+a", "ebcalEBCAL"},
        {"a parent brings its child along", "-b-a+a+b", "eabclEABCL"},
        {"a child switched off under an off parent stays off with it", "-b-c+b-a+a+c", "ebaclEBACL"},
        {"a child alone", "-c-a+c+a", "ebcalEBCAL"},
        {"off stays off", "-a-l", "ebcEBC"},
        {"a component disabled and enabled", "da-b+bea", "ebcalEBCAL"},
        {"an earlier order joins before the rest", "-e-a+a+e", "ebcalEBCAL"},
        {"a later order joins after the rest", "-l-a+l+a", "ebcalEBCAL"},
        {"on, off and on again in one go", "-a+a-a+a-e+e", "ebcalEBCAL"},
        {"many switches between two frames", many, "ebaclEBACL"},
        {"switched after a frame that closed a gap", "-a|-c+c", "ebclEBCL"},
        {"switched after a frame that let one in before the last", "-a+a|-b+b-c+c", "eabclEABCL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Objects o;
        EXPECT_EQ(o.Frame(), "eabclEABCL");
        o.Apply(c.steps);
        EXPECT_EQ(o.Frame(), c.frame);
        EXPECT_EQ(o.Frame(), c.frame) << "the next frame keeps the order";
    }
}

TEST(FrameOrder, SwitchesDuringAnUpdateTakeEffectAsTheListIsWalked) {
    Objects o;
    o.Frame();
    // a switches l off (not run yet: skipped) and e off and on (run already: not again this frame;
    // still first of its order).
    o.ticker['a']->once = [&] {
        o.go['l']->SetActive(false);
        o.go['e']->SetActive(false);
        o.go['e']->SetActive(true);
    };
    EXPECT_EQ(o.Frame(), "eabcEABC");
    // b switches c off and on before c's turn: c joins again for the next frame's Update, and for
    // this frame's LateUpdate, which had not begun.
    o.ticker['b']->once = [&] {
        o.go['c']->SetActive(false);
        o.go['c']->SetActive(true);
    };
    EXPECT_EQ(o.Frame(), "eabEABC");
    o.go['l']->SetActive(true);
    EXPECT_EQ(o.Frame(), "eabclEABCL");
}

// What a component type overrides decides which of Start and Update it gets, the first time its
// object is switched on and from then on; a type with neither is not held back by the others.
struct StartOnly final : eng::Component {
    int starts = 0;
    void Start() override { ++starts; }
};
struct UpdateOnly final : eng::Component {
    int updates = 0;
    void Update() override { ++updates; }
};
struct Neither final : eng::Component {};

TEST(FrameOrder, AnObjectSwitchedOnForTheFirstTimeStartsWhatHasAStartAndUpdatesWhatHasAnUpdate) {
    eng::World world;
    eng::GameObject* go = world.activeScene().CreateGameObject("pooled");
    auto* s = go->AddComponent<StartOnly>();
    auto* u = go->AddComponent<UpdateOnly>();
    go->AddComponent<Neither>();
    go->SetActive(false);
    world.StartLifecycle({go});
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1) go->SetActive(true);
        world.RunPendingStarts();
        world.RunUpdate();
        EXPECT_EQ(s->starts, frame >= 1 ? 1 : 0);
        EXPECT_EQ(u->updates, frame >= 1 ? frame : 0);
    }
    go->SetActive(false);
    go->SetActive(true);
    world.RunPendingStarts();
    world.RunUpdate();
    EXPECT_EQ(s->starts, 1) << "once";
    EXPECT_EQ(u->updates, 3);
}

} // namespace
