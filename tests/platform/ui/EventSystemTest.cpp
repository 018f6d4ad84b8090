/*
 * Drives the UI hit test, button clicks, slider drags and canvas sorting in a headless engine.
 * Each test builds its own UiWorld and loads a small scene from JSON, so no scene state carries
 * over between cases. The hit tests call the raycast directly, while the button and slider tests
 * script pointer input by frame number and then run frames so that it takes effect. Parameterised
 * cases share one scene and differ by a setup callback, which changes the loaded objects before
 * any pointer acts on them.
 */
#include "UiTestSupport.h"

#include "platform/input/Input.h"
#include "platform/input/PointerOverUI.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"

namespace {

using namespace eng;
using uitest::CanvasJson;
using uitest::Element;
using uitest::UiWorld;

// A full-screen Back image, and over it a Panel (with a canvas group) holding a 200 x 200 Front
// image in the middle of the 1080 x 1920 screen.
struct HitCase {
    const char* name;
    // Runs after the scene is loaded and before the raycast, so it can look objects up by path
    // such as "C/Panel/Front".
    std::function<void(UiWorld&)> setup;
    Vector2 point;
    std::vector<std::string> hits; // topmost first
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as HitCase.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class PointerHits : public ::testing::TestWithParam<HitCase> {};

TEST_P(PointerHits, FollowDrawOrderGraphicsAndCanvasGroups) {
    const HitCase& c = GetParam();
    UiWorld w;
    const std::string front = Element("Front", R"("sizeDelta": [200, 200])");
    // Front sits under Panel rather than beside it, so a change to Panel's canvas group must reach
    // a descendant to alter the hits. Panel has no graphic of its own and so never appears in the
    // expected lists.
    const std::string panel = R"({ "name": "Panel", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
        { "type": "CanvasGroup" } ], "children": [ )" + front + " ] }";
    w.Load(R"({ "objects": [ )" +
           CanvasJson("C", 0, "[ " + Element("Back", R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])") + ", " + panel + " ]") +
           R"(, { "name": "Events", "components": [ { "type": "EventSystem" } ] } ] })");
    c.setup(w);
    std::vector<std::string> names;
    for (const auto& h : EventSystem::RaycastAll(c.point)) names.push_back(h.graphic->gameObject().name());
    EXPECT_EQ(names, c.hits);
    // The raycast above takes its point as an argument, but IsPointerOverGameObject takes none
    // here and relies on the input state. The mouse is therefore moved and a frame begun before
    // asking, and both routes must agree on whether anything was hit.
    Input::Current().MouseMove(c.point);
    Input::Current().BeginFrame();
    EXPECT_EQ(EventSystem::current()->IsPointerOverGameObject(), !c.hits.empty());
}

// On the 1080 x 1920 screen the 200 x 200 Front covers x 440..640 and y 860..1060, and the 400 x
// 200 button covers x 340..740 over the same y. The centre is inside both; (50, 50) is outside
// both but still over the full-screen images.
const Vector2 kCentre{540, 960}, kCorner{50, 50};
// The cases separate being visible from taking hits: alpha 0 on the group keeps Front in the list,
// while blocksRaycasts off removes it and lets Back answer. Disabling the canvas empties the list,
// since both images belong to it.
const HitCase kHits[] = {
    {"FrontOverBack", [](UiWorld&) {}, kCentre, {"Front", "Back"}},
    {"OutsideTheFront", [](UiWorld&) {}, kCorner, {"Back"}},
    {"GroupLetsHitsThrough", [](UiWorld& w) { w.Get<CanvasGroup>("C/Panel")->SetBlocksRaycasts(false); }, kCentre, {"Back"}},
    {"InvisibleGroupStillBlocks", [](UiWorld& w) { w.Get<CanvasGroup>("C/Panel")->SetAlpha(0); }, kCentre, {"Front", "Back"}},
    {"NotARaycastTarget", [](UiWorld& w) { w.Get<Image>("C/Panel/Front")->SetRaycastTarget(false); }, kCentre, {"Back"}},
    {"InactiveFront", [](UiWorld& w) { w.Find("C/Panel/Front")->SetActive(false); }, kCentre, {"Back"}},
    {"DisabledImage", [](UiWorld& w) { w.Get<Image>("C/Panel/Front")->SetEnabled(false); }, kCentre, {"Back"}},
    {"NothingTakesHits",
     [](UiWorld& w) {
         w.Get<Image>("C/Back")->SetRaycastTarget(false);
         w.Get<CanvasGroup>("C/Panel")->SetBlocksRaycasts(false);
     },
     kCentre, {}},
    {"CanvasDisabled", [](UiWorld& w) { w.Get<Canvas>("C")->SetEnabled(false); }, kCentre, {}},
};
// The case name becomes part of the test name, so GoogleTest needs it to be unique in the table
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ui, PointerHits, ::testing::ValuesIn(kHits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortingOrder, TheHigherCanvasDrawsLastAndIsHitFirst) {
    UiWorld w;
    const std::string full = R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])";
    // High is loaded first on purpose: load order alone would put it first in the draw order, so
    // finding Low there shows that sortingOrder decides.
    w.Load(R"({ "objects": [ )" + CanvasJson("High", 5, "[ " + Element("A", full) + " ]") + ", " +
           CanvasJson("Low", 1, "[ " + Element("B", full) + " ]") + " ] }");
    // Raycasts afresh on each call, so the same lambda sees the new order after Low goes from 1 to
    // 9 and passes High's 5. front() needs at least one hit, which the full-screen images provide.
    auto top = [&] { return EventSystem::RaycastAll(kCentre).front().graphic->gameObject().name(); };
    EXPECT_EQ(top(), "A");
    auto order = Canvas::RootCanvases();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->gameObject().name(), "Low") << "drawn first";
    w.Get<Canvas>("Low")->SetSortingOrder(9);
    EXPECT_EQ(top(), "B");
    EXPECT_EQ(Canvas::RootCanvases().back()->gameObject().name(), "Low");
}

TEST(SortingOrder, CanvasesOfOneOrderKeepTheOrderTheyCameIn) {
    UiWorld w;
    const std::string full = R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])";
    const std::pair<const char*, int> canvases[] = {{"A", 2}, {"B", 2}, {"C", 1}, {"D", 2}, {"E", 0}};
    std::string objects;
    for (const auto& [name, order] : canvases)
        objects += (objects.empty() ? "" : ", ") +
                   CanvasJson(name, order, "[ " + Element(std::string(name) + "x", full) + " ]");
    w.Load(R"({ "objects": [ )" + objects + " ] }");
    // Starts with a null entry to show that RootCanvases replaces the vector's contents instead of
    // appending; a leftover null would be dereferenced in the loop below.
    std::vector<Canvas*> kept{nullptr};
    Canvas::RootCanvases(kept);
    std::string seen;
    for (const Canvas* c : kept) seen += c->gameObject().name();
    // E has order 0 and C has 1, then A, B and D share 2 and stay in load order. An unstable sort
    // could shuffle those last three.
    EXPECT_EQ(seen, "ECABD");
    EXPECT_EQ(EventSystem::RaycastAll(kCentre).front().graphic->gameObject().name(), "Dx") << "the last of the top order";
}

// A 400 x 200 button in the middle of the screen, over a full-screen backdrop.
struct ClickCase {
    const char* name;
    bool touch;
    Vector2 press, release;
    std::function<void(UiWorld&)> setup;
    int clicks;
    // Presses heard, each on the frame the press lands (3), before any release.
    int presses;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
class ButtonInput : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ButtonInput, ClicksComeFromScriptedPresses) {
    const ClickCase& c = GetParam();
    UiWorld w;
    const std::string full = R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])";
    // Icon is a child drawn over the middle of the button, so a press at the centre lands on Icon
    // and has to find its way up to the Button. The group wraps only the button, leaving Backdrop
    // to take hits when the group lets them through.
    const std::string button = R"({ "name": "Group", "components": [ { "type": "RectTransform", )" + full +
                               R"( }, { "type": "CanvasGroup" } ], "children": [ )" +
                               Element("Button", R"("sizeDelta": [400, 200])", R"(, { "type": "Button" })",
                                       "[ " + Element("Icon", R"("sizeDelta": [50, 50])") + " ]") +
                               " ] }";
    w.Load(R"({ "objects": [ )" + CanvasJson("C", 0, "[ " + Element("Backdrop", full) + ", " + button + " ]") +
           R"(, { "name": "Events", "components": [ { "type": "EventSystem" } ] } ] })");
    int clicks = 0;
    w.Get<Button>("C/Group/Button")->onClick.AddListener([&] { ++clicks; });
    int presses = 0;
    int64_t frame = 0;
    w.Get<Button>("C/Group/Button")->onPress.AddListener([&] {
        ++presses;
        EXPECT_EQ(frame, 3);
    });
    c.setup(w);
    w.driver->script().UseTouch(c.touch).Press(3, c.press).Move(4, c.release).Release(5, c.release);
    bool overAtPress = false;
    w.driver->onFrame = [&](int64_t f) {
        // The callback runs once frame f is done, so f + 1 is the number of the frame about to
        // run. After frame 2 it stores 3, which is what the onPress listener expects to read
        // during the press.
        frame = f + 1;
        // Sampled on the press frame itself, because the pointer is released on frame 5 and the
        // run continues past it. Touch is asked for as pointer 0 and the mouse as -1.
        if (f == 3) overAtPress = EventSystem::current()->IsPointerOverGameObject(c.touch ? 0 : -1);
    };
    w.driver->RunFrames(8);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(presses, c.presses);
    EXPECT_TRUE(overAtPress) << "the backdrop or the button is under every press";
}

// The last two numbers are clicks, then presses. ReleasedElsewhere gives 0 and 1, because the
// press is heard at once but a click also needs the release over the button; PressedElsewhere
// gives 0 and 0, as a release alone counts for nothing.
const ClickCase kClicks[] = {
    {"PressAndRelease", false, kCentre, kCentre, [](UiWorld&) {}, 1, 1},
    {"ByTouch", true, kCentre, kCentre, [](UiWorld&) {}, 1, 1},
    {"OnTheButtonsChildGraphic", false, kCentre, kCentre + Vector2(10, 10), [](UiWorld&) {}, 1, 1},
    {"ReleasedElsewhere", false, kCentre, kCorner, [](UiWorld&) {}, 0, 1},
    {"PressedElsewhere", false, kCorner, kCentre, [](UiWorld&) {}, 0, 0},
    {"NotInteractable", false, kCentre, kCentre, [](UiWorld& w) { w.Get<Button>("C/Group/Button")->SetInteractable(false); }, 0, 0},
    {"GroupNotInteractable", false, kCentre, kCentre, [](UiWorld& w) { w.Get<CanvasGroup>("C/Group")->SetInteractable(false); }, 0, 0},
    {"GroupLetsHitsThrough", false, kCentre, kCentre, [](UiWorld& w) { w.Get<CanvasGroup>("C/Group")->SetBlocksRaycasts(false); }, 0, 0},
    {"CoveredByAHigherCanvas", false, kCentre, kCentre,
     [](UiWorld& w) {
         Scene& s = w.engine->world().activeScene();
         GameObject* top = s.CreateGameObject("Top");
         top->AddComponent<RectTransform>();
         top->AddComponent<Canvas>()->SetSortingOrder(3);
         GameObject* cover = s.CreateGameObject("Cover", &top->transform());
         // Centred on the screen, 2000 x 2000 exceeds 1080 x 1920 both ways, so Cover lies over
         // the button. Its canvas has order 3 against 0 for C, so it takes the press and the
         // button hears nothing.
         cover->AddComponent<RectTransform>()->SetSizeDelta({2000, 2000});
         cover->AddComponent<Image>();
         // These objects are built in code rather than by Load, so their lifecycle is started by
         // hand, once the components and the child are in place.
         w.engine->world().StartLifecycle({top});
     },
     0, 0},
};
INSTANTIATE_TEST_SUITE_P(Ui, ButtonInput, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SliderInput, PressAndDragSetTheValueAndMoveTheFill) {
    UiWorld w;
    // 800 units wide at the centre: x 140..940.
    w.Load(R"({ "objects": [ )" +
           CanvasJson("C", 0, R"([ { "name": "S", "components": [ { "type": "RectTransform", "sizeDelta": [800, 60] }, { "type": "Image" },
                { "type": "Slider", "minValue": 0, "maxValue": 10, "value": 5, "fillRect": "C/S/Area/Fill" } ],
              "children": [ { "name": "Area", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } ],
                "children": [ { "name": "Fill", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] }, { "type": "Image", "raycastTarget": false } ] } ] } ] } ])") +
           R"(, { "name": "Events", "components": [ { "type": "EventSystem" } ] } ] })");
    auto* slider = w.Get<Slider>("C/S");
    auto* fill = w.Get<RectTransform>("C/S/Area/Fill");
    std::vector<float> heard;
    slider->AddListener([&](float v) { heard.push_back(v); });
    w.driver->RunFrames(1);
    // The value 5 in a range of 0 to 10 is a fraction of 0.5, which the slider writes to the
    // fill's right anchor.
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.5f) << "the fill shows the value from the start";
    w.driver->script().Press(3, {340, 960}).Move(4, {740, 960}).Move(5, {2000, 960}).Release(6, {2000, 960});
    // One frame has already run, so two more reach the press on frame 3 and stop before the move
    // on 4. The press at x 340 gives (340 - 140) / 800 = 0.25, hence 2.5.
    w.driver->RunFrames(2);
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4);
    EXPECT_NEAR(fill->anchorMax().x, 0.25f, 1e-4);
    w.driver->RunFrames(4);
    EXPECT_FLOAT_EQ(slider->value(), 10) << "dragging past the end clamps";
    // The three changes are 2.5 from the press, 7.5 from the move to x 740 and 10 from the move
    // past the end. The release at that same point adds no fourth.
    EXPECT_EQ(heard.size(), 3u);
    slider->SetInteractable(false);
    // Seven frames have run by now, so the script continues at 10. An interactable slider would
    // drop to 2.5 here.
    w.driver->script().Press(10, {340, 960}).Release(11, {340, 960});
    w.driver->RunFrames(6);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    slider->wholeNumbers = true;
    // 3.6 becomes 4, so whole numbers round to the nearest rather than truncate. The slider is
    // still not interactable, which stops the pointer but not SetValue.
    slider->SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider->value(), 4);
}

} // namespace

namespace {

// Gesture code reaches the UI hit test through the input layer's seam while an event system runs.
TEST(PointerOverUISeam, AnswersFromTheUiWhileAnEventSystemIsEnabled) {
    using namespace eng;
    UiWorld w;
    w.Load(R"({ "objects": [ )" + CanvasJson("C", 0, "[ " + Element("Front", R"("sizeDelta": [200, 200])") + " ]") +
           R"(, { "name": "Events", "components": [ { "type": "EventSystem" } ] } ] })");
    // Query is given the position directly, so no mouse movement or frame is needed first.
    EXPECT_TRUE(PointerOverUI::Query(PointerOverUI::kMousePointerId, {540, 960}));
    EXPECT_FALSE(PointerOverUI::Query(PointerOverUI::kMousePointerId, {50, 50}));
    // The canvas and Front stay as they were, so the changed answer at the same point comes from
    // the event system alone.
    w.Get<EventSystem>("Events")->SetEnabled(false);
    EXPECT_FALSE(PointerOverUI::Query(PointerOverUI::kMousePointerId, {540, 960})) << "no event system, no UI hits";
}

} // namespace
