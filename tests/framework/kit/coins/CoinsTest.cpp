// Reward coin flights on the canvas: the earning burst and its callback, the spending flight and its
// single save, and the coin label.
#include "../KitModulesTestSupport.h"

#include <cmath>

namespace kittest {
namespace {

struct EarnCase {
    int coins;
    float wait; // timeWait_1
};

class EarnFlightTest : public KitModulesTest, public ::testing::WithParamInterface<EarnCase> {};

TEST_P(EarnFlightTest, CoinsBurstPauseAndLandTogetherWhenTheCallbackRuns) {
    const int n = GetParam().coins;
    const float wait = GetParam().wait;
    // Adding 0.5 before the cut rounds to the nearest frame at 60 per second: 0.3 * 60 + 0.5 =
    // 18.5 becomes 18.
    const int waitFrames = static_cast<int>(wait * 60 + 0.5f);
    Load({});
    WinCoinManager& m = Coins();
    m.timeWait_1 = wait;
    EXPECT_FLOAT_EQ(m.HieghtRect_2(), 0.1f * 1920) << "10% of the screen height on a canvas of scale 1";
    const Vector2 counter = m.PosCanTarget_4();
    const Vector3 world(1, 0, 4);
    const Vector3 s = eng::Camera::main()->WorldToScreenPoint(world);
    const Vector2 start(s.x, s.y);
    int called = 0;
    m.ShowWinCoin(world, n, [&] { ++called; });
    // The pointers are kept for the whole test, so the coins can still be read after they have
    // gone back to the pool.
    const auto coins = CoinsOut();
    ASSERT_EQ(coins.size(), static_cast<size_t>(n));
    for (WinCoin* c : coins) {
        EXPECT_EQ(c->gameObject().activeSelf(), wait == 0) << "visible from the start only without a wait";
        EXPECT_EQ(c->_rectTransform->anchoredPosition(), start);
    }
    if (wait > 0) {
        Frames(waitFrames + 1); // just past the wait; the stages below count from its end
        for (WinCoin* c : coins) EXPECT_TRUE(c->gameObject().activeSelf()) << "shown once the wait is over";
    }
    // The frame spent past the wait is taken off again, so both paths stand at the same moment: 18
    // + 1 + 35 = 54 frames for a wait of 0.3, 36 for none.
    Frames(36 - (wait > 0 ? 1 : 0)); // 0.6 s after the wait: burst done, pausing
    std::vector<Vector2> burst;
    for (WinCoin* c : coins) {
        const Vector2 p = c->_rectTransform->anchoredPosition();
        EXPECT_LE((p - start).magnitude(), m.HieghtRect_2() + 0.01f);
        burst.push_back(p);
    }
    // One coin has nothing to differ from; with more, a single one that is off the first is
    // enough.
    if (n > 1) {
        bool scattered = false;
        for (const Vector2& p : burst) scattered |= !(p == burst[0]);
        EXPECT_TRUE(scattered) << "random directions";
    }
    // 36 + 64 = 100 frames and 3 more make 103, so the landing and the callback are pinned between
    // 1.67 and 1.72 s.
    Frames(64); // 1.67 s after the wait
    EXPECT_EQ(called, 0);
    EXPECT_EQ(CoinsOut().size(), static_cast<size_t>(n)) << "still on their way";
    Frames(3); // 1.72 s
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(CoinsOut().empty()) << "all back in the pool";
    for (WinCoin* c : coins) EXPECT_EQ(c->_rectTransform->anchoredPosition(), counter) << "landed on the counter";
    // Two more seconds show that the callback does not come again.
    Frames(120);
    EXPECT_EQ(called, 1);
}

// With no coins the loops over them are empty, yet the callback is still expected once at the same
// time.
INSTANTIATE_TEST_SUITE_P(Coins, EarnFlightTest,
                         ::testing::Values(EarnCase{0, 0}, EarnCase{1, 0}, EarnCase{10, 0}, EarnCase{3, 0.3f}));

// The burst asks for five coins more than the pool starts with, and none may be dropped.
TEST_F(KitModulesTest, ThePoolOfThirtyCoinsGrowsForABiggerBurst) {
    Load({});
    ASSERT_EQ(Coins().WinCoinFactory->pool()->NumTotal(), 30);
    Coins().ShowWinCoin({0, 0, 0}, 35, [] {});
    EXPECT_EQ(CoinsOut().size(), 35u);
    Frames(110);
    EXPECT_TRUE(CoinsOut().empty());
}

TEST_F(KitModulesTest, ASpendingFlightTakesOneCoinEveryTenthOfASecondAndSavesOnce) {
    Load({}, json::array({{{"name", "Label"},
                           {"components",
                            {{{"type", "RectTransform"}},
                             {{"type", "TextLabel"}, {"text", "-"}},
                             {{"type", "UI_coin"}, {"textCoin", "Game/Label"}}}}}}));
    Data().SetDataMain(DataMainPeremen::countCoin, int32_t{40}, false);
    auto* label = Get<eng::TextLabel>("Game/Label");
    EXPECT_EQ(label->text(), "40");
    // Counted from after the balance is set, so the setup cannot pass for the flight's save.
    const int saves = files.saves;
    Coins().Target4_to_posCan({200, 300, 0}, 5, 0.4f);
    std::vector<std::string> shown;
    std::string last = label->text();
    int savedAt = -1;
    // Stepping one frame at a time catches each label value and dates the save; two coins taken
    // within one frame would leave a number out of the list.
    for (int frame = 1; frame <= 60; ++frame) {
        Frames(1);
        if (label->text() != last) shown.push_back(last = label->text());
        if (savedAt < 0 && files.saves > saves) savedAt = frame;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"39", "38", "37", "36", "35"}));
    EXPECT_EQ(SavedCoins(), 35);
    EXPECT_EQ(files.saves - saves, 1) << "one save for the whole flight";
    // 0.5 s is frame 30; the window allows a frame or two of drift.
    EXPECT_GE(savedAt, 29);
    EXPECT_LE(savedAt, 32) << "0.5 s after the call";
    for (WinCoin* c : CoinsOut()) ADD_FAILURE() << "a coin still out at " << c->_rectTransform->anchoredPosition().x;
}

TEST_F(KitModulesTest, ASpentCoinStartsOnTheCounterAndLandsOnThePoint) {
    Load({});
    Coins().Target4_to_posCan({200, 300, 0}, 1, 0.4f);
    Frames(1);
    auto out = CoinsOut();
    ASSERT_EQ(out.size(), 1u);
    WinCoin* coin = out[0];
    Frames(12); // 0.22 s in: on its way, between the two
    const Vector2 p = coin->_rectTransform->anchoredPosition();
    const Vector2 from = Coins().PosCanTarget_4(), to(200, 300);
    // Nearer to the point than the counter is means the coin has left; more than one unit away
    // means it has not arrived.
    EXPECT_LT((p - to).magnitude(), (from - to).magnitude());
    EXPECT_GT((p - to).magnitude(), 1.0f);
    Frames(20);
    EXPECT_FALSE(coin->isOut());
    EXPECT_EQ(coin->_rectTransform->anchoredPosition(), to);
}

} // namespace
} // namespace kittest
