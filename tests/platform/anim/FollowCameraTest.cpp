// The follow camera: snapping, smooth convergence, offset changes and looking at the target.
#include "AnimTestSupport.h"

#include "platform/anim/FollowCamera.h"

namespace animtest {
namespace {

// A scene with a player at (1,0,5) and a camera that starts far from its goal at (0,50,0), so a
// frame that moves it is easy to tell. The two pointers refer to objects that the world member
// owns.
struct CameraWorld {
    explicit CameraWorld(float damping, bool lookAt = false, float frameTime = 1.0f / 60.0f)
        : world(GW_ASSETS_DIR, frameTime) {
        world.Load(R"({"objects":[
            {"name":"Player","pos":[1,0,5]},
            {"name":"Camera","pos":[0,50,0],"components":[{"type":"FollowCamera","target":"Player","followOffset":[0,3,-6],
              "damping":)" +
                   std::to_string(damping) + R"(,"lookAtTarget":)" + (lookAt ? "true" : "false") + "}]}]}");
        camera = world.Get<FollowCamera>("Camera");
        player = &world.Find("Player")->transform();
    }
    Vector3 Position() { return camera->transform().position(); }
    AnimWorld world;
    FollowCamera* camera = nullptr;
    Transform* player = nullptr;
};

TEST(FollowCamera, SnapsEveryFrameWithoutDamping) {
    CameraWorld w(0);
    EXPECT_EQ(w.camera->followOffset, Vector3(0, 3, -6)); // read from the scene
    w.world.Frames(1);
    // Player plus offset: (1,0,5) + (0,3,-6) = (1,3,-1).
    EXPECT_EQ(w.Position(), Vector3(1, 3, -1));
    w.player->SetPosition({-4, 1, 30});
    w.world.Frames(1);
    EXPECT_EQ(w.Position(), Vector3(-4, 4, 24));
}

TEST(FollowCamera, ConvergesSmoothlyWithDamping) {
    CameraWorld w(0.25f);
    w.world.Frames(1);
    EXPECT_EQ(w.Position(), Vector3(1, 3, -1)); // the first frame snaps: no glide in at the start
    // Moves the goal from z -1 to z 9, which is the gap of 10 the loop starts from.
    w.player->SetPosition({1, 0, 15});
    float gap = 10;
    for (int i = 0; i < 60; ++i) {
        w.world.Frames(1);
        const float now = Vector3::Distance(w.Position(), Vector3(1, 3, 9));
        EXPECT_LT(now, gap) << i;
        if (i == 0) {
            // Rules out a snap: with a time constant of 0.25 s, one frame of 1/60 s leaves 10 *
            // e^(-1/15), about 9.4.
            EXPECT_GT(now, 5.0f);
        }
        gap = now;
    }
    // One second is four time constants: e^-4 of the gap is left.
    EXPECT_NEAR(gap, 10 * std::exp(-4.0f), 0.02f);
    // Four more seconds are sixteen more time constants, so what remains is far below the bound.
    w.world.Frames(240);
    EXPECT_LT(Vector3::Distance(w.Position(), Vector3(1, 3, 9)), 1e-3f);
}

TEST(FollowCamera, TheSmoothPathDoesNotDependOnTheFrameRate) {
    Vector3 ends[2];
    const float rates[2] = {1.0f / 30, 1.0f / 120};
    for (int k = 0; k < 2; ++k) {
        CameraWorld w(0.5f, false, rates[k]);
        w.world.Frames(1);
        w.player->SetPosition({1, 0, 15});
        w.world.Frames(k == 0 ? 15 : 60); // half a second either way
        ends[k] = w.Position();
    }
    EXPECT_NEAR(ends[0].z, ends[1].z, 1e-3f);
    // Half a second is one time constant at damping 0.5, so e^-1 of the 10 units to z 9 is left:
    // about 5.32.
    EXPECT_NEAR(ends[0].z, 9 - 10 * std::exp(-1.0f), 1e-3f);
}

TEST(FollowCamera, AnOffsetWrittenWhilePlayingTakesEffect) {
    CameraWorld w(0);
    w.world.Frames(1);
    w.camera->followOffset = w.camera->followOffset * 2;
    EXPECT_EQ(w.camera->followOffset, Vector3(0, 6, -12));
    w.world.Frames(1);
    // (1,0,5) + (0,6,-12) = (1,6,-7).
    EXPECT_EQ(w.Position(), Vector3(1, 6, -7));
}

TEST(FollowCamera, LooksAtItsTargetWhenAsked) {
    CameraWorld w(0, true);
    w.world.Frames(1);
    // From the camera at (1,3,-1) to the player at (1,0,5) is (0,-3,6) before it is normalised.
    const Vector3 toPlayer = (w.player->position() - w.Position()).normalized();
    EXPECT_EQ(w.camera->transform().forward(), toPlayer);
    CameraWorld plain(0, false);
    plain.world.Frames(1);
    EXPECT_EQ(plain.camera->transform().forward(), Vector3(0, 0, 1));
}

TEST(FollowCamera, ALostTargetLeavesTheCameraWhereItIs) {
    CameraWorld w(0.3f);
    w.world.Frames(1);
    const Vector3 before = w.Position();
    // With the player gone, the camera must not fall back to the offset from the origin, (0,3,-6).
    w.world.engine->Destroy(&w.player->gameObject());
    w.world.Frames(3);
    EXPECT_EQ(w.Position(), before);
}

} // namespace
} // namespace animtest
