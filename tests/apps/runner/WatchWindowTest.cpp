// `runner --watch` in a real window on a private X server: a broken edit of a file the running scene
// uses puts the reason over the game, in red on a dark band across the top, and a good edit takes it
// away. The screenshot with the message stays in the build folder (watch/) to be looked at.
#include "tests/apps/WindowTestSupport.h"

#include <fstream>

namespace {

using namespace windowtest;

// The message's text and band (loose for blending and antialiasing).
bool MessageRed(Picture::Rgb c) { return c.r > 0.8f && c.g < 0.45f && c.b < 0.4f; }
bool BandDark(Picture::Rgb c) { return c.r < 0.2f && c.g < 0.1f && c.b < 0.1f; }

class WatchWindow : public WindowApp {
protected:
    void SetUp() override {
        WindowApp::SetUp();
        if (IsSkipped()) return;
        fs::copy(ASSETS, dir_ / "assets", fs::copy_options::recursive);
    }
    void Save(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / "assets" / rel) << text;
    }
    // The share of the top band (300 of the canvas's 1080 units across) whose pixels pass a test.
    static float TopShare(const Picture& p, bool (*test)(Picture::Rgb)) {
        const int bottom = p.w * 290 / 1080;
        return static_cast<float>(p.Count(0, 0, p.w, bottom, test)) / static_cast<float>(p.w * bottom);
    }
    // Copies the last screenshot the runner wrote to `name` in the build folder.
    void KeepLastShot(const std::string& name) const {
        std::string last;
        for (const auto& l : Lines())
            if (l.find("screenshot: wrote ") != std::string::npos) last = l.substr(l.find("wrote ") + 6);
        ASSERT_FALSE(last.empty());
        fs::create_directories(SCREENSHOT_DIR);
        fs::copy_file(last, fs::path(SCREENSHOT_DIR) / name, fs::copy_options::overwrite_existing);
    }
};

TEST_F(WatchWindow, ABrokenEditShowsItsReasonOverTheGameUntilAGoodEdit) {
    const std::string good = [&] {
        std::ifstream in(dir_ / "assets/materials/demo/red.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    Start(RUNNER, "runner", {"--watch", "--assets", (dir_ / "assets").string(), "--scene", "render_demo"});
    const Picture before = Screenshot();
    ASSERT_GT(before.w, 0);
    EXPECT_LT(TopShare(before, BandDark), 0.05f) << "no message before an edit";

    size_t from = Lines().size();
    Save("materials/demo/red.json", R"({"shader": "Lit", "color": "crimson"})");
    const std::string refused = WaitFor("runner: cannot reload scenes/render_demo.json", from);
    ASSERT_FALSE(refused.empty()) << Log();
    EXPECT_NE(refused.find("materials/demo/red.json"), std::string::npos) << refused;
    // The game's own top bar has red in it too: the message adds to what was there.
    const float redBefore = TopShare(before, MessageRed);
    const Picture shown = ScreenshotWhen([&](const Picture& p) { return TopShare(p, BandDark) > 0.5f; });
    KeepLastShot("watch_message.png");
    EXPECT_GT(TopShare(shown, BandDark), 0.5f) << "a dark band across the top";
    EXPECT_GT(TopShare(shown, MessageRed), redBefore + 0.01f) << "red text on it";

    from = Lines().size();
    Save("materials/demo/red.json", good);
    EXPECT_FALSE(WaitFor("runner: reloaded scenes/render_demo.json (changed: materials/demo/red.json)", from).empty())
        << Log();
    const Picture cleared = ScreenshotWhen([](const Picture& p) { return TopShare(p, BandDark) < 0.05f; });
    EXPECT_LT(TopShare(cleared, BandDark), 0.05f) << "the message goes with a good reload";
}

} // namespace
