// Components of the core in a running scene: services bind themselves, behaviours drop their
// subscriptions when disabled, ReparentOnAwake keeps the world or the local pose.
#include "framework/core/Components.h"
#include "platform/app/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Groundwork;

// The virtual base lets one class take several observer interfaces and still hold a single
// IObserver.
struct IOnPing : virtual IObserver {
    virtual void Do() = 0;
};

class IPinger {
public:
    virtual ~IPinger() = default;
    virtual ObserverList<IOnPing>& OnPing() = 0;
};

// Serves as both the service and its interface, so a Listener receives it by the type IPinger
// without the scene linking the two. The list is public so that a test can dispatch and count
// directly.
class Pinger : public AbstractService<IPinger>, public IPinger {
public:
    ObserverList<IOnPing>& OnPing() override { return onPing; }
    ObserverList<IOnPing> onPing;
};

class Listener : public AbstractBehaviour, public IOnPing {
public:
    IPinger* pinger = nullptr;
    int pings = 0;
    // The pointer has to be filled before OnEnable runs, which uses it unchecked.
    void Inject(eng::Injector& in) override { in(pinger); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        // Subscribes anew on each enabling. Nothing here ends the subscription: the base class
        // does that on disabling, or the pings would double after a second enabling.
        Observe(pinger->OnPing());
    }
    void Do() override { ++pings; }
};

class CoreComponentsTest : public ::testing::Test {
protected:
    CoreComponentsTest() {
        auto& r = eng::ComponentRegistry::Global();
        RegisterCoreComponents(r);
        r.Register<Pinger>("Pinger");
        r.Register<Listener>("Listener");
        // The scenes are handed to the engine as text, so no scene file is read from here.
        options.assetsDir = std::filesystem::temp_directory_path();
        options.dataDir = std::filesystem::temp_directory_path() / "gw-core-components";
        options.loadProjectContext = false;
    }
    // Reports the engine's reason on failure and returns the outcome, so that the caller can stop
    // with ASSERT_TRUE. Malformed JSON throws from parse instead.
    bool Load(eng::Engine& e, const char* text) {
        std::string err;
        bool ok = e.LoadSceneDocument(nlohmann::json::parse(text), "scenes/core.json", "core", &err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }
    eng::EngineOptions options;
};

TEST_F(CoreComponentsTest, ServiceBindsItselfAndBehaviourSubscribesOnlyWhileEnabled) {
    eng::Engine e(options);
    ASSERT_TRUE(Load(e, R"({"objects": [{"name": "P", "components": [{"type": "Pinger"}]},
                                        {"name": "L", "components": [{"type": "Listener"}]}]})"));
    auto* pinger = e.world().Find("P")->GetComponent<Pinger>();
    auto* listener = e.world().Find("L")->GetComponent<Listener>();
    ASSERT_EQ(listener->pinger, pinger);
    pinger->onPing.Dispatch();
    // Of the three dispatches the middle one falls while the listener is disabled, so the count
    // goes 1, 1, 2.
    listener->SetEnabled(false);
    pinger->onPing.Dispatch();
    EXPECT_EQ(pinger->onPing.ObserverCount(), 0);
    listener->SetEnabled(true);
    pinger->onPing.Dispatch();
    EXPECT_EQ(listener->pings, 2) << "re-enabled: called once per dispatch, not twice";
    e.Destroy(&listener->gameObject());
    // A step runs so that the destruction is carried out before the count is read.
    eng::HeadlessDriver(e).Step();
    EXPECT_EQ(pinger->onPing.ObserverCount(), 0) << "destroying an enabled behaviour unsubscribes it";
}

TEST_F(CoreComponentsTest, ReparentOnAwakeKeepsWorldOrLocalPose) {
    eng::Engine e(options);
    ASSERT_TRUE(Load(e, R"({"objects": [
        {"name": "Parent", "pos": [10, 0, 0], "scale": 2},
        {"name": "Keep", "pos": [1, 1, 1], "components": [{"type": "ReparentOnAwake", "NewParent": "Parent", "KeepTransform": true}]},
        {"name": "Local", "pos": [1, 1, 1], "components": [{"type": "ReparentOnAwake", "NewParent": "Parent"}]}]})"));
    // Finding the object under the parent's path already proves that it was moved there.
    auto* keep = e.world().Find("Parent/Keep");
    auto* local = e.world().Find("Parent/Local");
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(local, nullptr);
    // To stay in place under a parent at x = 10 with scale 2, the local x has to become (1 - 10) /
    // 2 = -4.5.
    EXPECT_EQ(keep->transform().position(), eng::Vector3(1, 1, 1));
    EXPECT_EQ(local->transform().localPosition(), eng::Vector3(1, 1, 1));
    // The kept local pose now counts from the parent: 10 + 2 * 1 = 12 across, and 0 + 2 * 1 = 2 on
    // the other axes.
    EXPECT_EQ(local->transform().position(), eng::Vector3(12, 2, 2));
}

} // namespace
