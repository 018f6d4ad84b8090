// The first levels in a real window: the start screen over the level's palette, then a tap and the
// blob running down its road. The screenshots stay in levels/ of this build folder.
#include "RunnerWindowSupport.h"

#include <cmath>

namespace {

using namespace runnerwindow;

struct Look {
    const char* scene;
    Picture::Rgb sky;  // the level's sky and fog colour
    Picture::Rgb road; // its asphalt, lit
};

bool Near(Picture::Rgb a, Picture::Rgb b, float tolerance) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}
constexpr Picture::Rgb Hex(unsigned v) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
            static_cast<float>(v & 255) / 255.0f};
}
bool Jelly(Picture::Rgb c) { return c.g > 0.55f && c.r < 0.35f && c.b > 0.25f && c.b < 0.75f && c.g > c.b + 0.15f; }

class LevelsWindow : public RunnerWindow {};

TEST_F(LevelsWindow, TheFirstLevelsShowTheirPaletteAndTheBlobRunningDownTheRoad) {
    const Look looks[] = {
        {"level_01", Hex(0xBFE3F7), Hex(0x5C606B)},
        {"level_02", Hex(0xFFD9EC), Hex(0x6A5C7B)},
        {"level_03", Hex(0xFCE9C4), Hex(0x6B625C)},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.scene);
        Start({"--scene", look.scene, "--log-touches"});
        const std::string name = look.scene;
        // The start screen: the sky over the far end of the street, above the HUD.
        auto sky = [&](const Picture& q) {
            return q.Count(0, 0, 540, 24, [&](Picture::Rgb c) { return Near(c, look.sky, 0.06f); });
        };
        const Picture start = ScreenshotWhen([&](const Picture& q) { return sky(q) > 4000; }, 15s);
        KeepShot(SCREENSHOT_DIR, name + "_start.png");
        EXPECT_GT(sky(start), 4000) << "the level's sky";
        // A tap starts the run; a second and a half later the blob runs in the middle of the road.
        const size_t from = Lines().size();
        MoveTo(270, 600);
        ASSERT_TRUE(Xdo("click 1"));
        ASSERT_FALSE(WaitFor("touch: begin", from).empty()) << Log();
        std::this_thread::sleep_for(1500ms);
        const Picture run = Screenshot();
        KeepShot(SCREENSHOT_DIR, name + "_run.png");
        ASSERT_EQ(run.w, 540);
        const int blob = run.Count(180, 360, 360, 760, Jelly);
        EXPECT_GT(blob, 1000) << "the blob in the middle";
        EXPECT_LT(run.Count(0, 0, 100, 960, Jelly) + run.Count(440, 0, 540, 960, Jelly), 300) << "only there";
        // The road under and ahead of the blob, in the level's own asphalt (lit: within a wide band).
        EXPECT_GT(run.Count(150, 650, 390, 900, [&](Picture::Rgb c) { return Near(c, look.road, 0.18f); }), 8000)
            << "the level's road";
        runner_.reset();
    }
}

} // namespace
