// The demo scene in a real window under Xvfb (Mesa's GLX): a screenshot after some frames must show
// the scene and the UI where the layout puts them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // From the top-left, as the picture is stored.
    void At(int x, int y, float& r, float& g, float& b) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        r = px[i] / 255.0f;
        g = px[i + 1] / 255.0f;
        b = px[i + 2] / 255.0f;
    }
};

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(WindowShot, TheDemoSceneShowsTheSceneAndItsUi) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const auto file = std::filesystem::temp_directory_path() / ("demo_shot_" + std::to_string(::getpid()) + ".png");
    const std::string cmd = std::string("xvfb-run -a -s '-screen 0 1280x1024x24' '") + DEMO_SHOT + "' --screenshot '" +
                            file.string() + "' --screenshot-frame 90 > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &p.w, &p.h, &n, 4);
    ASSERT_NE(data, nullptr) << "no screenshot was written";
    p.px.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
    stbi_image_free(data);
    std::filesystem::remove(file);
    ASSERT_EQ(p.w, 540) << "the portrait window's size";
    ASSERT_EQ(p.h, 960);

    std::set<int> colours;
    for (int y = 0; y < p.h; y += 3)
        for (int x = 0; x < p.w; x += 3) {
            float r, g, b;
            p.At(x, y, r, g, b);
            colours.insert((static_cast<int>(r * 15) << 8) | (static_cast<int>(g * 15) << 4) | static_cast<int>(b * 15));
        }
    EXPECT_GT(colours.size(), 60u) << "not blank: lit shapes, fog, effects and UI";

    float r, g, b;
    // The title panel: dark blue-grey along the top, under the reference layout at half scale.
    p.At(40, 40, r, g, b);
    EXPECT_LT(r, 0.4f);
    EXPECT_LT(g, 0.45f);
    EXPECT_GT(b, r);
    // Its label: white glyphs in the middle of the panel.
    int white = 0;
    for (int y = 50; y < 130; ++y)
        for (int x = 100; x < 300; ++x) {
            p.At(x, y, r, g, b);
            white += r > 0.9f && g > 0.9f && b > 0.9f;
        }
    EXPECT_GT(white, 300) << "the title text";
    // The slider's green fill on the left, its dark track on the right.
    p.At(100, 200, r, g, b);
    EXPECT_GT(g, 0.7f);
    EXPECT_LT(r, 0.45f);
    p.At(450, 200, r, g, b);
    EXPECT_LT(g, 0.35f);
    // The orange button near the bottom.
    p.At(150, 830, r, g, b);
    EXPECT_GT(r, 0.9f);
    EXPECT_GT(g, 0.4f);
    EXPECT_LT(g, 0.7f);
    EXPECT_LT(b, 0.25f);
    // The red box, lit, on the left of the scene.
    int red = 0;
    for (int y = 480; y < 620; ++y)
        for (int x = 0; x < 140; ++x) {
            p.At(x, y, r, g, b);
            red += r > 0.6f && g < 0.35f && b < 0.35f;
        }
    EXPECT_GT(red, 500) << "the red box";
}

} // namespace
