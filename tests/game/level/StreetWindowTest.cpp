// The street scene in a real window under Xvfb, before and after things are broken: the screenshot
// shows the lit street, the highlight rings and, after the breaks, the debris.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    void At(int x, int y, int& r, int& g, int& b) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        r = px[i];
        g = px[i + 1];
        b = px[i + 2];
    }
    // Pixels in the upper half (the street ahead) matching a colour test.
    template <class F>
    int Count(F&& f) const {
        int n = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) {
                int r, g, b;
                At(x, y, r, g, b);
                n += f(r, g, b) ? 1 : 0;
            }
        return n;
    }
};

bool Shoot(const std::string& args, Picture& p) {
    const auto file = std::filesystem::temp_directory_path() / ("street_shot_" + std::to_string(::getpid()) + ".png");
    const std::string cmd = std::string("xvfb-run -a -s '-screen 0 1280x1024x24' '") + STREET_SHOT + "' " + args +
                            " --screenshot '" + file.string() + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    int n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &p.w, &p.h, &n, 4);
    if (!data) return false;
    p.px.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
    stbi_image_free(data);
    std::filesystem::remove(file);
    return true;
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(StreetWindow, TheStreetShowsItsThingsAndTheirRings) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    Picture p;
    ASSERT_TRUE(Shoot("--screenshot-frame 30", p));
    ASSERT_EQ(p.w, 540);
    std::set<int> colours;
    for (int y = 0; y < p.h / 2; y += 2)
        for (int x = 0; x < p.w; x += 2) {
            int r, g, b;
            p.At(x, y, r, g, b);
            colours.insert(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        }
    EXPECT_GT(colours.size(), 80u) << "a busy street, not a blank one";
    // The lime rings under the edible tomatoes and cans.
    EXPECT_GT(p.Count([](int r, int g, int b) { return g > 150 && r > 60 && r < 170 && b < 90; }), 300);
    // The blue bins and the red hydrants.
    EXPECT_GT(p.Count([](int r, int g, int b) { return b > 150 && r < 80 && g < 140; }), 300);
    EXPECT_GT(p.Count([](int r, int g, int b) { return r > 170 && g < 70 && b < 70; }), 100);
}

TEST(StreetWindow, BreakingLeavesDebrisAndScattersTheLooseOnes) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    Picture before, after;
    ASSERT_TRUE(Shoot("--move --screenshot-frame 45", before));
    ASSERT_TRUE(Shoot("--break --screenshot-frame 45", after));
    ASSERT_EQ(before.w, after.w);
    int changed = 0;
    for (int y = 0; y < before.h / 2; ++y)
        for (int x = 0; x < before.w; ++x) {
            int r0, g0, b0, r1, g1, b1;
            before.At(x, y, r0, g0, b0);
            after.At(x, y, r1, g1, b1);
            changed += std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1) > 60 ? 1 : 0;
        }
    // Same view, same frame: what differs is the wreck, the fallen lamp, the house's pieces and
    // what was flung or squashed.
    EXPECT_GT(changed, 8000);
}

} // namespace
