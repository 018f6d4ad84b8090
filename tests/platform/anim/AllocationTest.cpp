// Steady-state playback allocates nothing: global operator new is counted in this executable.
#include "../CountingNew.h"
#include "AnimTestSupport.h"

#include "platform/anim/Animator.h"
#include "platform/anim/FollowCamera.h"
#include "platform/anim/Spline.h"
#include "platform/render/Camera.h"

namespace animtest {
namespace {

TEST(AnimAllocations, PlaybackFadesAndFollowingAllocateNothing) {
    RegisterRenderComponents(ComponentRegistry::Global());
    AnimWorld world;
    world.Load(R"({"objects":[
        {"name":"Path","components":[{"type":"SplinePath","closed":true,"points":[[0,0,0],[10,0,0],[10,0,10],[0,0,10]]}],
         "children":[{"template":"anim/person","name":"Person","components":[{"type":"SplineFollower","speed":3}]}]},
        {"name":"Camera","components":[{"type":"FollowCamera","target":"Path/Person","damping":0.3,"lookAtTarget":true}]}]})");
    auto* animator = world.Get<Animator>("Path/Person");
    ASSERT_NE(animator, nullptr);
    // The ids are hashed at compile time, so the loop passes plain ints and builds no strings.
    static constexpr int kAnimation = Animator::StringToHash("Animation_int");
    static constexpr int kStatic = Animator::StringToHash("Static_b");
    static constexpr int kSpeed = Animator::StringToHash("Speed_f");
    animator->SetBool(kStatic, true);
    world.Frames(5);

    // The count starts after loading and five frames, so that whatever is allocated once while the
    // scene starts up stays out of the difference.
    const long long before = HeapAllocations();
    for (int i = 0; i < 600; ++i) {
        // A new idle every 20 frames, walking and running in between: fades start and get interrupted.
        if (i % 20 == 0) animator->SetInteger(kAnimation, (i / 20) % 10);
        // Speed changes every 100 steps: 0 for i 0 to 99, 0.5 for 100 to 199, 1 for 200 to 299,
        // then round again, twice in all.
        animator->SetFloat(kSpeed, (i / 100) % 3 == 1 ? 0.5f : ((i / 100) % 3 == 2 ? 1.0f : 0.0f));
        // The components are stepped by hand, so a world frame's own allocations, if it makes any,
        // cannot enter the count.
        animator->Evaluate(1.0f / 60);
        world.Get<SplineFollower>("Path/Person")->Update();
        world.Get<FollowCamera>("Camera")->LateUpdate();
    }
    EXPECT_EQ(HeapAllocations() - before, 0);
    EXPECT_FALSE(animator->IsInState("Idle0") && animator->isInTransition()); // it did play
}

} // namespace
} // namespace animtest
