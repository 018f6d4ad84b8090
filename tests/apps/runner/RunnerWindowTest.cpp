// The runner in a real window on a private X server (Xvfb), driven the way a player drives it: real
// pointer and key events sent to the server with xdotool, read back by SDL. The runner's
// --log-touches lines and its F12 screenshots show what the game made of them.
#include "RunnerWindowSupport.h"

namespace {

using namespace runnerwindow;

// Pixel tests for the demo's colours.
bool Orange(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.4f && c.g < 0.7f && c.b < 0.25f; }
bool Blue(Picture::Rgb c) { return c.b > 0.75f && c.r < 0.35f && c.g > 0.45f && c.g < 0.75f; }
bool Green(Picture::Rgb c) { return c.g > 0.7f && c.r < 0.45f && c.b < 0.5f; }
bool White(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }

TEST_F(RunnerWindow, TouchesReachTheFirstLevelOnceTheLoadingCoverIsGone) {
    Start({"--log-touches", "--log-scenes"});
    EXPECT_FALSE(WaitFor("scene: 'level_01' is running", 0).empty()) << Log();
    EXPECT_TRUE(TapUntilPastTheUi()) << "every touch still lands on the UI (the loading screen's cover)\n"
                                          << Log();
}

TEST_F(RunnerWindow, ClicksAndDragsReachTheDemosButtonAndSlider) {
    Start({"--scene", "render_demo", "--log-touches"});
    ASSERT_TRUE(TapUntilPastTheUi()) << "every touch lands on the UI\n" << Log();

    const Picture before = Screenshot();
    ASSERT_EQ(before.w, 540);
    ASSERT_EQ(before.h, 960);
    EXPECT_GT(before.Count(140, 800, 400, 860, Orange), 5000) << "the orange button";
    EXPECT_GT(before.Count(90, 190, 110, 210, Green), 300) << "the slider's fill starts at 65%";
    EXPECT_EQ(before.Count(440, 190, 460, 210, Green), 0) << "and ends before the right end";

    EXPECT_NE(Drag(270, 270, 830).find("isUI=true"), std::string::npos)
        << "a click on the button is on the UI";
    EXPECT_NE(Drag(300, 465, 200).find("isUI=true"), std::string::npos)
        << "a drag on the slider is on the UI";
    const std::string empty = Drag(100, 400, 450);
    EXPECT_NE(empty.find("isUI=false"), std::string::npos)
        << "a drag over the scene is not on the UI: " << empty;

    const Picture after = Screenshot();
    ASSERT_EQ(after.w, 540);
    EXPECT_LT(after.Count(140, 800, 400, 860, Orange), 100) << "the button took the click and changed colour";
    EXPECT_GT(after.Count(140, 800, 400, 860, Blue), 5000);
    EXPECT_GT(after.Count(180, 815, 360, 845, White), 300) << "its label counts the click";
    EXPECT_GT(after.Count(440, 190, 460, 210, Green), 300)
        << "the slider's fill followed the drag to the right";
}

// The game's test level in a real window: a tap starts the run, and a second later the blob, a
// glossy green jelly, runs in the middle of the screen with its trail behind it.
bool Jelly(Picture::Rgb c) { return c.g > 0.55f && c.r < 0.35f && c.b > 0.25f && c.b < 0.75f && c.g > c.b + 0.15f; }

TEST_F(RunnerWindow, TheTestLevelShowsTheBlobMidRun) {
    Start({"--scene", "test_level", "--log-touches"});
    // Tap until the game hears one: on a loaded machine the first may come before its first frames.
    bool heard = false;
    for (int i = 0; i < 10 && !heard; ++i) {
        const size_t from = Lines().size();
        MoveTo(270, 600);
        ASSERT_TRUE(Xdo("click 1"));
        heard = !WaitFor("touch: begin", from, 3s).empty();
    }
    ASSERT_TRUE(heard) << Log();
    std::this_thread::sleep_for(1500ms);
    const Picture shot = Screenshot();
    ASSERT_EQ(shot.w, 540);
    const int blob = shot.Count(200, 360, 340, 600, Jelly);
    EXPECT_GT(blob, 1200) << "the blob in the middle";
    EXPECT_LT(blob, 20000) << "and not the whole screen";
    EXPECT_LT(shot.Count(0, 0, 120, 960, Jelly) + shot.Count(420, 0, 540, 960, Jelly), 200) << "only there";
}

// Escape, and the back key (a phone's back button), end the game at once with exit code 0.
TEST_F(RunnerWindow, EscapeAndTheBackKeyQuit) {
    for (const char* key : {"Escape", "XF86Back"}) {
        SCOPED_TRACE(key);
        Start();
        ASSERT_EQ(runner_->WaitExit(200ms), -1) << "the runner runs until asked to stop\n" << Log();
        MoveTo(270, 480);
        ASSERT_TRUE(Xdo(std::string("key ") + key));
        EXPECT_EQ(runner_->WaitExit(10s), 0) << Log();
        runner_.reset();
    }
}

TEST_F(RunnerWindow, TheFirstFrameShowsTheTitleAndTheProgressBar) {
    const fs::path shot = dir_ / "first.png";
    Start({"--screenshot", shot.string(), "--screenshot-frame", "1"}, false);
    ASSERT_EQ(runner_->WaitExit(30s), 0) << Log();
    Picture p;
    ASSERT_TRUE(p.Load(shot)) << Log();
    ASSERT_EQ(p.w, 540);
    ASSERT_EQ(p.h, 960);
    // The cover is opaque at once: the title's white letters across the middle of the screen.
    EXPECT_GT(p.Count(100, 330, 440, 420, White), 3000) << "the title";
    // The empty progress bar's track under it, lighter than the cover.
    const auto track = p.At(270, 555), cover = p.At(270, 800);
    EXPECT_GT(track.b, cover.b + 0.1f) << "the progress bar";
    EXPECT_LT(cover.r + cover.g + cover.b, 0.5f) << "on the dark cover";
}

} // namespace
