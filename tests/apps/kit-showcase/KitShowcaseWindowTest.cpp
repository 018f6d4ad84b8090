// The kit showcase in a real window: the menu opens the mesh-breaking scene, a click punches a hole
// in the wall, and with the toggle set a click breaks the statue over frames; a click on the cube
// field shoots the held cube, and a click among the passers blows them up. Window points are
// pixels from the top-left of the 540 x 960 window.
#include "tests/apps/WindowTestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Reads the numbers of `format` from the text after `marker`; GCC 12 warns falsely inside
// std::regex at the sanitizer build's -O1, so the log lines are read with sscanf.
template <class... Ints>
bool NumbersAfter(const std::string& line, const std::string& marker, const char* format, Ints*... out) {
    const size_t at = line.find(marker);
    if (at == std::string::npos) return false;
    return std::sscanf(line.c_str() + at + marker.size(), format, out...) == static_cast<int>(sizeof...(Ints));
}

using namespace windowtest;

// The scene's colours: the sky behind the wall, the wall's bricks, the statue's stone.
bool Sky(Picture::Rgb c) { return c.b > 0.8f && c.r > 0.5f && c.r < 0.72f && c.g > 0.68f && c.g < 0.85f; }
bool Brick(Picture::Rgb c) { return c.r > 0.6f && c.g > 0.25f && c.g < 0.6f && c.b < 0.4f; }
bool Stone(Picture::Rgb c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.75f; }
bool MenuOrange(Picture::Rgb c) { return c.r > 0.85f && c.g > 0.38f && c.g < 0.55f && c.b < 0.32f; }

// Pixels in the box that differ clearly between two pictures of the same size.
int Changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto p = a.At(x, y), q = b.At(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.3f;
        }
    return n;
}

class KitShowcaseWindow : public WindowApp {};

TEST_F(KitShowcaseWindow, TheMenuOpensMeshBreakingWhereClicksBreakTheWallAtOnceAndTheStatueOverFrames) {
    Start(KIT_SHOWCASE, "kit-showcase");
    const Picture menu = Screenshot();
    ASSERT_EQ(menu.w, 540);
    ASSERT_EQ(menu.h, 960);
    EXPECT_GT(menu.Count(100, 230, 440, 290, MenuOrange), 10000) << "the MESH BREAKING button";

    size_t from = Click(270, 260);
    ASSERT_FALSE(WaitFor("loading scene 'kit/meshbreak'", from).empty()) << Log();
    std::this_thread::sleep_for(1s); // the load takes a few frames
    const Picture whole = Screenshot();
    EXPECT_GT(whole.Count(60, 250, 300, 550, Brick), 40000) << "the wall";
    EXPECT_EQ(whole.Count(110, 360, 190, 440, Sky), 0) << "nothing behind it shows";
    EXPECT_GT(whole.Count(400, 380, 490, 540, Stone), 5000) << "the statue";

    // At once: a hole where the wall was clicked, and the pieces on the floor below.
    from = Click(150, 400);
    const std::string wall = WaitFor("meshbreak: Wall broken at", from);
    ASSERT_FALSE(wall.empty()) << Log();
    int pieces = 0, frames = 0;
    ASSERT_TRUE(NumbersAfter(wall, "at once: ", "%d pieces", &pieces)) << wall;
    EXPECT_GT(pieces, 5);
    // The pieces fall for about a second of game time; a slow machine takes longer to show it.
    const Picture holed = ScreenshotWhen([&](const Picture& p) {
        return Changed(whole, p, 20, 460, 330, 600) > 2000 && p.Count(110, 360, 190, 440, Sky) > 1000;
    });
    EXPECT_GT(holed.Count(110, 360, 190, 440, Sky), 1000) << "the sky shows through the hole";
    EXPECT_LT(holed.Count(60, 250, 300, 550, Brick), whole.Count(60, 250, 300, 550, Brick));
    EXPECT_GT(Changed(whole, holed, 20, 460, 330, 600), 2000) << "pieces lie at the foot of the wall";

    // Spread over frames: the statue's pieces are built over several frames, then shown together.
    from = Click(185, 890);
    ASSERT_FALSE(WaitFor("breaks spread over frames", from).empty()) << Log();
    from = Click(445, 450);
    ASSERT_FALSE(WaitFor("Statue breaking at", from).empty()) << Log();
    const std::string shown = WaitFor("meshbreak: Statue: ", from);
    ASSERT_FALSE(shown.empty()) << Log();
    ASSERT_TRUE(NumbersAfter(shown, "Statue: ", "%d pieces built over %d frames, shown", &pieces, &frames))
        << shown;
    EXPECT_GT(pieces, 5);
    EXPECT_GE(frames, 2) << "more than one frame's budget";
    const Picture statue = ScreenshotWhen([&](const Picture& p) {
        return p.Count(400, 380, 490, 540, Stone) < whole.Count(400, 380, 490, 540, Stone) / 2 &&
               Changed(holed, p, 300, 560, 540, 720) > 1000;
    });
    EXPECT_LT(statue.Count(400, 380, 490, 540, Stone), whole.Count(400, 380, 490, 540, Stone) / 2)
        << "the statue's middle is gone";
    EXPECT_GT(Changed(holed, statue, 300, 560, 540, 720), 1000) << "its pieces lie around the pedestal";

    ASSERT_TRUE(Xdo("key Escape"));
    EXPECT_EQ(app_->WaitExit(10s), 0) << Log();
}

// The cube colours of levels 1 and 2 (yellow, red) and the stain of a passer blast.
bool CubeYellow(Picture::Rgb c) { return c.r > 0.8f && c.g > 0.65f && c.b < 0.4f; }
bool CubeRed(Picture::Rgb c) { return c.r > 0.75f && c.g < 0.45f && c.b < 0.45f; }
bool Stain(Picture::Rgb c) { return c.r > 0.45f && c.g < 0.2f && c.b < 0.2f; }

TEST_F(KitShowcaseWindow, MergingCubesShootsTheHeldCubeWhereTheFieldIsClicked) {
    Start(KIT_SHOWCASE, "kit-showcase", {"--scene", "kit/cubes"});
    const std::string count = WaitFor("cubes: 5 figures left", 0);
    ASSERT_FALSE(count.empty()) << Log();
    std::this_thread::sleep_for(1s);
    const Picture before = Screenshot();
    // The seeds and the figures: yellow and red cubes and pillars on the field.
    EXPECT_GT(before.Count(0, 150, 540, 500, CubeYellow), 1000);
    EXPECT_GT(before.Count(0, 150, 540, 500, CubeRed), 1000);
    const size_t from = Click(270, 420);
    const std::string shot = WaitFor("cubes: shot 1: a level ", from);
    ASSERT_FALSE(shot.empty()) << Log();
    // The launcher is empty until the next cube grows in its place; the shot cube is on the field.
    const Picture after = ScreenshotWhen([&](const Picture& p) { return Changed(before, p, 0, 200, 540, 780) > 800; });
    EXPECT_GT(Changed(before, after, 0, 200, 540, 780), 800) << "something moved on the field";
    ASSERT_TRUE(Xdo("key Escape"));
    EXPECT_EQ(app_->WaitExit(10s), 0) << Log();
}

TEST_F(KitShowcaseWindow, PassersFillTheStreetAndABlastAmongThemLeavesAStain) {
    Start(KIT_SHOWCASE, "kit-showcase", {"--scene", "kit/passers"});
    ASSERT_FALSE(WaitFor("passers: ", 0).empty()) << Log();
    // Runners cross ahead of the rig; click the crowd until a blast hits someone.
    std::string hit;
    for (int attempt = 0; attempt < 12 && hit.empty(); ++attempt) {
        std::this_thread::sleep_for(700ms);
        const size_t from = Click(270, 170 + 15 * (attempt % 4));
        const std::string line = WaitFor("passers: blast ", from);
        ASSERT_FALSE(line.empty()) << Log();
        if (line.find(": 0 passers hit") == std::string::npos) hit = line;
    }
    ASSERT_FALSE(hit.empty()) << Log();
    const Picture p = ScreenshotWhen([&](const Picture& q) { return q.Count(0, 100, 540, 500, Stain) > 400; }, 5s);
    EXPECT_GT(p.Count(0, 100, 540, 500, Stain), 400) << "the stain at the blast";
    ASSERT_TRUE(Xdo("key Escape"));
    EXPECT_EQ(app_->WaitExit(10s), 0) << Log();
}

} // namespace
