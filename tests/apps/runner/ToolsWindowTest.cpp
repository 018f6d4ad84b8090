// The bot in a window (SDL's offscreen driver, real frame times): it starts and steers the run, its
// recorded run replays to the same end headless and in a window.
#include "RunRunner.h"
#include "apps/runner/Record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using runnertest::Result;

// The SDL video driver is chosen through the environment handed along with the command, so the
// runner needs no display.
Result RunOffscreen(const std::string& args) { return runnertest::RunRunner(args, "SDL_VIDEODRIVER=offscreen"); }

TEST(ToolsWindow, TheBotPlaysInAWindowAndItsRunReplays) {
    // The process id keeps test processes running side by side out of each other's folder, and
    // remove_all clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("runner_tools_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path file = dir / "window.rec";
    const Result rec = RunOffscreen("--autoplay --scene test_level --frames 400 --window 270x480 --data-dir '" +
                           (dir / "data").string() + "' --record '" + file.string() + "'");
    // An assertion, not an expectation: every later step reads the recording this run should have
    // written.
    ASSERT_EQ(rec.exit, 0) << rec.output;
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto r = runnerapp::Recording::Parse(text.str(), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->end->frame, 400);
    EXPECT_EQ(r->end->status, "Game") << "the bot's tap started the run";
    EXPECT_EQ(r->screenWidth, 270) << "the window's size";
    bool pressed = false;
    // One mouse button event anywhere in the recording is enough, since the bot has to click to
    // start the game.
    for (const auto& [frame, e] : r->events) pressed = pressed || e.kind == eng::InputEvent::Kind::MouseButton;
    EXPECT_TRUE(pressed);
    // The empty string leaves out the flag, so the second round replays in a window.
    for (const char* how : {"--headless ", ""}) {
        SCOPED_TRACE(how);
        const Result play = RunOffscreen(std::string(how) + "--replay '" + file.string() + "'");
        EXPECT_EQ(play.exit, 0) << play.output;
        // The exit code alone would not show that the two ends were compared, so the printed
        // verdict is looked for too.
        EXPECT_NE(play.output.find("replay matches"), std::string::npos) << play.output;
    }
    fs::remove_all(dir);
}

} // namespace
