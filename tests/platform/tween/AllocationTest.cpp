// Tweens made again and again once the manager is warm allocate nothing: global operator new is
// counted in this executable.
#include "../CountingNew.h"
#include "TweenTestSupport.h"

#include "platform/tween/Shortcuts.h"

namespace eng::testing {
namespace {

using TweenAllocations = TweenFixture;

// A hop as the game makes one on every touch: axis tweens on a weak reference, in a sequence.
TEST_F(TweenAllocations, AxisTweensAndSequencesOnAWeakTargetAllocateNothingOnceWarm) {
    FakeTransform body;
    bool alive = true;
    const FakeRef<FakeTransform> ref{&body, &alive};
    const auto hop = [&] {
        Sequence s = Tweens::CreateSequence();
        s.Append(DOLocalMoveY(ref, 1.0f, 0.25f));
        s.Join(DOScaleY(ref, 0.8f, 0.25f));
        s.Append(DOLocalMoveY(ref, 0.0f, 0.25f));
        s.Join(DOScaleX(ref, 1.0f, 0.25f));
        Run(1.0f);
    };
    hop();
    hop();
    EXPECT_FLOAT_EQ(body.localPos.y, 0.0f);
    body.localPos.y = 5;
    const long long before = HeapAllocations();
    for (int i = 0; i < 20; ++i) hop();
    EXPECT_EQ(HeapAllocations() - before, 0);
    EXPECT_FLOAT_EQ(body.localPos.y, 0.0f) << "the hops played";
    EXPECT_FLOAT_EQ(body.scale.y, 0.8f);
}

} // namespace
} // namespace eng::testing
