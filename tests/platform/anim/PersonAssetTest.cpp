// The shipped person: its controller and clips load, every curve finds its bone, and the
// parameters pick the idle, walk and run states.
#include "AnimTestSupport.h"

#include "platform/anim/Animator.h"
#include "platform/render/Camera.h"

namespace animtest {
namespace {

// Loads the person template as the one object of a scene and keeps a pointer to its animator,
// which the world owns.
struct PersonWorld {
    PersonWorld() {
        // Comes before Load, because a component type has to be in the registry when a file names
        // it.
        RegisterRenderComponents(ComponentRegistry::Global());
        world.Load(R"({"objects":[{"template":"anim/person","name":"Person"}]})");
        animator = world.Get<Animator>("Person");
    }
    // Takes the full path from the scene's root. The path must name an existing object, since the
    // result is dereferenced directly.
    Quaternion Bone(const char* path) { return world.Find(path)->transform().localRotation(); }
    AnimWorld world;
    Animator* animator = nullptr;
};

TEST(PersonAsset, LoadsWithEveryCurveBound) {
    // Opened before the world is built, so that messages from the load count as well as those from
    // the first two frames.
    LogCapture log;
    PersonWorld w;
    ASSERT_NE(w.animator, nullptr);
    ASSERT_NE(w.animator->runtimeController(), nullptr);
    w.world.Frames(2);
    EXPECT_EQ(CountLevel(log, LogLevel::Warning) + CountLevel(log, LogLevel::Error), 0)
        << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_TRUE(w.animator->IsInState("Idle0"));
    // Items hang from these bones.
    EXPECT_NE(w.world.Find("Person/BN_Hip/BN_Spine01/BN_Spine02/BN_R_Shoulder/BN_R_UpperArm/BN_R_ForeArm/"
                           "BN_R_Hand/ND_R_HandEnd"),
              nullptr);
    EXPECT_NE(w.world.Find("Person/BN_Hip/BN_Spine01/BN_Spine02/BN_L_Shoulder/BN_L_UpperArm/BN_L_ForeArm/"
                           "BN_L_Hand/ND_L_HandEnd"),
              nullptr);
}

TEST(PersonAsset, ParametersPickTheStates) {
    static constexpr int kStatic = Animator::StringToHash("Static_b");
    static constexpr int kAnimation = Animator::StringToHash("Animation_int");
    static constexpr int kSpeed = Animator::StringToHash("Speed_f");
    PersonWorld w;
    // The rows share one world, so each starts from the state the row before left. Animation_int
    // picks an idle only while Static_b is true: false with 7 gives Idle0. A speed of 0.1 is still
    // too slow for Walk and leaves Idle4.
    struct {
        bool isStatic;
        int animation;
        float speed;
        const char* state;
    } rows[] = {
        {true, 0, 0, "Idle0"}, {true, 1, 0, "Idle1"},    {true, 2, 0, "Idle2"},    {true, 3, 0, "Idle3"},
        {true, 4, 0, "Idle4"}, {true, 5, 0, "Idle5"},    {true, 6, 0, "Idle6"},    {true, 7, 0, "Idle7"},
        {true, 8, 0, "Idle8"}, {true, 9, 0, "Idle9"},    {false, 7, 0, "Idle0"},   {true, 0, 0.5f, "Walk"},
        {true, 0, 1, "Run"},   {false, 0, 0.5f, "Walk"}, {true, 4, 0.1f, "Idle4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        w.animator->SetBool(kStatic, r.isStatic);
        w.animator->SetInteger(kAnimation, r.animation);
        w.animator->SetFloat(kSpeed, r.speed);
        // Half a second, long enough for the cross-fade to end, which the last check of the row
        // confirms.
        w.world.Frames(30);
        EXPECT_TRUE(w.animator->IsInState(r.state)) << w.animator->currentStateName();
        EXPECT_FALSE(w.animator->isInTransition());
    }
}

TEST(PersonAsset, WalkingAndRunningSwingTheLegs) {
    PersonWorld w;
    const char* thigh = "Person/BN_Hip/BN_L_Thigh";
    for (float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        w.animator->SetFloat("Speed_f", speed);
        w.world.Frames(30);
        // Start values outside the measured swing, so the first sample replaces both.
        float lo = 180, hi = -180;
        for (int i = 0; i < 60; ++i) {
            w.world.Frames(1);
            const Vector3 e = w.Bone(thigh).eulerAngles();
            // Euler angles can come back as 0 to 360; this makes a backward swing negative, so 330
            // becomes -30 and the minimum is meaningful.
            const float x = e.x > 180 ? e.x - 360 : e.x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        EXPECT_LT(lo, -20);
        EXPECT_GT(hi, 20);
        if (speed > 0.75f) {
            EXPECT_GT(hi - lo, 80); // the run swings wider
        }
    }
}

} // namespace
} // namespace animtest
