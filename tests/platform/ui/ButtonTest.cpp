/*
 * Checks when a button click reaches its listeners and how the click event copes with listeners
 * that change it while it runs. The parameterised test builds a panel with a button below it,
 * applies one row of switches, calls Click directly and counts the calls. The event test needs no
 * scene: it records the calls as letters in a string.
 */
#include "platform/ui/Button.h"
#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"

#include <gtest/gtest.h>

namespace {

using namespace eng;

// A button on a child of a panel, either of which may carry a canvas group.
struct ClickCase {
    const char* name;
    bool interactable;
    int panelGroup; // -1 none, 0 not interactable, 1 interactable
    int ownGroup;
    bool enabled;
    bool panelActive;
    bool clicks;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ButtonClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ButtonClick, ListenersRunOnlyWhenTheButtonAndEveryGroupAboveItAllowIt) {
    const ClickCase& c = GetParam();
    World world;
    Scene& scene = world.activeScene();
    GameObject* panel = scene.CreateGameObject("Panel");
    GameObject* go = scene.CreateGameObject("Button", &panel->transform());
    auto group = [](GameObject* g, int state) {
        // A negative state adds no component at all, which is a different case from a group that
        // allows interaction.
        if (state >= 0) g->AddComponent<CanvasGroup>()->SetInteractable(state == 1);
    };
    group(panel, c.panelGroup);
    group(go, c.ownGroup);
    auto* button = go->AddComponent<Button>();
    button->SetInteractable(c.interactable);
    // The lifecycle starts while everything is still enabled and active, so the last two switches
    // act on a running button.
    world.StartLifecycle({panel});
    button->SetEnabled(c.enabled);
    panel->SetActive(c.panelActive);

    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->Click();
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
}

// The two group rows mirror each other: a block on the panel or on the button's own object is
// enough, even when the other group allows the click.
const ClickCase kClickCases[] = {
    {"Plain", true, -1, -1, true, true, true},
    {"InteractableGroups", true, 1, 1, true, true, true},
    {"NotInteractable", false, -1, -1, true, true, false},
    {"GroupAboveBlocks", true, 0, 1, true, true, false},
    {"OwnGroupBlocks", true, 1, 0, true, true, false},
    {"Disabled", true, -1, -1, false, true, false},
    {"Inactive", true, -1, -1, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonClick, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonClickedEvent, ListenersRunInOrderAndChangesDuringAClickCountFromTheNext) {
    ButtonClickedEvent event;
    std::string calls;
    event.AddListener([&] {
        calls += "a";
        event.AddListener([&] { calls += "c"; });
    });
    event.AddListener([&] {
        calls += "b";
        // The length is 2 after the first click's "ab" and 4 once the second has added its own, so
        // the clearing happens in the second click.
        if (calls.size() >= 4) event.RemoveAllListeners();
    });
    event.Invoke();
    EXPECT_EQ(calls, "ab");
    // The "c" added by the first click runs here although "b" has just cleared the list. The "c"
    // added during this click never runs.
    event.Invoke();
    EXPECT_EQ(calls, "ababc");
    event.Invoke();
    EXPECT_EQ(calls, "ababc") << "cleared during the second click";
    EXPECT_EQ(event.listenerCount(), 0u);
}

} // namespace
