// Secondary bullets: the glide, arrival, hits and the service's list.
#include "ProjectilesTestSupport.h"

namespace projtest {
namespace {

// Null unless exactly one bullet is out and it is a Bullet2_std, so a single ASSERT_NE checks the
// count and the type together.
Bullet2_std* OnlyOut(const std::vector<AbstractBullet2*>& out) {
    return out.size() == 1 ? dynamic_cast<Bullet2_std*>(out[0]) : nullptr;
}

TEST_F(ProjectilesTest, ASecondaryBulletGlidesHalfAUnitPerFrameAndArrivesOnThe20thFrame) {
    Load(KitOptions{});
    // 30 units a second at 60 frames a second is 0.5 a frame; the frame counts below rest on this
    // value.
    ASSERT_EQ(Bullets2().SPEED_BULLET(), 30);
    Bullets2().Shot({0, 0, 0}, {0, 0, 10});
    Bullet2_std* b = OnlyOut(Out<AbstractBullet2>());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isFly);
    EXPECT_EQ(b->transform().position(), Vector3(0, 0, 0));
    // After frame 19 the bullet is at 9.5, exactly 0.5 short, and must still be out: a remaining
    // gap of 0.5 is not yet an arrival.
    for (int frame = 1; frame <= 19; ++frame) {
        driver->Step();
        ASSERT_TRUE(b->isOut()) << "frame " << frame;
        EXPECT_EQ(b->transform().position(), Vector3(0, 0, 0.5f * static_cast<float>(frame)));
    }
    driver->Step();
    EXPECT_FALSE(b->isOut()) << "within 0.5 on every axis on the 20th frame, at (0, 0, 10)";
    EXPECT_FALSE(b->isFly);
    EXPECT_EQ(b->transform().position(), Vector3::zero());
    EXPECT_EQ(b->_posFinish, Vector3::zero());

    // Its arrival bypassed the service: it is still listed, and a later shot that takes the same
    // instance keeps one entry.
    EXPECT_TRUE(Bullets2().IsListed(b));
    Bullets2().Shot({1, 0, 0}, {1, 0, 30});
    EXPECT_EQ(OnlyOut(Out<AbstractBullet2>()), b);
    EXPECT_EQ(Bullets2().CountListed(), 1);
    EXPECT_EQ(b->transform().position(), Vector3(1, 0, 0));
}

TEST_F(ProjectilesTest, ASecondaryBulletAlreadyAtItsEndDisposesOnItsFirstFrame) {
    Load(KitOptions{});
    // Every component is under 0.5, though the straight distance is about 0.67, so the bullet
    // starts within the per-axis arrival margin.
    Bullets2().Shot({0, 0, 0}, {0.4f, -0.3f, 0.45f});
    Bullet2_std* b = OnlyOut(Out<AbstractBullet2>());
    ASSERT_NE(b, nullptr);
    driver->Step();
    EXPECT_FALSE(b->isOut());
}

TEST_F(ProjectilesTest, SecondaryHitsAndDeletesGoThroughTheListOnce) {
    Load(KitOptions{});
    std::vector<Bullet2_std*> idle;
    // The true argument brings in inactive objects; without it the pooled bullets would not be
    // found.
    for (Bullet2_std* b : engine->world().FindObjectsOfType<Bullet2_std>(true))
        if (!b->isOut()) idle.push_back(b);
    ASSERT_EQ(idle.size(), 2u);

    Bullets2().Bullet2HitTarget(idle[0]); // never shot
    Bullets2().DelBullet2(idle[0]);
    EXPECT_FALSE(idle[0]->isOut());
    EXPECT_EQ(Bullets2().CountListed(), 0);

    for (int i = 0; i < 3; ++i) Bullets2().Shot({0, 0, 0}, {0, 0, 100});
    const auto out = Out<AbstractBullet2>();
    ASSERT_EQ(out.size(), 3u) << "the pool of 2 grows";
    Bullets2().Bullet2HitTarget(out[0]);
    EXPECT_FALSE(out[0]->isOut());
    EXPECT_FALSE(Bullets2().IsListed(out[0]));
    Bullets2().DelBullet2(out[1]);
    Bullets2().DelBullet2(out[1]);
    EXPECT_FALSE(out[1]->isOut());
    EXPECT_EQ(Bullets2().CountListed(), 1);
    EXPECT_TRUE(out[2]->isOut());

    // An arrived bullet's entry is dropped by a later delete; nothing is returned twice.
    Bullets2().Shot({0, 0, 0}, {0, 0, 0.1f});
    // Two bullets are out now, and the loop takes the one that is not out[2] instead of relying on
    // the order of the search.
    Bullet2_std* quick = nullptr;
    for (AbstractBullet2* b : Out<AbstractBullet2>())
        if (b != out[2]) quick = dynamic_cast<Bullet2_std*>(b);
    ASSERT_NE(quick, nullptr);
    driver->Step();
    ASSERT_FALSE(quick->isOut());
    Bullets2().DelBullet2(quick);
    EXPECT_FALSE(Bullets2().IsListed(quick));
    // Only out[2] is left. The quick bullet went back by itself on arrival, so the delete had just
    // its list entry to drop.
    EXPECT_EQ(Bullets2().bullet2Factory->pool()->NumActive(), 1);
}

} // namespace
} // namespace projtest
