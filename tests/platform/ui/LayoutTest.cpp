/*
 * Checks how canvas scaling and rectangle layout turn reference units into screen pixels, and how
 * raycasts see the result. Each test builds a headless world at a chosen screen size, loads a
 * small JSON scene, and reads back the scale, the world corners or the hits. On a screen-space
 * canvas, world corners are pixels counted from the bottom left, so the expected numbers can be
 * worked out by hand from the 1080 x 1920 reference.
 */
#include "UiTestSupport.h"

#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

namespace {

using namespace eng;
using uitest::UiWorld;

struct ScaleCase {
    const char* name;
    int w, h;
    // Spliced into the Canvas component straight after its type, so a non-empty value has to begin
    // with a comma.
    const char* canvasFields;
    float scale;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScale, FollowsTheScreenAgainstThePortraitReference) {
    const ScaleCase& c = GetParam();
    UiWorld w(c.w, c.h);
    w.Load(std::string(R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas")") +
           c.canvasFields + " } ] } ] }");
    auto* canvas = w.Get<Canvas>("C");
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4);
    // A world-space canvas is not fitted to the screen, so only its scale factor of 1 is checked.
    if (canvas->renderMode() != RenderMode::WorldSpace) {
        EXPECT_NEAR(canvas->canvasSize().x * c.scale, c.w, 1e-2) << "canvas units times the scale are pixels";
        EXPECT_NEAR(canvas->canvasSize().y * c.scale, c.h, 1e-2);
        EXPECT_NEAR(canvas->transform().position().x, c.w * 0.5f, 1e-3) << "the root sits on the screen centre";
        EXPECT_NEAR(canvas->transform().lossyScale().x, c.scale, 1e-4);
    }
}

// At 1080 x 2400 the width ratio is 1 and the height ratio 2400 / 1920 = 1.25. Matching width
// gives 1 and matching height 1.25, while the default blends them by geometric mean: sqrt(1 *
// 1.25) = 1.1180340, not the plain average 1.125.
const ScaleCase kScales[] = {
    {"Reference", 1080, 1920, "", 1},
    {"HalfSizePhone", 540, 960, "", 0.5f},
    {"LargerPhone", 1440, 2560, "", 1.3333333f},
    {"TallerPhoneBlended", 1080, 2400, "", 1.1180340f},
    {"TallerPhoneMatchWidth", 1080, 2400, R"(, "matchWidthOrHeight": 0)", 1},
    {"TallerPhoneMatchHeight", 1080, 2400, R"(, "matchWidthOrHeight": 1)", 1.25f},
    {"ConstantPixelSize", 540, 960, R"(, "scaleMode": "ConstantPixelSize")", 1},
    {"WorldSpace", 540, 960, R"(, "renderMode": "WorldSpace")", 1},
};
INSTANTIATE_TEST_SUITE_P(Ui, CanvasScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

struct RectCase {
    const char* name;
    const char* rect;
    Vector2 bottomLeft, topRight; // screen pixels
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }
class RectLayout : public ::testing::TestWithParam<RectCase> {};

// A 1000 x 800 panel in the middle of a 1080 x 1920 screen: x 40..1040, y 560..1360.
TEST_P(RectLayout, AnchorsPivotPositionAndSizeDeltaPlaceTheRectangle) {
    const RectCase& c = GetParam();
    UiWorld w;
    w.Load(std::string(R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [ { "name": "Panel", "components": [ { "type": "RectTransform", "sizeDelta": [1000, 800] } ],
            "children": [ { "name": "E", "components": [ { "type": "RectTransform", )") +
           c.rect + " } ] } ] } ] } ] }");
    // Corner 0 is the bottom left, 1 the top left and 2 the top right, so 0 and 2 pin down the
    // whole rectangle.
    auto corners = w.Get<RectTransform>("C/Panel/E")->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, c.bottomLeft.x, 1e-2);
    EXPECT_NEAR(corners[0].y, c.bottomLeft.y, 1e-2);
    EXPECT_NEAR(corners[2].x, c.topRight.x, 1e-2);
    EXPECT_NEAR(corners[2].y, c.topRight.y, 1e-2);
}

// sizeDelta is added to the span between the anchors. Stretched over 1000 x 800, [-20, -40] gives
// 980 x 760, which the central pivot turns into margins of 10 at the sides and 20 above and below.
// For TopLeftCorner the anchor is at (40, 1360), the offset puts the top-left pivot at (50, 1350),
// and the rectangle grows right and down from there.
const RectCase kRects[] = {
    {"Centred", R"("sizeDelta": [200, 100])", {440, 910}, {640, 1010}},
    {"Offset", R"("sizeDelta": [200, 100], "anchoredPosition": [50, -30])", {490, 880}, {690, 980}},
    {"StretchedWithMargins", R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -40])", {50, 580}, {1030, 1340}},
    {"TopLeftCorner", R"("anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [10, -10], "sizeDelta": [100, 50])",
     {50, 1300}, {150, 1350}},
    {"BottomBar", R"("anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 20], "sizeDelta": [0, 60])",
     {40, 580}, {1040, 640}},
    {"RightHalf", R"("anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])", {540, 560}, {1040, 1360}},
    {"PivotOffCentre", R"("pivot": [1, 0], "sizeDelta": [100, 100])", {440, 960}, {540, 1060}},
};
INSTANTIATE_TEST_SUITE_P(Ui, RectLayout, ::testing::ValuesIn(kRects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RectLayout, ChangesAndScreenResizesMoveTheChildren) {
    UiWorld w(540, 960);
    w.Load(R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [ { "name": "Bar", "components": [ { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
            "pivot": [0.5, 1], "anchoredPosition": [0, -100], "sizeDelta": [200, 100] } ],
            "children": [ { "name": "Fill", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0] } ] } ] } ] } ] })");
    auto* bar = w.Get<RectTransform>("C/Bar");
    auto* fill = w.Get<RectTransform>("C/Bar/Fill");
    // Reference units at half scale: 100 units down from the top is 50 pixels, 200 wide is 100.
    EXPECT_NEAR(bar->GetWorldCorners()[1].y, 910, 1e-2);
    EXPECT_NEAR(bar->GetWorldCorners()[2].x - bar->GetWorldCorners()[1].x, 100, 1e-2);
    EXPECT_NEAR(fill->GetWorldCorners()[2].x, 270, 1e-2) << "the fill ends halfway along the bar";
    // 400 units are now 200 pixels around the anchor at x 270, so the bar spans 170 to 370. Its
    // middle, where the fill ends, stays at 270.
    bar->SetSizeDelta({400, 100});
    EXPECT_NEAR(fill->GetWorldCorners()[2].x, 270, 1e-2);
    EXPECT_NEAR(fill->GetWorldCorners()[0].x, 170, 1e-2) << "children follow a parent's new size";
    bar->SetAnchoredPosition({100, -100});
    EXPECT_NEAR(fill->GetWorldCorners()[0].x, 220, 1e-2) << "and its new position";
    // Setting the size is followed by an explicit layout pass before the corners are read. The
    // scale becomes 1, so the bar's centre is 540 + 100 = 640, its left edge 640 - 200 = 440 and
    // its top 1920 - 100 = 1820.
    Screen::SetSize(1080, 1920);
    EventSystem::LayoutCanvases();
    EXPECT_NEAR(bar->GetWorldCorners()[1].y, 1820, 1e-2) << "a new screen size re-lays the canvas";
    EXPECT_NEAR(fill->GetWorldCorners()[0].x, 440, 1e-2);
}

} // namespace

namespace {

TEST(RectLayout, AGraphicWithoutARectangleFillsItsParent) {
    UiWorld w(540, 960);
    w.Load(R"({ "objects": [ { "name": "Cover", "components": [ { "type": "Canvas", "sortingOrder": 1000 } ],
        "children": [ { "name": "Image", "components": [ { "type": "Image" } ] } ] } ] })");
    // Two points lie 2 pixels inside opposite corners and one in the middle, so an image with some
    // smaller default size would miss the outer two.
    for (Vector2 p : {Vector2(2, 2), Vector2(538, 958), Vector2(270, 480)}) {
        const auto hits = EventSystem::RaycastAll(p);
        ASSERT_EQ(hits.size(), 1u) << p;
        EXPECT_EQ(hits.front().graphic->gameObject().name(), "Image");
    }
}

} // namespace
