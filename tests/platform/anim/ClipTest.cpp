// Keyframe clips: sampling by interpolation mode and channel, clip time, and bad clip files.
#include "AnimTestSupport.h"

#include "platform/anim/AnimationClip.h"

#include <nlohmann/json.hpp>

namespace animtest {
namespace {

// Malformed text makes nlohmann::json::parse throw here and fails the calling test, so this helper
// suits well-formed documents. Broken text is tested through AnimAssets::LoadClip instead.
ClipPtr ParseClip(const std::string& text) {
    return AnimationClip::Parse(nlohmann::json::parse(text), "test.clip.json");
}

struct SampleCase {
    const char* name;
    const char* curve; // one curve of a clip
    float time;
    // The curves sampled here have three components, so x, y and z are compared and the trailing 0
    // for w is not checked.
    Vector4 expected;
};

const SampleCase kSamples[] = {
    {"linear between keys",
     R"({"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[2,4,-2]}]})",
     0.25f,
     {0.5f, 1, -0.5f, 0}},
    {"before the first key holds it",
     R"({"path":"","property":"position","keys":[{"t":0.5,"v":[1,0,0]},{"t":1,"v":[2,0,0]}]})",
     0.1f,
     {1, 0, 0, 0}},
    {"after the last key holds it",
     R"({"path":"","property":"scale","keys":[{"t":0,"v":[1,1,1]},{"t":1,"v":[3,2,1]}]})",
     5,
     {3, 2, 1, 0}},
    {"on a key exactly",
     R"({"path":"","property":"position","interpolation":"smooth","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[1,0,0]},{"t":2,"v":[4,0,0]}]})",
     1,
     {1, 0, 0, 0}},
    // Slopes: flat at the first key, (4 - 0) / 2 at the middle one; Hermite at s = 0.5 gives 0.25.
    {"smooth follows the neighbours' slope",
     R"({"path":"","property":"position","interpolation":"smooth","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[1,0,0]},{"t":2,"v":[4,0,0]}]})",
     0.5f,
     {0.25f, 0, 0, 0}},
    {"smooth with two keys eases in and out",
     R"({"path":"","property":"position","interpolation":"smooth","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[1,0,0]}]})",
     0.25f,
     {0.15625f, 0, 0, 0}},
};

TEST(AnimationClip, SamplesCurvesByInterpolation) {
    for (const auto& c : kSamples) {
        SCOPED_TRACE(c.name);
        auto clip = ParseClip(std::string(R"({"length": 2, "curves": [)") + c.curve + "]}");
        const Vector4 v = clip->curves[0].Evaluate(c.time);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    }
}

TEST(AnimationClip, EulerCurvesTurnThroughTheAnglesThemselves) {
    // A full turn: a quaternion path between equal ends would not move at all.
    auto clip = ParseClip(
        R"({"curves":[{"path":"","property":"rotation","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[0,360,0]}]}]})");
    // EvaluateChannel returns the rotation as quaternion components packed into a Vector4. A
    // quarter of the way through 360 degrees is 90, and halfway is 180.
    const Vector4 q = clip->curves[0].EvaluateChannel(0.25f);
    EXPECT_EQ(Quaternion(q.x, q.y, q.z, q.w), Quaternion::Euler(0, 90, 0));
    const Vector4 h = clip->curves[0].EvaluateChannel(0.5f);
    EXPECT_EQ(Quaternion(h.x, h.y, h.z, h.w), Quaternion::Euler(0, 180, 0));
}

// Clips turn Euler keys into rotations in float; they must be the engine's Euler rotations, in the
// same order of axes, whatever the angles.
TEST(AnimationClip, EulerKeysGiveTheEnginesEulerRotation) {
    // Single axes come first, then mixed, negative and fractional angles and some beyond a full
    // turn, such as -720 and 540. The mixed rows are the ones that expose a wrong order of axes.
    const Vector3 cases[] = {
        {0, 0, 0},     {90, 0, 0},     {0, 90, 0},      {0, 0, 90},         {30, 45, 60},
        {-120, 10, 5}, {200, -75, 33}, {359, 359, 359}, {-720, 540, 1e-3f}, {12.5f, -0.25f, 89.9f}};
    for (const Vector3& e : cases) {
        const Quaternion got = ClipCurve::EulerRotation({e.x, e.y, e.z, 0});
        const Quaternion want = Quaternion::Euler(e.x, e.y, e.z);
        // Components are compared with their signs, so q and -q count as different here although
        // they are the same rotation.
        EXPECT_NEAR(got.x, want.x, 2e-6f) << e;
        EXPECT_NEAR(got.y, want.y, 2e-6f) << e;
        EXPECT_NEAR(got.z, want.z, 2e-6f) << e;
        EXPECT_NEAR(got.w, want.w, 2e-6f) << e;
    }
}

TEST(AnimationClip, QuaternionCurvesTakeTheShortWay) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    // Identity is (0,0,0,1) and b has a w of about 0.707, so with sign -1 the dot product of the
    // two keys is about -0.707. Interpolating without flipping one end would take the long way,
    // 270 degrees, and stand 135 degrees from a at the middle instead of 45.
    for (float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        // The same end rotation written as q and as -q.
        const std::string doc =
            R"({"curves":[{"path":"","property":"quaternion","keys":[{"t":0,"v":[0,0,0,1]},{"t":1,"v":[)" +
            std::to_string(sign * b.x) + "," + std::to_string(sign * b.y) + "," + std::to_string(sign * b.z) +
            "," + std::to_string(sign * b.w) + "]}]}]}";
        auto clip = ParseClip(doc);
        const Vector4 m = clip->curves[0].EvaluateChannel(0.5f);
        const Quaternion mid(m.x, m.y, m.z, m.w);
        EXPECT_EQ(mid, Quaternion::Slerp(a, b, 0.5f));
        EXPECT_NEAR(Quaternion::Angle(mid, a), 45, 0.01f);
    }
}

TEST(AnimationClip, LengthAndClipTime) {
    // A lone key at time 0 is accepted because "length" is given; without it the clip would be
    // refused for having no extent.
    auto looped = ParseClip(
        R"({"length":2,"loop":true,"curves":[{"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]}]}]})");
    auto once = ParseClip(
        R"({"curves":[{"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]},{"t":1.5,"v":[1,0,0]}]}]})");
    EXPECT_FLOAT_EQ(looped->length, 2);
    EXPECT_FLOAT_EQ(once->length, 1.5f); // the last key when no length is given
    EXPECT_FALSE(once->loop);
    // A looped time wraps into the range from 0 up to, but not including, the length: with length
    // 2, 5 becomes 1, -0.5 becomes 1.5 and 2 becomes 0. A clip that does not loop clamps instead,
    // so 5 becomes 1.5 and -1 becomes 0.
    struct {
        const AnimationClip* clip;
        float time, expected;
    } rows[] = {{looped.get(), 5, 1},  {looped.get(), -0.5f, 1.5f}, {looped.get(), 2, 0},
                {once.get(), 5, 1.5f}, {once.get(), -1, 0},         {once.get(), 0.75f, 0.75f}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(r.clip->ClipTime(r.time), r.expected) << r.time;
}

TEST(AnimationClip, ALoopThatClosesOnItselfHasNoKinkAtTheSeam) {
    auto clip = ParseClip(
        R"({"length":1,"loop":true,"curves":[{"path":"","property":"position","interpolation":"smooth",
        "keys":[{"t":0,"v":[0,0,0]},{"t":0.25,"v":[1,0,0]},{"t":0.75,"v":[-1,0,0]},{"t":1,"v":[0,0,0]}]}]})");
    const auto& c = clip->curves[0];
    const float e = 1e-3f;
    // Each slope is a one-sided difference taken inside the clip, over the last e before the seam
    // and the first e after it. The wanted value is (1 - -1) / 0.5 = 4.
    const float slopeIn = (c.Evaluate(1).x - c.Evaluate(1 - e).x) / e;
    const float slopeOut = (c.Evaluate(e).x - c.Evaluate(0).x) / e;
    // The neighbours across the seam are 1 and -1, half a second apart.
    EXPECT_NEAR(slopeOut, 4, 0.05f);
    // Flat slopes at both ends would satisfy this line too, which is why the slope of 4 is checked
    // first.
    EXPECT_NEAR(slopeIn, slopeOut, 0.05f);
}

struct BadFile {
    const char* name;
    const char* text;
    const char* fault;
};

// Messages count curves and keys from 0. 1e39 fits a double but exceeds the largest float, about
// 3.4e38, so it is refused as out of range. Equal key times, such as 0.5 and 0.5, count as out of
// order.
const BadFile kBadClips[] = {
    {"not JSON", "{ \"curves\": [", "not valid JSON"},
    {"not an object", "[1, 2]", "the document must be a JSON object"},
    {"no curves", R"({"length": 1})", "has no \"curves\" list"},
    {"empty curves", R"({"curves": []})", "\"curves\" is empty"},
    {"misspelt key",
     R"({"lenght": 1, "curves": [{"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]}]}]})",
     "unknown key \"lenght\""},
    {"unknown property", R"({"curves":[{"path":"A","property":"colour","keys":[{"t":0,"v":[0,0,0]}]}]})",
     "curve 0: property 'colour' is not one of position, rotation, quaternion, scale"},
    {"path not text", R"({"curves":[{"path":3,"property":"position","keys":[{"t":0,"v":[0,0,0]}]}]})",
     "curve 0: \"path\" must be text"},
    {"unknown interpolation",
     R"({"curves":[{"path":"A","property":"position","interpolation":"cubic","keys":[{"t":0,"v":[0,0,0]}]}]})",
     "interpolation 'cubic' is not linear or smooth"},
    {"no keys", R"({"curves":[{"path":"A","property":"position","keys":[]}]})",
     "curve 0 ('A' position): has no keys"},
    {"keys out of order",
     R"({"curves":[{"path":"A","property":"position","keys":[{"t":0.5,"v":[0,0,0]},{"t":0.5,"v":[1,0,0]}]}]})",
     "key 1: time 0.5 does not come after the previous key's 0.5"},
    {"wrong arity", R"({"curves":[{"path":"A","property":"quaternion","keys":[{"t":0,"v":[0,0,0]}]}]})",
     "key 0: \"v\" must be a list of 4 numbers"},
    {"zero quaternion", R"({"curves":[{"path":"A","property":"quaternion","keys":[{"t":0,"v":[0,0,0,0]}]}]})",
     "a quaternion of length zero"},
    {"time not a number", R"({"curves":[{"path":"A","property":"scale","keys":[{"t":"0","v":[1,1,1]}]}]})",
     "key 0: \"t\" must be a number"},
    {"value out of range", R"({"curves":[{"path":"A","property":"scale","keys":[{"t":0,"v":[1e39,1,1]}]}]})",
     "\"v\" is out of range"},
    {"negative time", R"({"curves":[{"path":"A","property":"scale","keys":[{"t":-1,"v":[1,1,1]}]}]})",
     "time -1 is negative"},
    {"two curves on one channel",
     R"({"curves":[{"path":"A","property":"rotation","keys":[{"t":0,"v":[0,0,0]}]},
        {"path":"A","property":"quaternion","keys":[{"t":0,"v":[0,0,0,1]}]}]})",
     "curve 1 ('A' quaternion): a second curve for the same path and channel"},
    {"zero length", R"({"length":0,"curves":[{"path":"A","property":"scale","keys":[{"t":0,"v":[1,1,1]}]}]})",
     "\"length\" must be above zero"},
    {"no length and one instant",
     R"({"curves":[{"path":"A","property":"scale","keys":[{"t":0,"v":[1,1,1]}]}]})",
     "no \"length\" and every key is at time 0"},
};

TEST(AnimationClip, BadFilesGiveOneMessageNamingTheFileAndTheFault) {
    TempDir dir;
    AnimAssets::SetRoot(dir.root());
    int n = 0;
    for (const auto& bad : kBadClips) {
        SCOPED_TRACE(bad.name);
        // Each row gets a file name of its own, so that a failure remembered for one row cannot
        // answer for the next.
        const std::string file = "anim/bad" + std::to_string(n++) + ".clip.json";
        dir.Write(file, bad.text);
        LogCapture log;
        std::string error;
        EXPECT_EQ(AnimAssets::LoadClip(file, "test", &error), nullptr);
        EXPECT_EQ(AnimAssets::LoadClip(file, "test"), nullptr); // the same failure, no second message
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(bad.fault), std::string::npos) << error;
        // Both loads have run by now, so a single line means the second one stayed silent. It is
        // an ASSERT because the lines below index element 0.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.lines()[0].text.find(error), std::string::npos);
    }
    AnimAssets::SetRoot({});
}

TEST(AnimationClip, PathsOutsideTheAssetsFolderAndMissingFilesAreRefused) {
    TempDir dir;
    AnimAssets::SetRoot(dir.root());
    LogCapture log;
    // One path climbs out of the root, one is absolute and one is well placed but missing. Each
    // must give null and an error that begins with the path as it was asked for.
    for (const char* path : {"../outside.clip.json", "/etc/passwd", "anim/missing.clip.json"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_EQ(AnimAssets::LoadClip(path, "test", &error), nullptr);
        EXPECT_EQ(error.rfind(std::string(path) + ": ", 0), 0u) << error;
    }
    EXPECT_TRUE(log.Contains("anim/missing.clip.json: file not found"));
    AnimAssets::SetRoot({});
}

} // namespace
} // namespace animtest
