// The level's state machine on the test level: the run starts at the first touch, a result is taken
// once, the level counter and the speed factor are saved once per result, and analytics hears of
// the start and the end.
#include "../TestLevel.h"

#include "framework/input/TouchManager.h"
#include "framework/states/SceneStateManager.h"

#include <gtest/gtest.h>

namespace {

using namespace gametest;
using Runner::GameManager;
using Status = GameManager::StatusGame;

struct SpeedCase {
    const char* name;
    float from;
    bool win;
    float to;
};

// Every rule of the factor in 32-bit floats: +0.3 strictly below 0.9, +0.1 from there, -0.1 for a
// loss, always within [0.5, 1.2].
TEST(GameFlowSpeed, FactorAfterEachResult) {
    const SpeedCase cases[] = {
        {"default win", 1.0f, true, 1.1f},      {"second win", 1.1f, true, 1.2f},
        {"third win clamps", 1.2f, true, 1.2f}, {"default loss", 1.0f, false, 0.9f},
        {"0.9 gains 0.1", 0.9f, true, 1.0f},    {"slow win", 0.5f, true, 0.8f},
        {"then again", 0.8f, true, 1.1f},       {"0.85 gains 0.3", 0.85f, true, 1.15f},
        {"loss clamps", 0.55f, false, 0.5f},    {"loss at the top", 1.2f, false, 1.1f},
    };
    for (const auto& c : cases) {
        const float got = c.win ? GameManager::SpeedAfterWin(c.from) : GameManager::SpeedAfterLost(c.from);
        EXPECT_FLOAT_EQ(got, c.to) << c.name;
    }
}

// Observers of the results, recording what they were told and what they saw.
struct ResultSpy : Groundwork::Observes<Runner::IOnGameWin>,
                   Groundwork::Observes<Runner::IOnGameLost>,
                   Runner::IOnGameBegin {
    Runner::PL_Main* player = nullptr;
    std::vector<std::string> calls;
    bool runningAtWin = false;
    void Do() override { calls.push_back("begin"); }
    void Handle(Groundwork::Event<Runner::IOnGameWin>, int32_t level) override {
        calls.push_back("win " + std::to_string(level));
        runningAtWin = player && player->isDoStatus_run;
    }
    void Handle(Groundwork::Event<Runner::IOnGameLost>, int32_t level) override {
        calls.push_back("lost " + std::to_string(level));
    }
};

struct TouchSpy : Groundwork::IOnTouchBegin {
    std::vector<bool> isUI;
    void Do(eng::Vector2, bool ui) override { isUI.push_back(ui); }
};

int32_t Saved(TestLevel& t, Groundwork::DataMainPeremen key) {
    return std::get<int32_t>(*t.store().GetDataMain(key));
}
float SavedSpeed(TestLevel& t) {
    return std::get<float>(*t.store().GetDataMain(Groundwork::DataMainPeremen::speed));
}

// Until the first touch the level waits: start screen and move hint up, the blob standing.
TEST(GameFlow, TheFirstTouchStartsTheRunEvenOnTheUiAndLaterOnesChangeNothing) {
    TestLevel t;
    t.Load();
    TouchSpy touches;
    Groundwork::ObserverHandleManager handles;
    handles.Observe(t.Find<Groundwork::TouchManager>("Systems").OnTouchBegin(), &touches);
    ResultSpy spy;
    handles.Observe(t.flow().OnGameBegin(), static_cast<Runner::IOnGameBegin*>(&spy));
    auto& states = t.Find<Groundwork::SceneStateManager>("Systems");
    auto& moveUI = t.Find<Runner::MoveUIManager>("Game/Flow");
    auto* begin = &t.Find<Groundwork::SceneState>("BeginScreen");

    t.Step(30);
    EXPECT_EQ(t.flow().statusGame, Status::beginScena);
    EXPECT_FALSE(t.flow().isStatusGame_Game);
    EXPECT_TRUE(moveUI.isShow);
    EXPECT_TRUE(begin->IsVisible()) << "the start screen is on the stack";
    EXPECT_EQ(t.root().position(), eng::Vector3(0, 0, 0)) << "the blob stands";
    EXPECT_EQ(t.player().doStatus, Runner::PL_Main::DoStatus::standStart);

    t.Press();
    ASSERT_EQ(touches.isUI, std::vector<bool>{true}) << "the start screen's panel took the touch";
    EXPECT_EQ(t.flow().statusGame, Status::Game);
    EXPECT_TRUE(t.flow().isStatusGame_Game);
    EXPECT_TRUE(t.player().isDoStatus_run);
    EXPECT_FALSE(moveUI.isShow);
    t.Step();
    EXPECT_FALSE(begin->IsVisible()) << "the start screen was popped";
    EXPECT_NE(states.CurrentState(), begin);

    t.Release();
    t.Press();
    t.Release();
    EXPECT_EQ(touches.isUI.size(), 2u);
    EXPECT_EQ(spy.calls, std::vector<std::string>{"begin"}) << "only the first touch starts the run";
    EXPECT_EQ(t.flow().statusGame, Status::Game);
}

struct ResultCase {
    const char* name;
    bool win;
};

class GameFlowResult : public ::testing::TestWithParam<ResultCase> {};

// Level 7 played to a win (the finish) or a loss (a fatal enemy hit): the observers and the
// analytics event get 7, the store holds the next level or keeps 7, the speed factor moves, and
// the save file is written exactly once. Later results change nothing.
TEST_P(GameFlowResult, LevelSevenIsReportedSavedOnceAndFinal) {
    const ResultCase& c = GetParam();
    LevelOptions o;
    o.level = 7;
    TestLevel t(o);
    t.Load([&](json& doc) {
        json& game = GameChildren(doc);
        if (c.win) {
            (*FindObject(game, "Finish"))["pos"] = {0, 0, 3};
        } else {
            for (int i = 0; i < 4; ++i) game.push_back(Enemy("Foe" + std::to_string(i), 0, 1.5f + 0.4f * i));
        }
    });
    ResultSpy spy;
    spy.player = &t.player();
    Groundwork::ObserverHandleManager handles;
    handles.Observe(t.flow().OnGameWin(), static_cast<Groundwork::Observes<Runner::IOnGameWin>*>(&spy));
    handles.Observe(t.flow().OnGameLost(), static_cast<Groundwork::Observes<Runner::IOnGameLost>*>(&spy));

    t.StartRun();
    const Status end = c.win ? Status::Win : Status::Lost;
    ASSERT_TRUE(t.RunUntil([&] { return t.flow().statusGame == end; }, 600))
        << "status " << int(t.flow().statusGame);
    EXPECT_EQ(spy.calls, std::vector<std::string>{std::string(c.win ? "win" : "lost") + " 7"});
    if (c.win) {
        EXPECT_TRUE(spy.runningAtWin) << "win observers run before the blob's status becomes win";
    }
    EXPECT_EQ(Saved(t, Groundwork::DataMainPeremen::nLevel), c.win ? 8 : 7);
    EXPECT_FLOAT_EQ(SavedSpeed(t), c.win ? 1.1f : 0.9f);
    EXPECT_EQ(t.files.saves, 1);

    // What was saved is on disk.
    Groundwork::DataMainManager reread(t.data().string());
    reread.Load();
    EXPECT_EQ(std::get<int32_t>(*reread.GetDataMain(Groundwork::DataMainPeremen::nLevel)), c.win ? 8 : 7);

    // Late calls are ignored: a second result, a touch on the result screen.
    t.flow().Win();
    t.flow().Lost();
    t.Press();
    t.Step(150);
    EXPECT_EQ(t.flow().statusGame, end);
    EXPECT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(t.files.saves, 1);

    const auto lines = t.Analytics();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "gameStarted");
    EXPECT_EQ(lines[0]["level"], "7");
    EXPECT_EQ(lines[1]["event"], "gameFinished");
    EXPECT_EQ(lines[1]["levelComplete"], c.win);
    EXPECT_EQ(lines[1]["score"], 10.0);
    EXPECT_EQ(lines[1]["level"], "7");
}

INSTANTIATE_TEST_SUITE_P(Level7, GameFlowResult,
                         ::testing::Values(ResultCase{"Won", true}, ResultCase{"Lost", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A result before the run started is ignored.
TEST(GameFlow, ResultsBeforeTheRunAreIgnored) {
    TestLevel t;
    t.Load();
    t.flow().Win();
    t.flow().Lost();
    EXPECT_EQ(t.flow().statusGame, Status::beginScena);
    EXPECT_EQ(t.files.saves, 0);
}

} // namespace
