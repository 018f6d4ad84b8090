// The browser's touch and mouse events as the engine's input: positions, finger ids, lost events.
#include "platform/input/WebInput.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace eng;
using Kind = WebInputSource::TouchKind;

struct PositionCase {
    const char* name;
    double cssW, cssH;
    int pixelW, pixelH;
    double x, y;
    Vector2 expected;
    friend void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }
};

class WebInputPosition : public ::testing::TestWithParam<PositionCase> {};

// The browser counts CSS pixels from the canvas's top-left; screen points are drawing-buffer pixels
// from the bottom-left.
TEST_P(WebInputPosition, ATouchAndAMouseLandOnTheSameScreenPoint) {
    const PositionCase& c = GetParam();
    WebInputSource source;
    source.SetCanvasSize(c.cssW, c.cssH, c.pixelW, c.pixelH);
    Input input;
    source.Touch(Kind::Start, 7, c.x, c.y, input);
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_NEAR(input.GetTouch(0).position.x, c.expected.x, 1e-3);
    EXPECT_NEAR(input.GetTouch(0).position.y, c.expected.y, 1e-3);

    Input mouseInput;
    source.MouseButton(0, true, c.x, c.y, mouseInput);
    mouseInput.BeginFrame();
    EXPECT_TRUE(mouseInput.GetMouseButtonDown(0));
    EXPECT_NEAR(mouseInput.mousePosition().x, c.expected.x, 1e-3);
    EXPECT_NEAR(mouseInput.mousePosition().y, c.expected.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, WebInputPosition,
    ::testing::Values(PositionCase{"ratio1_topLeft", 390, 844, 390, 844, 0, 0, {0, 844}},
                      PositionCase{"ratio1_bottomRight", 390, 844, 390, 844, 390, 844, {390, 0}},
                      PositionCase{"ratio3_middle", 390, 844, 1170, 2532, 195, 422, {585, 1266}},
                      PositionCase{"ratio3_tap", 390, 844, 1170, 2532, 100, 150, {300, 2082}},
                      // A capped pixel ratio and an odd layout size: each axis scales on its own.
                      PositionCase{
                          "ratio2_5_fractional", 360.5, 780.25, 901, 1951, 36.05, 78.025, {90.1, 1755.9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebInput, FingersGetSmallIdsInTheOrderTheyWentDownAndTheFirstDrivesPointerZero) {
    WebInputSource source;
    source.SetCanvasSize(100, 200, 100, 200);
    Input input;
    source.Touch(Kind::Start, 1234567, 10, 10, input);
    source.Touch(Kind::Start, 99, 50, 50, input);
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), Vector2(10, 190));

    source.Touch(Kind::Move, 1234567, 20, 10, input);
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(10, 0));
    EXPECT_EQ(input.mousePosition(), Vector2(20, 190));

    source.Touch(Kind::End, 1234567, 20, 10, input);
    source.Touch(Kind::End, 99, 50, 50, input);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_EQ(source.fingersDown(), 0);
    // All up: the next finger is 0 again.
    source.Touch(Kind::Start, 5, 1, 1, input);
    input.BeginFrame();
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
}

TEST(WebInput, EventsOfAFingerNeverSeenGoingDownAreIgnored) {
    WebInputSource source;
    source.SetCanvasSize(100, 100, 100, 100);
    Input input;
    source.Touch(Kind::Move, 3, 10, 10, input);
    source.Touch(Kind::End, 3, 10, 10, input);
    source.Touch(Kind::Cancel, 4, 10, 10, input);
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.GetMouseButtonUp(0));
    EXPECT_EQ(source.fingersDown(), 0);
}

// A start for a finger still down means its end never arrived (the browser dropped it): the old touch
// is cancelled, so the game never sees one finger twice.
TEST(WebInput, AStartForAFingerStillDownCancelsItsOldTouchFirst) {
    WebInputSource source;
    source.SetCanvasSize(100, 100, 100, 100);
    Input input;
    source.Touch(Kind::Start, 3, 10, 10, input);
    input.BeginFrame();
    source.Touch(Kind::Start, 3, 60, 60, input);
    input.BeginFrame();
    EXPECT_EQ(source.fingersDown(), 1);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(60, 40));
}

// While the tab is hidden no touchend or mouseup can arrive: what was held is let go on hiding.
TEST(WebInput, CancelAllEndsEveryFingerAndReleasesHeldButtons) {
    WebInputSource source;
    source.SetCanvasSize(100, 100, 100, 100);
    Input input;
    source.Touch(Kind::Start, 1, 10, 10, input);
    source.Touch(Kind::Move, 1, 30, 10, input);
    source.MouseButton(2, true, 40, 40, input);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButton(1)) << "the DOM's secondary button is the engine's right button";

    source.CancelAll(input);
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(30, 90)) << "cancelled where it last was";
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetMouseButton(1));
    EXPECT_EQ(source.fingersDown(), 0);
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 0);

    // Nothing is held any more: a second cancel, or a stray release, changes nothing.
    source.CancelAll(input);
    source.MouseButton(0, false, 5, 5, input);
    input.BeginFrame();
    EXPECT_FALSE(input.GetMouseButtonUp(0));
}

TEST(WebInput, DomButtonsMapToTheEngineButtonsAndAReleaseWithoutItsPressIsNotOurs) {
    struct Case {
        int dom;
        int engine;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 1}}) {
        WebInputSource source;
        source.SetCanvasSize(10, 10, 10, 10);
        Input input;
        source.MouseButton(c.dom, false, 1, 1, input); // pressed outside the canvas
        input.BeginFrame();
        EXPECT_FALSE(input.GetMouseButtonUp(c.engine)) << c.dom;
        source.MouseButton(c.dom, true, 1, 1, input);
        input.BeginFrame();
        EXPECT_TRUE(input.GetMouseButtonDown(c.engine)) << c.dom;
        source.MouseButton(c.dom, false, 1, 1, input);
        input.BeginFrame();
        EXPECT_TRUE(input.GetMouseButtonUp(c.engine)) << c.dom;
    }
    WebInputSource source;
    Input input;
    source.MouseButton(3, true, 1, 1, input); // back/forward buttons: not the game's
    source.MouseButton(-1, true, 1, 1, input);
    input.BeginFrame();
    EXPECT_FALSE(input.anyKeyDown());
}

} // namespace
