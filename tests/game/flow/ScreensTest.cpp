// The screens around the run, on the shipped templates in the shipped demo levels: the HUD's
// progress bar and "+n" texts, the level label, the hints, the level banners, the praise screen and
// the fireworks.
#include "apps/runner/Modules.h"
#include "apps/runner/SceneChoice.h"
#include "framework/core/Rand.h"
#include "framework/data/DataMainManager.h"
#include "framework/pools/TextManager.h"
#include "framework/pools/TextStd.h"
#include "framework/states/SceneState.h"
#include "game/flow/GameManager.h"
#include "game/flow/SalutWin.h"
#include "game/flow/TapUIManager.h"
#include "game/flow/UI_hintLoop.h"
#include "game/flow/UI_info.h"
#include "game/flow/UI_nLevel.h"
#include "game/flow/UI_stateLost_C.h"
#include "game/flow/UI_stateSmile.h"
#include "game/flow/UI_stateWin_C.h"
#include "game/player/PL_Main.h"
#include "platform/app/Headless.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

using namespace Runner;
namespace fs = std::filesystem;


// A headless engine over the shipped assets with a save folder of its own, in one of the demo levels.
class Screens : public ::testing::Test {
protected:
    // Components must be registered before a scene names them. The folder carries the process id
    // so that test processes running side by side do not share saves, and it is emptied first in
    // case an earlier run left one behind.
    void SetUp() override {
        RegisterAllComponents();
        data = fs::temp_directory_path() / ("gw-screens-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
    }
    // The engine goes first, since its data folder is the one being removed.
    void TearDown() override {
        Close();
        fs::remove_all(data);
    }
    // The driver, physics and renderer were built on a reference to the engine, so they are
    // released before it. Calling this with nothing open is fine. It does not clear flow, which
    // must not be used again until a new scene has set it.
    void Close() {
        driver.reset();
        physics.reset();
        render.reset();
        engine.reset();
    }
    // Call this before Open: it writes the level through a store of its own into the folder that
    // the scene's store then loads from. The last argument makes the change save at once, without
    // a separate Save.
    void SaveLevel(int32_t level) {
        Groundwork::DataMainManager store(data.string());
        store.Load();
        store.SetDataMain(Groundwork::DataMainPeremen::nLevel, level, true);
    }
    // Closing first lets one test open several scenes in turn. The save folder is left alone, so a
    // level saved before Boot is still there for the new engine.
    void Boot(uint64_t seed = 1) {
        Close();
        eng::EngineOptions o;
        o.dataDir = data;
        o.seed = seed;
        // The screens' scenes are demos, with their own build list (boot first, as in the game's).
        o.buildList = Runner::kDemoBuildList;
        engine = std::make_unique<eng::Engine>(o);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        render = std::make_unique<eng::RenderSystem>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
        // The framework's generator is seeded apart from the engine's, so random picks repeat from
        // run to run and do not depend on which test ran before.
        Groundwork::Rand::Seed(static_cast<uint32_t>(seed));
    }
    // A failed assertion here ends this helper but not the calling test, which goes on to its next
    // line.
    void Open(const std::string& scene, uint64_t seed = 1) {
        Boot(seed);
        std::string error;
        ASSERT_TRUE(engine->LoadScene(scene, &error)) << error;
        // One frame runs the start hooks, so tests find the screens already set up.
        driver->Step();
        flow = engine->world().FindObjectOfType<GameManager>();
        ASSERT_NE(flow, nullptr);
    }
    // Unlike Open this leaves flow alone, so a test that needs it has to look it up itself.
    void OpenDocument(const nlohmann::json& doc) {
        Boot();
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(doc, "scenes/test.json", "test", &error)) << error;
        driver->Step();
    }
    // Starts the run with the blob held in place, so only the test changes its size.
    PL_Main& StartStanding() {
        // GameBegin sets the blob running, so the status is put back to standing afterwards; in
        // the other order the blob would run off. The game itself stays in its running state,
        // which the HUD needs in order to update.
        flow->GameBegin();
        PL_Main* pl = flow->pl_Main.get();
        pl->Change_DoStatus(PL_Main::DoStatus::standStart);
        return *pl;
    }
    template <class T>
    T& Get(const char* path) {
        eng::GameObject* go = engine->world().Find(path);
        EXPECT_NE(go, nullptr) << path;
        T* c = go ? go->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // Adding a half rounds to the nearest frame. 0.35 s is 21 frames, and plain truncation could
    // give 20 when the float product falls just short.
    void Seconds(float s) { driver->RunFrames(static_cast<int64_t>(s * 60.0f + 0.5f)); }
    // The texts of the floating labels that are out now.
    std::vector<std::string> FloatingTexts() const {
        std::vector<std::string> out;
        // The pool's waiting labels are in the world too; isOut leaves them aside.
        for (const auto* t : engine->world().FindObjectsOfType<Groundwork::TextStd>())
            if (t->isOut() && t->label) out.push_back(t->label->text());
        return out;
    }

    fs::path data;
    // Declared before the parts that refer to it, so that it is also destroyed after them when
    // Close has not run.
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::RenderSystem> render;
    std::unique_ptr<eng::HeadlessDriver> driver;
    // Not owned: it points into the open scene and is valid only as long as that scene's engine.
    GameManager* flow = nullptr;
};

TEST(DisplayedSize, IsTheSizeInTenthsWithHalvesToTheEvenNeighbour) {
    // 0.25, 0.75 and 1.25 are exact in binary, so ten times each is a true half: 2.5 goes to 2,
    // 7.5 to 8 and 12.5 to 12. Rounding halves up would give 3 and 13.
    const std::pair<float, int32_t> cases[] = {{0.5f, 5},  {0.54f, 5},  {0.56f, 6}, {0.7f, 7},    {0.25f, 2},
                                               {0.75f, 8}, {1.25f, 12}, {5.0f, 50}, {20.0f, 200}, {0.0f, 0}};
    for (const auto& [size, shown] : cases) EXPECT_EQ(UI_info::DisplayedSize(size), shown) << size;
}

// One step of a run: the blob's size, then what the HUD shows.
struct BarStep {
    // The size is in world units and infoR in tenths of them. Stage one runs from 5 to 50 tenths
    // and stage two from 50 to 200, so 125 gives (125 - 50) / 150 = 0.5 on the second.
    float size;
    int32_t infoR;
    float stage1, stage2;
    bool marker50, marker200; // green
    // Only the texts that appear in this step, not those still floating from earlier ones.
    std::vector<std::string> newTexts;
};
// The steps run in order on one HUD, so each starts from the state the one before it left; that is
// how stages that stay full can be tested.
struct BarCase {
    const char* name;
    std::vector<BarStep> steps;
};
// GoogleTest finds this by the argument's type and prints the name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBar : public Screens, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBar, FollowsTheDisplayedSizeAndKeepsFullStagesFull) {
    Open("screens_banner_win");
    auto& info = Get<UI_info>("Game/Hud");
    const auto& bar = Get<eng::RectTransform>("Game/Hud/Progress");
    EXPECT_EQ(bar.sizeDelta(), eng::Vector2(0, 129));
    PL_Main& pl = StartStanding();
    // A marker counts as reached only when its front is solid green and its background is the same
    // green at half alpha.
    const eng::Color green{0, 1, 0, 1}, greenAlf{0, 1, 0, 0.5f};
    // How many floating texts earlier steps have accounted for. The comparison below starts at
    // this index, which relies on new texts coming after the old ones in the list.
    size_t seen = 0;
    for (const BarStep& s : GetParam().steps) {
        SCOPED_TRACE("size " + std::to_string(s.size));
        // The size is set directly and one frame lets the HUD pick it up; the standing blob does
        // not change it in between.
        pl.sizePlayer = s.size;
        driver->Step();
        EXPECT_EQ(info.infoR, s.infoR);
        EXPECT_NEAR(info.slider1->value(), s.stage1, 1e-5);
        EXPECT_NEAR(info.slider2->value(), s.stage2, 1e-5);
        EXPECT_EQ(info.R50->color() == green && info.R50_bg->color() == greenAlf, s.marker50);
        EXPECT_EQ(info.R200->color() == green && info.R200_bg->color() == greenAlf, s.marker200);
        const auto texts = FloatingTexts();
        // The start index is capped at the list's length, so a list that got shorter gives an
        // empty range instead of an iterator past the end.
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(std::min(seen, texts.size())),
                                           texts.end()),
                  s.newTexts);
        seen = texts.size();
    }
}

// A text shows the gain over the value last displayed, also after a drop: 80 to 30 gives none, and
// 30 to 65 then gives "+35". At 30 both stages keep their values, 1 and 0.2; at 65 the second is
// worked out anew as 15 / 150 = 0.1 while the first stays full.
const BarCase kBars[] = {
    {"StartShowsFiveAndNoText", {{0.5f, 5, 0, 0, false, false, {}}}},
    {"GrowingByTwoTenthsShowsPlusTwo", {{0.7f, 7, 2.0f / 45, 0, false, false, {"+2"}}}},
    {"GrowingWithinTheSameTenthShowsNothing", {{0.54f, 5, 0, 0, false, false, {}}}},
    {"ShrinkingShowsNoText",
     {{0.9f, 9, 4.0f / 45, 0, false, false, {"+4"}}, {0.6f, 6, 1.0f / 45, 0, false, false, {}}}},
    {"AQuarterShowsTwo", {{0.25f, 2, 0, 0, false, false, {}}}},
    {"StageOneFillsAtFiveAndStageTwoAtTwenty",
     {{5.0f, 50, 1, 0, true, false, {"+45"}},
      {12.5f, 125, 1, 0.5f, true, false, {"+75"}},
      {20.0f, 200, 1, 1, true, true, {"+75"}},
      {30.0f, 300, 1, 1, true, true, {"+100"}},
      {3.0f, 30, 1, 1, true, true, {}}}},
    {"ADropBelowFiveLeavesStageOneFullAndStageTwoAsItWas",
     {{8.0f, 80, 1, 0.2f, true, false, {"+75"}},
      {3.0f, 30, 1, 0.2f, true, false, {}},
      {6.5f, 65, 1, 0.1f, true, false, {"+35"}}}},
};
INSTANTIATE_TEST_SUITE_P(Hud, ProgressBar, ::testing::ValuesIn(kBars),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screens, TheHudStopsWithTheRunAndTheTextRisesAboveTheBlob) {
    Open("screens_banner_win");
    auto& info = Get<UI_info>("Game/Hud");
    PL_Main& pl = StartStanding();
    // The two sizes differ so that the font shows which one was used: twice 1.5 is 3, while twice
    // the current size would be 2.
    pl.sizePlayerDurringJump = 1.5f;
    pl.sizePlayer = 1.0f;
    driver->Step();
    // The search also returns labels waiting in the pool, so the first one is just a placeholder
    // until the loop finds one that is out.
    const auto* text = engine->world().FindObjectsOfType<Groundwork::TextStd>().front();
    for (const auto* t : engine->world().FindObjectsOfType<Groundwork::TextStd>())
        if (t->isOut()) text = t;
    ASSERT_TRUE(text->isOut());
    EXPECT_EQ(text->label->text(), "+5");
    EXPECT_FLOAT_EQ(text->label->fontSize(), 3.0f) << "twice the size frozen at the hop";
    EXPECT_EQ(text->transform().parent(), &pl.transform()) << "it follows the blob";
    flow->Lost();
    // Displayed this would be 20, so an infoR still at 10 shows that the HUD no longer follows the
    // size once the run is lost.
    pl.sizePlayer = 2.0f;
    driver->Step();
    EXPECT_EQ(info.infoR, 10) << "after the run the HUD keeps its last values";
}

TEST_F(Screens, TheLevelLabelShowsTheSavedLevel) {
    // Saved before the scene opens, because the label takes its number from the store that loads
    // with the scene.
    SaveLevel(3);
    Open("screens_banner_win");
    EXPECT_EQ(Get<eng::TextLabel>("Game/Hud/Level/Label").text(), "3 Level");
    EXPECT_EQ(UI_nLevel::LevelText(12), "12 Level");
}

TEST_F(Screens, HintsShowAtTheStartAndTheTapHintHidesOnItsButton) {
    Open("screens_banner_win");
    auto& tap = Get<TapUIManager>("Game/Flow");
    auto& tapState = Get<Groundwork::SceneState>("Game/TapHint");
    auto& moveState = Get<Groundwork::SceneState>("Game/MoveHint");
    EXPECT_TRUE(tap.isShow);
    EXPECT_TRUE(tapState.IsVisible());
    EXPECT_TRUE(moveState.IsVisible());
    driver->Step();
    EXPECT_TRUE(tapState.IsTopmost()) << "its full-screen button must take the first tap";
    // Showing a hint that is already up must not stack it a second time, since the single press
    // below has to be enough to remove it.
    tap.ShowTap();
    flow->GameBegin();
    driver->Step();
    EXPECT_FALSE(moveState.IsVisible()) << "the run hides the move hint";
    EXPECT_TRUE(tapState.IsVisible()) << "and only the tap hint's own button hides it";
    Get<eng::Button>("Game/TapHint/Catcher").Press();
    EXPECT_FALSE(tap.isShow);
    EXPECT_FALSE(tapState.IsVisible());
    // Hiding a hint that is already hidden must change nothing.
    tap.HideTap();
    EXPECT_FALSE(tapState.IsVisible());
}

// A player who starts by pressing and steering at once never lifts the finger for a click: the
// prompt goes as the press lands, and the run starts from the same press.
TEST_F(Screens, APressHeldIntoADragHidesTheTapHintAndStartsTheRun) {
    Open("screens_banner_win");
    driver->Step();
    auto& tap = Get<TapUIManager>("Game/Flow");
    // This test goes through the engine's pointer input, not through Button::Press as above,
    // because what matters is what happens between press and release.
    auto& in = engine->input();
    const eng::Vector2 at{540, 900};
    in.MouseButton(0, true, at);
    driver->Step();
    // Ten moves of 20 pixels, one per frame, take the pointer from 540 to 740 with the button
    // still held.
    for (int i = 1; i <= 10; ++i) {
        in.MouseMove({at.x + 20.0f * static_cast<float>(i), at.y});
        driver->Step();
    }
    EXPECT_TRUE(in.GetMouseButton(0)) << "the finger is still down";
    EXPECT_FALSE(tap.isShow);
    EXPECT_FALSE(Get<Groundwork::SceneState>("Game/TapHint").IsVisible());
    EXPECT_EQ(flow->statusGame, GameManager::StatusGame::Game);
    // The release comes 200 pixels from the press, where the last move ended.
    in.MouseButton(0, false, {at.x + 200.0f, at.y});
    driver->Step();
    EXPECT_FALSE(tap.isShow) << "the release that follows changes nothing";
}

TEST_F(Screens, TheSwipingHandSlidesBackAndForthAndRestsWhenStopped) {
    Open("screens_banner_win");
    auto& hand = Get<UI_hintLoop>("Game/MoveHint/Hand");
    auto& rt = Get<eng::RectTransform>("Game/MoveHint/Hand");
    const eng::Vector2 rest = rt.anchoredPosition();
    // The hand needs hand.seconds for one way, so it should be near the far end now and near its
    // rest after as long again. The slack of 15 is there because a frame need not fall exactly on
    // the turn.
    Seconds(hand.seconds);
    EXPECT_NEAR(rt.anchoredPosition().x, rest.x + hand.slide.x, 15);
    Seconds(hand.seconds);
    EXPECT_NEAR(rt.anchoredPosition().x, rest.x, 15);
    // Half a way further the hand is clear of its rest, so the check after disabling it would fail
    // if it simply stopped where it was.
    Seconds(hand.seconds * 0.5f);
    hand.SetEnabled(false);
    EXPECT_NEAR(rt.anchoredPosition().x, rest.x, 1) << "back at rest";
    Seconds(0.2f);
    EXPECT_NEAR(rt.anchoredPosition().x, rest.x, 1) << "and staying there";
}

// The banner screens: the title reads the level just played, the banner and its title fall in with
// an elastic bounce, and the continue button appears once the banner has landed.
struct BannerCase {
    // The screen field is the object's name under "Game", from which the test builds the paths of
    // the banner, title and level label.
    const char* name;
    bool win;
    const char* screen;
};
class Banner : public Screens, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(Banner, ReadsTheLevelJustPlayedAndDropsIn) {
    const BannerCase& c = GetParam();
    // Level 12 separates the level just played from the next one: after a win the store holds 13,
    // but the banner must still say 12.
    SaveLevel(12);
    Open(c.win ? "screens_banner_win" : "screens_banner_lost");
    const std::string root = std::string("Game/") + c.screen;
    auto& state = Get<Groundwork::SceneState>(root.c_str());
    auto& bg = Get<eng::RectTransform>((root + "/Banner").c_str());
    auto& title = Get<eng::RectTransform>((root + "/Title").c_str());
    // The two screens are different classes, so both are cast to their common base to give the
    // conditional one type.
    eng::GameObject* button = (c.win ? static_cast<UI_stateBanner&>(Get<UI_stateWin_C>(root.c_str()))
                                     : static_cast<UI_stateBanner&>(Get<UI_stateLost_C>(root.c_str())))
                                  .GOB_Button.get();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->activeSelf()) << "hidden from the start";
    // The resting places have to be read before the result, which moves both parts up to where
    // their fall begins.
    const eng::Vector2 bgRest = bg.anchoredPosition(), titleRest = title.anchoredPosition();
    flow->GameBegin();
    c.win ? flow->Win() : flow->Lost();
    EXPECT_EQ(Get<eng::TextLabel>((root + "/Banner/Level").c_str()).text(), "Level 12");
    EXPECT_TRUE(state.IsVisible());
    // No frame has run since the result, so these are the exact starting points: 100 above rest
    // for the banner and 150 for the title.
    EXPECT_EQ(bg.anchoredPosition(), bgRest + eng::Vector2(0, 100));
    EXPECT_EQ(title.anchoredPosition(), titleRest + eng::Vector2(0, 150));
    float lowest = bg.anchoredPosition().y;
    // 102 frames are 1.7 s, the title's fall. The banner's lowest point is tracked on the way
    // because an overshoot is gone again by the time it lands.
    for (int f = 0; f < 102; ++f) {
        driver->Step();
        lowest = std::min(lowest, bg.anchoredPosition().y);
    }
    EXPECT_EQ(title.anchoredPosition(), titleRest) << "the title lands after 1.7 s";
    EXPECT_LT(lowest, bgRest.y - 1) << "an elastic fall overshoots its rest";
    EXPECT_FALSE(button->activeSelf());
    // 21 more frames make 123 in all, or 2.05 s, just past the banner's landing at 2 s.
    Seconds(0.35f);
    EXPECT_EQ(bg.anchoredPosition(), bgRest) << "the banner lands after 2 s";
    EXPECT_TRUE(button->activeSelf()) << "and then the button appears";
    // A store of its own reads the folder again, so this checks what reached the disk and not the
    // scene's copy in memory.
    Groundwork::DataMainManager store(data.string());
    store.Load();
    EXPECT_EQ(std::get<int32_t>(*store.GetDataMain(Groundwork::DataMainPeremen::nLevel)), c.win ? 13 : 12);
}

const BannerCase kBanners[] = {{"Won", true, "WinBanner"}, {"Lost", false, "LostBanner"}};
INSTANTIATE_TEST_SUITE_P(Screens, Banner, ::testing::ValuesIn(kBanners),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BannerText, NamesTheLevel) {
    EXPECT_EQ(UI_stateBanner::LevelText(12), "Level 12");
    EXPECT_EQ(UI_stateBanner::LevelText(1), "Level 1");
}

TEST(PraiseTables, HoldTheFixedTextsAndSprites) {
    EXPECT_EQ(std::vector<std::string>(UI_stateSmile::TextWin.begin(), UI_stateSmile::TextWin.end()),
              (std::vector<std::string>{"Epic!", "Fabulous!", "Beautiful!", "Amazing!", "Incredible!",
                                        "Awesome!", "Marvelous!"}));
    EXPECT_EQ(std::vector<std::string>(UI_stateSmile::TextLost.begin(), UI_stateSmile::TextLost.end()),
              (std::vector<std::string>{"Pretty Close!", "So Close!"}));
    // The win and loss tables share no sprite number, so a picture drawn from the wrong table
    // shows up in the draw test below.
    EXPECT_EQ(std::vector<int32_t>(UI_stateSmile::SpriteWin.begin(), UI_stateSmile::SpriteWin.end()),
              (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 14}));
    EXPECT_EQ(std::vector<int32_t>(UI_stateSmile::SpriteLost.begin(), UI_stateSmile::SpriteLost.end()),
              (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(UI_stateSmile::SpriteText(14), "<sprite=14>");
}

// A win shows only entries of the win tables and, over many draws, every one of them; a loss
// likewise with the loss tables, and without the stars.
TEST_F(Screens, PraiseDrawsItsTextAndSpriteFromTheTables) {
    // Turns a table into the set of strings its entries should appear as, ready to compare with
    // what was seen on the screen.
    auto all = [](const auto& table, auto show) {
        std::set<std::string> out;
        for (const auto& v : table) out.insert(show(v));
        return out;
    };
    const auto text = [](const char* s) { return std::string(s); };
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "loss");
        // Opening the second scene closes the first, so praise and flow have to be fetched again
        // in each round.
        Open(win ? "screens_praise_win" : "screens_praise_lost");
        auto& praise = Get<UI_stateSmile>("Game/Praise");
        flow->GameBegin();
        win ? flow->Win() : flow->Lost();
        EXPECT_EQ(praise.stars_4->activeSelf(), win) << "stars only on a win";
        std::set<std::string> texts, sprites;
        // Keeps the log of the 300 repeated showings below; nothing is checked in it.
        eng::LogCapture repeatedPushes;
        // With even draws, the chance of missing a given one of the eleven win sprites 300 times
        // is (10/11)^300, far below one in a billion. The fixed seed also makes the outcome the
        // same on each run.
        for (int draw = 0; draw < 300; ++draw) {
            texts.insert(praise.TextMain_2->text());
            sprites.insert(praise.SpriteMain_3->text());
            // The same screen again, as a later scene would show it.
            praise.SetEnabled(false);
            // The flow takes only one result per run, so a new draw is forced by restarting the
            // component and calling its handler directly.
            praise.SetEnabled(true);
            if (win)
                praise.Handle(Groundwork::Event<IOnGameWin>{}, 1);
            else
                praise.Handle(Groundwork::Event<IOnGameLost>{}, 1);
        }
        // Comparing whole sets checks both ways: nothing from outside the table was shown, and no
        // entry was left out.
        EXPECT_EQ(texts, win ? all(UI_stateSmile::TextWin, text) : all(UI_stateSmile::TextLost, text));
        EXPECT_EQ(sprites, win ? all(UI_stateSmile::SpriteWin, UI_stateSmile::SpriteText)
                               : all(UI_stateSmile::SpriteLost, UI_stateSmile::SpriteText));
    }
}

TEST_F(Screens, PraiseSlidesInAndItsStarsPulseForeverUntilDisabled) {
    Open("screens_praise_win");
    auto& praise = Get<UI_stateSmile>("Game/Praise");
    auto& top = Get<eng::RectTransform>("Game/Praise/Top");
    auto& button = Get<eng::RectTransform>("Game/Praise/Continue");
    EXPECT_FALSE(Get<UI_stateWin_C>("Game/WinBanner").enabled()) << "the level chose the praise design";
    // Read before the win, which moves the top part 400 up and the button 200 down.
    const eng::Vector2 topRest = top.anchoredPosition(), buttonRest = button.anchoredPosition();
    flow->GameBegin();
    flow->Win();
    EXPECT_TRUE(praise.StateSmile->IsVisible());
    EXPECT_FALSE(Get<Groundwork::SceneState>("Game/WinBanner").IsVisible());
    EXPECT_EQ(top.anchoredPosition(), topRest + eng::Vector2(0, 400));
    EXPECT_EQ(button.anchoredPosition(), buttonRest - eng::Vector2(0, 200));
    Seconds(1.0f);
    EXPECT_EQ(top.anchoredPosition(), topRest);
    // This brings the time to 1.45 s, just before the button's delay ends; the next 0.55 s brings
    // it to 2 s, when the button has arrived.
    Seconds(0.45f);
    EXPECT_EQ(button.anchoredPosition(), buttonRest - eng::Vector2(0, 200)) << "it waits 1.5 s";
    Seconds(0.55f);
    EXPECT_EQ(button.anchoredPosition(), buttonRest);

    // At 2 s star 1 is at its largest, at 3 s star 2, at 4 s star 3; then again 3 s later.
    const eng::Transform* stars[3] = {praise.star1.get(), praise.star2.get(), praise.star3.get()};
    for (const auto* s : stars) ASSERT_NE(s, nullptr);
    // Rounding to hundredths lets the scales be compared exactly although the pulse rarely lands
    // on 1.3 or 1 to the last bit.
    auto scales = [&] {
        std::vector<float> v;
        for (const auto* s : stars) v.push_back(std::round(s->localScale().x * 100) / 100);
        return v;
    };
    EXPECT_EQ(scales(), (std::vector<float>{1.3f, 1, 1}));
    Seconds(1.0f);
    EXPECT_EQ(scales(), (std::vector<float>{1, 1.3f, 1}));
    Seconds(1.0f);
    EXPECT_EQ(scales(), (std::vector<float>{1, 1, 1.3f}));
    Seconds(3.0f);
    EXPECT_EQ(scales(), (std::vector<float>{1, 1, 1.3f})) << "the pulse repeats every 3 s";
    // Thirty seconds are ten whole pulses of 3 s, so the third star must be at its largest again;
    // any drift in the loop would show here.
    Seconds(30.0f);
    EXPECT_EQ(scales(), (std::vector<float>{1, 1, 1.3f}));
    praise.SetEnabled(false);
    // The scales are taken right after disabling and compared with themselves later, so the test
    // asks that they stop, not which size they stop at.
    const auto frozen = scales();
    Seconds(0.5f);
    EXPECT_EQ(scales(), frozen) << "disabling stops the pulse";
}

// The fireworks take the particle systems of their active subtree, hide them, and bring them back
// on a win; a system under an inactive object is not theirs.
TEST_F(Screens, FireworksCollectOnlyActiveSystemsAndShowThemOnAWin) {
    const char* system = R"({"type": "ParticleSystem", "rateOverTime": 20})";
    // Builds the text of one object that has a particle system. The children argument takes the
    // result of further calls, which is how the nested objects below are made.
    auto ps = [&](const std::string& name, bool active, const std::string& children = "") {
        return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
               R"(, "components": [)" + system + R"(], "children": [)" + children + "]}";
    };
    // The tree covers each kind of place: a system on the SalutWin object itself, one nested in
    // another (A1 in A), one under an inactive object (Off1 in Off), and one below an object that
    // has none (B in Group).
    const std::string doc = R"({"objects": [
        {"name": "Systems", "components": [{"type": "SceneStateManager", "InitialStates": ["Game"]},
                                           {"type": "TouchManager"}, {"type": "DataMainManager"}]},
        {"name": "Game", "context": true, "components": [{"type": "SceneState", "updateParentState": true}],
         "children": [
           {"name": "Flow", "components": [{"type": "GameManager"}, {"type": "MoveUIManager"}]},
           {"name": "Salut", "components": [{"type": "SalutWin"}, )" +
                            std::string(system) + R"(],
            "children": [)" +
                            ps("A", true, ps("A1", true)) + ", " + ps("Off", false, ps("Off1", true)) +
                            R"(, {"name": "Group", "children": [)" + ps("B", true) + R"(]}]}]}]})";
    OpenDocument(nlohmann::json::parse(doc));
    flow = engine->world().FindObjectOfType<GameManager>();
    ASSERT_NE(flow, nullptr);
    auto& salut = Get<SalutWin>("Game/Salut");
    std::set<std::string> names;
    for (const auto& p : salut.particleSystemS) names.insert(p->gameObject().name());
    // Off1 is marked active itself but sits under the inactive Off, so it is left out; B is found
    // although Group has no system.
    EXPECT_EQ(names, (std::set<std::string>{"Salut", "A", "A1", "B"}));
    // This system shares its object with SalutWin. Deactivating that object would switch off
    // SalutWin too, so here the component is disabled instead, and it is checked apart from the
    // others.
    auto& own = Get<eng::ParticleSystem>("Game/Salut");
    for (const auto& p : salut.particleSystemS)
        if (p.get() != &own) {
            EXPECT_FALSE(p->gameObject().activeSelf()) << p->gameObject().name();
        }
    EXPECT_FALSE(own.enabled()) << "the system on its own object is held by its component";
    EXPECT_TRUE(salut.isActiveAndEnabled()) << "so the fireworks still hear the win";
    flow->GameBegin();
    flow->Win();
    driver->Step();
    for (const auto& p : salut.particleSystemS) {
        // Checked through the hierarchy, since A1 can show only if A was brought back as well.
        EXPECT_TRUE(p->gameObject().activeInHierarchy()) << p->gameObject().name();
        EXPECT_TRUE(p->isPlaying()) << p->gameObject().name();
    }
    EXPECT_TRUE(own.enabled());
    EXPECT_TRUE(own.isPlaying());
    const auto& off = engine->world().Find("Game/Salut")->transform();
    ASSERT_EQ(off.childCount(), 3);
    // Child 1 is Off, between A and Group in the document's order.
    EXPECT_FALSE(off.GetChild(1)->gameObject().activeSelf()) << "not theirs, not shown";
}

TEST_F(Screens, TheShippedFireworksWaitForTheWin) {
    Open("screens_banner_win");
    auto& salut = Get<SalutWin>("Game/Fireworks");
    // An exact count guards the loops below, which would pass without checking anything if the
    // list were empty.
    ASSERT_EQ(salut.particleSystemS.size(), 10u) << "five bursts, each with its glitter";
    for (const auto& p : salut.particleSystemS) EXPECT_FALSE(p->gameObject().activeInHierarchy());
    flow->GameBegin();
    // A loss also ends the run, so this shows that the fireworks answer to the win and not to the
    // end of the game as such.
    flow->Lost();
    for (const auto& p : salut.particleSystemS)
        EXPECT_FALSE(p->gameObject().activeInHierarchy()) << "not on a loss";
}

} // namespace
