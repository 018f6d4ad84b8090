/*
 * Checks how a state's canvas follows the state's place on the stack, how a fade changes the
 * timing, what happens to an editor camera, and how buttons push and pop. Scenes are built in code
 * with one canvas at "<state>/UI", and a test steps the driver by hand between looks. A push or
 * pop shows or hides the canvas at once, while top place and sorting order settle at the next
 * walk, so the checks come in pairs, before and after a step.
 */
#include "StatesTestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

#include <sstream>

namespace statestest {
namespace {

class CanvasControllerTest : public StatesTest {
protected:
    // "a<alpha> i<interactable> b<blocksRaycasts> o<sortingOrder>" of a state's UI.
    std::string Look(const std::string& state) const {
        const std::string path = state + "/UI";
        auto* g = Get<eng::CanvasGroup>(path);
        auto* c = Get<eng::Canvas>(path);
        std::ostringstream s;
        // The stream writes bools as 0 or 1 and a whole alpha without decimals, so a fully shown
        // canvas reads "a1".
        s << "a" << g->alpha() << " i" << g->interactable() << " b" << g->blocksRaycasts() << " o"
          << c->sortingOrder();
        return s.str();
    }
    void LoadTwoStatesWithUi(json extra = json::array()) {
        // A is the sole initial state; B is in the scene but off the stack until a test pushes it.
        json objects =
            json::array({ManagerObject({"A"}), StateObject("A", false, json::array({UiObject("A")})),
                         StateObject("B", false, json::array({UiObject("B")}))});
        for (auto& o : extra) objects.push_back(o);
        Load(objects);
    }
};

TEST_F(CanvasControllerTest, UiIsShownWhileOnTheStackAndInteractableOnlyOnTop) {
    LoadTwoStatesWithUi();
    // A mark that no walk would give here. While "o7" still shows, the controller has not yet
    // written B's order; the walk then turns it into "o1".
    Get<eng::Canvas>("B/UI")->SetSortingOrder(7);
    EXPECT_EQ(Look("A"), "a0 i0 b0 o0") << "hidden and inert from creation";
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    EXPECT_EQ(Look("A"), "a1 i1 b1 o0");

    Manager()->Push(State("B"));
    EXPECT_EQ(Look("B"), "a1 i0 b1 o7") << "shown at once, on top only at the next walk";
    d.Step();
    EXPECT_EQ(Look("B"), "a1 i1 b1 o1");
    EXPECT_EQ(Look("A"), "a1 i0 b1 o0");

    Manager()->Pop(State("B"));
    // The pop hides the canvas but leaves its sorting order at 1.
    EXPECT_EQ(Look("B"), "a0 i0 b0 o1");
    d.Step();
    EXPECT_EQ(Look("A"), "a1 i1 b1 o0");
}

TEST_F(CanvasControllerTest, FadeAnimatorReachesFullAlphaAfterOneSecondAndFadesOutAgain) {
    LoadTwoStatesWithUi(
        json::array({{{"name", "Fader"}, {"components", {{{"type", "FadeCanvasAnimator"}}}}}}));
    auto* group = Get<eng::CanvasGroup>("A/UI");
    eng::HeadlessDriver d(*engine); // 1/60 s frames
    // The first of these frames pushes A and starts the fade, so after 59 of 60 frames alpha is
    // just short of full.
    d.RunFrames(59);
    EXPECT_GT(group->alpha(), 0.5f);
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_TRUE(group->blocksRaycasts()) << "raycasts are blocked at once, not at the end of the fade";
    d.Step();
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);

    Manager()->Pop(State("A"));
    EXPECT_FALSE(group->blocksRaycasts());
    // The pop itself does not touch alpha; the fade out needs frames to run.
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    d.RunFrames(30);
    EXPECT_GT(group->alpha(), 0.0f);
    EXPECT_LT(group->alpha(), 1.0f);
    // Together with the 30 frames above this makes the full second.
    d.RunFrames(30);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

struct EditorCameraCase {
    const char* name;
    const char* renderMode;
    const char* worldCamera; // a camera under "Cams"
    bool editorCameraSet;
    eng::RenderMode expectedMode;
};

// GoogleTest picks this up to print a failing parameter by name instead of by its bytes.
void PrintTo(const EditorCameraCase& c, std::ostream* os) { *os << c.name; }

class EditorCamera : public CanvasControllerTest, public ::testing::WithParamInterface<EditorCameraCase> {};

TEST_P(EditorCamera, IsRemovedAndOnlyAScreenSpaceCanvasThroughItTurnsOverlay) {
    const EditorCameraCase& c = GetParam();
    json cams = {{"name", "Cams"},
                 {"children",
                  {{{"name", "Editor"}, {"components", {{{"type", "Camera"}}}}},
                   {{"name", "Game"}, {"components", {{{"type", "Camera"}}}}}}}};
    json ui = UiObject("A");
    // Index 0 is the Canvas and index 2 the CanvasController, in the order UiObject lists them.
    ui["components"][0]["renderMode"] = c.renderMode;
    ui["components"][0]["worldCamera"] = std::string("Cams/") + c.worldCamera;
    if (c.editorCameraSet) ui["components"][2]["EditorCamera"] = "Cams/Editor";
    Load(json::array({cams, ManagerObject({"A"}), StateObject("A", false, json::array({ui}))}));

    // Read before any frame, so the mode must already be changed when the load returns.
    EXPECT_EQ(Get<eng::Canvas>("A/UI")->renderMode(), c.expectedMode);
    eng::HeadlessDriver d(*engine);
    d.Step();
    // Looked at after a step, when the removal has taken effect. Both sides are bools: the camera
    // is gone exactly when the case had set it.
    EXPECT_EQ(Get<eng::Camera>("Cams/Editor") == nullptr, c.editorCameraSet);
    EXPECT_NE(Get<eng::Camera>("Cams/Game"), nullptr);
    EXPECT_NE(engine->world().Find("Cams/Editor"), nullptr) << "only the camera component goes";
}

// Overlay needs both conditions, a screen space mode and the editor camera as its world camera.
// The second and third rows each break one of them, and the last leaves the field unset.
const EditorCameraCase kEditorCameraCases[] = {
    {"ScreenSpaceThroughIt", "ScreenSpaceCamera", "Editor", true, eng::RenderMode::ScreenSpaceOverlay},
    {"ScreenSpaceThroughAnother", "ScreenSpaceCamera", "Game", true, eng::RenderMode::ScreenSpaceCamera},
    {"WorldSpaceThroughIt", "WorldSpace", "Editor", true, eng::RenderMode::WorldSpace},
    {"NoneSet", "ScreenSpaceCamera", "Editor", false, eng::RenderMode::ScreenSpaceCamera},
};
INSTANTIATE_TEST_SUITE_P(Canvases, EditorCamera, ::testing::ValuesIn(kEditorCameraCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasControllerTest, ButtonsPushAStateAndPopTheirOwn) {
    // The buttons sit on the UI object itself, next to the canvas group that gates them.
    json pushUi =
        UiObject("A", json::array({{{"type", "Button"}}, {{"type", "PushStateButton"}, {"State", "B"}}}));
    json popUi = UiObject("B", json::array({{{"type", "Button"}}, {{"type", "PopCurrentStateButton"}}}));
    Load(json::array({ManagerObject({"A"}), StateObject("A", false, json::array({pushUi})),
                      StateObject("B", false, json::array({popUi}))}));
    auto* push = Get<eng::Button>("A/UI");
    auto* pop = Get<eng::Button>("B/UI");
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();

    push->Click();
    // Visible right after the click, but current only after the next walk, hence the step before
    // the check below.
    EXPECT_TRUE(State("B")->IsVisible());
    d.Step();
    // The cast gives the state the interface type that CurrentState returns.
    EXPECT_EQ(Manager()->CurrentState(), static_cast<ISceneState*>(State("B")));

    push->Click(); // A is no longer on top: its UI is not interactable, B is not pushed twice
    // B is on top and interactable, so this click does get through.
    pop->Click();
    EXPECT_FALSE(State("B")->IsVisible());
    d.Step();
    EXPECT_EQ(Manager()->CurrentState(), static_cast<ISceneState*>(State("A")))
        << "the pop button pops the state of its own context, and the gated push added nothing";
}

} // namespace
} // namespace statestest
