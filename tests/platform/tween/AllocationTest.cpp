// Tweens made again and again once the manager is warm allocate nothing: global operator new is
// counted in this executable.
#include "TweenTestSupport.h"

#include "platform/tween/Shortcuts.h"

#include <cstdlib>
#include <new>

namespace {
long long g_allocations = 0;
void* Allocate(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    const long long before = g_allocations;
    for (int i = 0; i < 20; ++i) hop();
    EXPECT_EQ(g_allocations - before, 0);
    EXPECT_FLOAT_EQ(body.localPos.y, 0.0f) << "the hops played";
    EXPECT_FLOAT_EQ(body.scale.y, 0.8f);
}

} // namespace
} // namespace eng::testing
