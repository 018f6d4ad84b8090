// Fire booms and fire stands.
#include "ProjectilesTestSupport.h"

namespace projtest {
namespace {

TEST_F(ProjectilesTest, SixFireBoomsGrowThePoolByOneAndEachReturnsTwoSecondsAfterItWasMade) {
    KitOptions k;
    k.boomPool = 5;
    Load(k);
    auto* pool = Booms().fireBoomFactory->pool();
    ASSERT_EQ(pool->NumTotal(), 5);
    // Made in two groups of three, 30 frames apart, so the returns below can be told apart; the
    // pool of 5 has to grow for the sixth.
    for (int i = 0; i < 3; ++i) Booms().FireBoom(Vector3(static_cast<float>(i), 0, 0));
    Frames(30); // 0.5 s
    for (int i = 3; i < 6; ++i) Booms().FireBoom(Vector3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(pool->NumTotal(), 6) << "grown by one";
    EXPECT_EQ(pool->NumActive(), 6);
    EXPECT_EQ(SoftImpacts(), 6) << "one soft impact per boom";
    for (FireBoom* b : engine->world().FindObjectsOfType<FireBoom>()) {
        EXPECT_TRUE(b->_particleSystem->isPlaying());
        EXPECT_EQ(b->transform().position().y, 0);
    }

    // Two seconds are 120 frames. Frame 118 and frame 122 bracket the end of the first group; the
    // second group, 30 frames younger, is bracketed the same way at frames 148 and 152.
    Frames(88); // 1.97 s after the first three
    EXPECT_EQ(pool->NumActive(), 6);
    Frames(4); // 2.03 s
    EXPECT_EQ(pool->NumActive(), 3) << "the first three are back";
    Frames(26); // 1.97 s after the second three
    EXPECT_EQ(pool->NumActive(), 3);
    Frames(4);
    EXPECT_EQ(pool->NumActive(), 0);
    for (FireBoom* b : engine->world().FindObjectsOfType<FireBoom>(true)) {
        EXPECT_FALSE(b->isOut());
        EXPECT_FALSE(b->_particleSystem->isPlaying()) << "stopped in the pool";
    }
}

TEST_F(ProjectilesTest, AFireBoomDisposedEarlyAndReusedKeepsItsNewLife) {
    KitOptions k;
    // With a pool of one, the second boom must reuse the disposed instance.
    k.boomPool = 1;
    Load(k);
    Booms().FireBoom({0, 0, 0});
    auto booms = engine->world().FindObjectsOfType<FireBoom>();
    ASSERT_EQ(booms.size(), 1u);
    FireBoom* boom = booms[0];
    Frames(30);
    boom->Dispose();
    EXPECT_FALSE(boom->isOut());
    boom->Dispose(); // a second return is ignored
    Frames(30);      // 1 s
    Booms().FireBoom({5, 0, 0});
    ASSERT_TRUE(boom->isOut()) << "the same instance again";
    // Frame 126 in all: the first life would have ended at frame 120. The second began at frame
    // 60, so it runs to about 180 and is over at frame 186.
    Frames(66); // 2.1 s: the first use's timer has run out
    EXPECT_TRUE(boom->isOut()) << "the first use's timer does not end the second";
    Frames(60); // 3.1 s
    EXPECT_FALSE(boom->isOut());
}

TEST_F(ProjectilesTest, AFireStandBurnsUntilDisposed) {
    KitOptions k;
    k.standPool = 2;
    Load(k);
    for (FireStand* s : engine->world().FindObjectsOfType<FireStand>(true))
        EXPECT_FALSE(s->GetComponent<eng::ParticleSystem>()->isPlaying()) << "not burning in the pool";
    // The pool of 2 must grow for the third stand.
    for (int i = 0; i < 3; ++i) Stands().FireStand({1, 2, static_cast<float>(i)});
    EXPECT_EQ(Stands().fireStandFactory->pool()->NumTotal(), 3);
    // 600 frames are 10 s, five times the life of a boom, so a timed end would show.
    Frames(600);
    const auto stands = engine->world().FindObjectsOfType<FireStand>();
    ASSERT_EQ(stands.size(), 3u) << "still burning after 10 s";
    for (FireStand* s : stands) {
        EXPECT_TRUE(s->_particleSystem->isPlaying());
        EXPECT_EQ(s->transform().position().x, 1);
    }
    // Disposing one stand must leave the other two out.
    stands[0]->Dispose();
    EXPECT_FALSE(stands[0]->isOut());
    EXPECT_FALSE(stands[0]->_particleSystem->isPlaying());
    EXPECT_EQ(Stands().fireStandFactory->pool()->NumActive(), 2);
}

} // namespace
} // namespace projtest
