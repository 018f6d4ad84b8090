/*
 * Runs the DO... functions and the static Tweens calls on fake objects and checks the values they
 * write and the target they register. A parameterized test takes a table of cases through one
 * path: start a 2 s tween, compare its target, step past the end, then check the final state.
 * Separate tests cover what that path cannot show, such as values midway, tweens sharing an
 * object, pointers, and references whose object goes away. The calls take no manager argument;
 * they reach the fixture's manager as the current one.
 */
#include "TweenTestSupport.h"

#include "platform/tween/Shortcuts.h"

#include <functional>
#include <string>

namespace eng::testing {
namespace {

// One fresh set per case, so a case starts from known values and cannot see what another case
// wrote.
struct Objects {
    FakeTransform transform;
    FakeCanvasGroup group;
    FakeRectTransform rect;
    FakeImage image;
    FakeMaterial material;
    // Starts away from zero so that an axis shortcut which also wrote the other axes would be
    // noticed: DOMoveX to 5 must give (5, 1, 1). The rotation of 10 degrees gives the rotation
    // shake a start it must return to.
    Objects() {
        transform.localPos = {1, 1, 1};
        transform.localRot = Quaternion::Euler(0, 10, 0);
        rect.anchored = {1, 1};
    }
};

// One row of the table. The functions receive the Objects instance made by the test, so a row
// holds no object of its own and can be built before any test runs.
struct ShortcutCase {
    const char* name;
    std::function<Tween(Objects&)> start;
    // Returns an address as an untyped pointer because the targets differ in type and only their
    // identity is compared.
    std::function<const void*(Objects&)> target;
    std::function<void(const Objects&)> check; // after the tween has finished
};

class Shortcut : public TweenFixture, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(Shortcut, ReachesItsEndValueOnItsTarget) {
    const ShortcutCase& c = GetParam();
    Objects o;
    Tween t = c.start(o);
    // The target is set by the shortcut itself, without a SetTarget call; killing by object
    // depends on it.
    EXPECT_EQ(t.Target(), c.target(o));
    // Checking halfway catches a duration passed in the wrong argument place: a tween that took
    // another number as its length could be over by now. The second run brings the total to 2.25
    // s, past the 2 s end.
    Run(1.0f, 0.125f);
    EXPECT_TRUE(t.IsActive()) << "1 s of a 2 s tween";
    Run(1.25f, 0.125f);
    EXPECT_FALSE(t.IsActive());
    c.check(o);
}

// Shared by the transform rows. The other rows need a lambda with an explicit return type, since a
// std::function returning const void* is wanted and the address has the object's own type.
const void* TransformOf(Objects& o) { return &o.transform; }

// A new row must last 2 s to suit the halfway check, and its name must be unique and made of
// letters, digits or underscores, because it becomes part of the test name. Jumps are expected to
// land exactly on their end. Shakes have no end value, so their rows expect the starting value
// back: position (1, 1, 1), scale (1, 1, 1).
INSTANTIATE_TEST_SUITE_P(
    Tween, Shortcut,
    ::testing::Values(
        ShortcutCase{"DOMove", [](Objects& o) { return DOMove(o.transform, Vector3(1, 2, 3), 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.position(), Vector3(1, 2, 3)); }},
        ShortcutCase{"DOMoveX", [](Objects& o) { return DOMoveX(o.transform, 5, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.position(), Vector3(5, 1, 1)); }},
        ShortcutCase{"DOMoveY", [](Objects& o) { return DOMoveY(o.transform, 5, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.position(), Vector3(1, 5, 1)); }},
        ShortcutCase{"DOMoveZ", [](Objects& o) { return DOMoveZ(o.transform, 5, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.position(), Vector3(1, 1, 5)); }},
        ShortcutCase{"DOLocalMove", [](Objects& o) { return DOLocalMove(o.transform, Vector3(0, 0, 0), 2); },
                     TransformOf, [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3()); }},
        ShortcutCase{"DOLocalMoveX", [](Objects& o) { return DOLocalMoveX(o.transform, -2, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3(-2, 1, 1)); }},
        ShortcutCase{"DOLocalMoveY", [](Objects& o) { return DOLocalMoveY(o.transform, -2, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3(1, -2, 1)); }},
        ShortcutCase{"DOLocalMoveZ", [](Objects& o) { return DOLocalMoveZ(o.transform, -2, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3(1, 1, -2)); }},
        ShortcutCase{"DORotate", [](Objects& o) { return DORotate(o.transform, Vector3(0, 90, 0), 2); },
                     TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.rotation(), Quaternion::Euler(0, 90, 0)); }},
        ShortcutCase{"DOLocalRotate", [](Objects& o) { return DOLocalRotate(o.transform, Vector3(30, 0, 0), 2); },
                     TransformOf,
                     [](const Objects& o) {
                         // The end is absolute: the initial 10 degrees about y must be gone, not
                         // combined with the new 30 about x.
                         EXPECT_EQ(o.transform.localRotation(), Quaternion::Euler(30, 0, 0));
                     }},
        ShortcutCase{"DORotateQuaternion",
                     [](Objects& o) { return DORotateQuaternion(o.transform, Quaternion::Euler(0, 0, 45), 2); },
                     TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.rotation(), Quaternion::Euler(0, 0, 45)); }},
        ShortcutCase{"DOLocalRotateQuaternion",
                     [](Objects& o) { return DOLocalRotateQuaternion(o.transform, Quaternion::identity(), 2); },
                     TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localRotation(), Quaternion::identity()); }},
        ShortcutCase{"DOScaleUniform", [](Objects& o) { return DOScale(o.transform, 1.3f, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(1.3f, 1.3f, 1.3f)); }},
        ShortcutCase{"DOScaleVector", [](Objects& o) { return DOScale(o.transform, Vector3(1.5f, 1.5f, 0.1f), 2); },
                     TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(1.5f, 1.5f, 0.1f)); }},
        ShortcutCase{"DOScaleX", [](Objects& o) { return DOScaleX(o.transform, 2, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(2, 1, 1)); }},
        ShortcutCase{"DOScaleY", [](Objects& o) { return DOScaleY(o.transform, 0.6f, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(1, 0.6f, 1)); }},
        ShortcutCase{"DOScaleZ", [](Objects& o) { return DOScaleZ(o.transform, 2, 2); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(1, 1, 2)); }},
        ShortcutCase{"DOJump", [](Objects& o) { return DOJump(o.transform, Vector3(4, 1, 1), 2, 3, 2); },
                     TransformOf, [](const Objects& o) { EXPECT_EQ(o.transform.position(), Vector3(4, 1, 1)); }},
        ShortcutCase{"DOLocalJump", [](Objects& o) { return DOLocalJump(o.transform, Vector3(0, 0, 5), 1, 1, 2); },
                     TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3(0, 0, 5)); }},
        ShortcutCase{"DOShakePosition",
                     [](Objects& o) { return DOShakePosition(o.transform, 2, Vector3(1, 1, 1)); }, TransformOf,
                     [](const Objects& o) { EXPECT_EQ(o.transform.localPosition(), Vector3(1, 1, 1)); }},
        ShortcutCase{"DOShakeRotation",
                     [](Objects& o) { return DOShakeRotation(o.transform, 2, Vector3(0, 30, 0), 5, 0, false); },
                     TransformOf,
                     [](const Objects& o) {
                         // This is the rotation set by the Objects constructor. With fade-out
                         // switched off the shake still has to end exactly there.
                         EXPECT_EQ(o.transform.localRotation(), Quaternion::Euler(0, 10, 0));
                     }},
        ShortcutCase{"DOShakeScale", [](Objects& o) { return DOShakeScale(o.transform, 2, Vector3(0.2f, 0.2f, 0.2f)); },
                     TransformOf, [](const Objects& o) { EXPECT_EQ(o.transform.localScale(), Vector3(1, 1, 1)); }},
        ShortcutCase{"DOFadeCanvasGroup", [](Objects& o) { return DOFade(o.group, 0, 2); },
                     [](Objects& o) -> const void* { return &o.group; },
                     [](const Objects& o) { EXPECT_FLOAT_EQ(o.group.alpha(), 0.0f); }},
        ShortcutCase{"DOFadeImage", [](Objects& o) { return DOFade(o.image, 0.25f, 2); },
                     [](Objects& o) -> const void* { return &o.image; },
                     [](const Objects& o) { EXPECT_EQ(o.image.color(), Color(1, 1, 1, 0.25f)); }},
        ShortcutCase{"DOColorImage", [](Objects& o) { return DOColor(o.image, Color::red(), 2); },
                     [](Objects& o) -> const void* { return &o.image; },
                     [](const Objects& o) { EXPECT_EQ(o.image.color(), Color::red()); }},
        ShortcutCase{"DOColorMaterial", [](Objects& o) { return DOColor(o.material, Color::blue(), 2); },
                     [](Objects& o) -> const void* { return &o.material; },
                     [](const Objects& o) {
                         EXPECT_EQ(o.material.color(), Color::blue());
                         // The shortcut without a property name changes the main colour only; the
                         // named one keeps its initial black.
                         EXPECT_EQ(o.material.GetColor("_SpecColor"), Color::black());
                     }},
        ShortcutCase{"DOColorNamedProperty",
                     [](Objects& o) { return DOColor(o.material, Color::white(), "_SpecColor", 2); },
                     [](Objects& o) -> const void* { return &o.material; },
                     [](const Objects& o) {
                         EXPECT_EQ(o.material.GetColor("_SpecColor"), Color::white());
                         // The reverse check: animating the named property leaves the main colour
                         // as it was.
                         EXPECT_EQ(o.material.color(), Color::white());
                     }},
        ShortcutCase{"DOFadeNamedProperty", [](Objects& o) { return DOFade(o.material, 0.5f, "_SpecColor", 2); },
                     [](Objects& o) -> const void* { return &o.material; },
                     [](const Objects& o) { EXPECT_EQ(o.material.GetColor("_SpecColor"), Color(0, 0, 0, 0.5f)); }},
        ShortcutCase{"DOAnchorPos", [](Objects& o) { return DOAnchorPos(o.rect, Vector2(3, 4), 2); },
                     [](Objects& o) -> const void* { return &o.rect; },
                     [](const Objects& o) { EXPECT_EQ(o.rect.anchoredPosition(), Vector2(3, 4)); }},
        ShortcutCase{"DOAnchorPosX", [](Objects& o) { return DOAnchorPosX(o.rect, -5, 2); },
                     [](Objects& o) -> const void* { return &o.rect; },
                     [](const Objects& o) { EXPECT_EQ(o.rect.anchoredPosition(), Vector2(-5, 1)); }},
        ShortcutCase{"DOAnchorPosY", [](Objects& o) { return DOAnchorPosY(o.rect, -5, 2); },
                     [](Objects& o) -> const void* { return &o.rect; },
                     [](const Objects& o) { EXPECT_EQ(o.rect.anchoredPosition(), Vector2(1, -5)); }}),
    [](const auto& info) { return std::string(info.param.name); });

class ShortcutsTest : public TweenFixture {};

// Two tweens on one object run side by side. If either wrote the whole position, it would put back
// an old value on the other's axis; instead halfway gives x = 2 and y = 4.
TEST_F(ShortcutsTest, AxisShortcutLeavesTheOtherAxesToOtherTweens) {
    FakeTransform t;
    DOMoveX(t, 4, 1).SetEase(Ease::Linear);
    DOMoveY(t, 8, 1).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_EQ(t.position(), Vector3(2, 4, 0));
}

TEST_F(ShortcutsTest, UniformScaleFromZeroWithDefaultEase) {
    FakeTransform t;
    t.scale = Vector3(5, 5, 5);
    // The end is a single number, but the tween works on a Vector3, so From needs a Vector3 as
    // well. From writes at once, which is why the scale drops from 5 to 0 before any step.
    DOScale(t, 2.0f, 1).From(Vector3::zero());
    EXPECT_EQ(t.localScale(), Vector3::zero());
    Step(0.5f);
    EXPECT_EQ(t.localScale(), Vector3(1.5f, 1.5f, 1.5f)) << "OutQuad at half time is 0.75";
}

TEST_F(ShortcutsTest, AnchoredPositionFromAboveItsRest) {
    FakeRectTransform rt;
    rt.anchored = {0, 20};
    // Both positions are read before From writes, so the end is the resting (0, 20) and the start
    // is (0, 120). Halfway through the 2 s the height is 120 - 50 = 70.
    DOAnchorPos(rt, rt.anchoredPosition(), 2).From(rt.anchoredPosition() + Vector2(0, 100)).SetEase(Ease::Linear);
    EXPECT_EQ(rt.anchoredPosition(), Vector2(0, 120));
    Step(1.0f);
    EXPECT_EQ(rt.anchoredPosition(), Vector2(0, 70));
}

TEST_F(ShortcutsTest, DOKillStopsEveryTweenOnTheObject) {
    FakeTransform t, other;
    DOMove(t, Vector3(1, 1, 1), 1);
    DOScale(t, 2.0f, 1);
    DOLocalRotate(t, Vector3(0, 90, 0), 1);
    Tween kept = DOMove(other, Vector3(1, 1, 1), 1);
    // The count covers position, scale and rotation tweens alike, since they share the transform
    // as target. The tween on the other object is untouched.
    EXPECT_EQ(DOKill(t), 3);
    EXPECT_FALSE(Tweens::IsTweening(&t));
    EXPECT_TRUE(kept.IsActive());
    // Completing works on a tween that has never been updated: the object goes straight to its end
    // position.
    EXPECT_EQ(Tweens::Kill(&other, true), 1);
    EXPECT_EQ(other.position(), Vector3(1, 1, 1));
}

TEST_F(ShortcutsTest, PointerTargetsWorkLikeReferences) {
    FakeTransform t;
    FakeTransform* p = &t;
    Tween tw = DOLocalMoveY(p, 3, 1);
    // The target is the object pointed to, not the pointer variable, so killing through a
    // reference finds tweens started through a pointer.
    EXPECT_EQ(tw.Target(), &t);
    Run(1.0f);
    EXPECT_EQ(t.localPosition(), Vector3(0, 3, 0));
}

TEST_F(ShortcutsTest, WeakReferenceTweenEndsWithItsObject) {
    FakeTransform t;
    bool alive = true;
    // The reference pairs the object with a flag that stands for its lifetime. The transform
    // itself stays in memory, so the test can still look at it after the object counts as gone.
    FakeRef<FakeTransform> ref{&t, &alive};
    int kills = 0;
    Tween tw = DOMove(ref, Vector3(10, 0, 0), 1).SetEase(Ease::Linear).OnKill([&] { ++kills; });
    EXPECT_EQ(tw.Target(), &t);
    Step(0.5f);
    EXPECT_EQ(t.position(), Vector3(5, 0, 0));
    alive = false;
    // A value the tween would never produce on its way from 0 to 10, so a single late write would
    // show.
    t.localPos = Vector3(-1, -1, -1);
    Step(0.25f);
    // The tween notices the dead reference in the next update and ends before writing; otherwise x
    // would have become 7.5. OnKill still runs, once.
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(t.position(), Vector3(-1, -1, -1)) << "not written after the object is gone";
    // With the object alive again the same reference can start a tween and find it by target.
    alive = true;
    DOMove(ref, Vector3(1, 0, 0), 1);
    EXPECT_EQ(DOKill(ref), 1);
}

TEST_F(ShortcutsTest, GenericFormsUseTheCurrentManager) {
    float v = 0;
    int calls = 0;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 2, 1).SetEase(Ease::Linear);
    Tweens::DelayedCall(0.5f, [&] { ++calls; });
    Tweens::CreateSequence().AppendInterval(0.25f).AppendCallback([&] { ++calls; });
    // The value tween, the delayed call and the sequence count as one each; the interval and the
    // callback inside the sequence add nothing.
    EXPECT_EQ(tweens.TotalActive(), 3);
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // The sequence fires at 0.25 and the delayed call at 0.5, both within this step. That leaves
    // only the value tween for KillAll to count.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Tweens::KillAll(), 1);
}

TEST_F(ShortcutsTest, SpeedBasedTurnTakesTheShorterWayAtItsRate) {
    FakeTransform body;
    body.localRot = Quaternion::Euler(0, 20, 0);
    // With SetSpeedBased the 200 is degrees per second. From 20 to -40 the shorter way is 60
    // degrees, so the turn takes 60 / 200 = 0.3 s, and after 0.15 s it stands at -10.
    DOLocalRotate(body, Vector3(0, -40, 0), 200).SetSpeedBased().SetEase(Ease::Linear);
    Step(0.15f);
    EXPECT_EQ(body.localRotation(), Quaternion::Euler(0, -10, 0));
    Step(0.15f);
    EXPECT_EQ(body.localRotation(), Quaternion::Euler(0, -40, 0));
    EXPECT_EQ(tweens.TotalActive(), 0);
}

} // namespace
} // namespace eng::testing
