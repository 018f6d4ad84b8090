// The runner on an assets folder with a broken level: headless and bounded runs end non-zero with a
// message naming the file and the field; a window shows the error on screen.
#include "RunRunner.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using runnertest::Result;
using runnertest::RunRunner;

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A copy of the shipped assets in a folder of its own, to break.
struct BrokenAssets {
    BrokenAssets() {
        static int n = 0;
        root = fs::temp_directory_path() /
               ("runner_broken_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::copy(ASSETS, root / "assets", fs::copy_options::recursive);
    }
    ~BrokenAssets() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path assets() const { return root / "assets"; }
    std::string Options() const {
        return "--assets '" + assets().string() + "' --data-dir '" + (root / "data").string() + "'";
    }
    // The first level of the build list (the boot scene loads it on a fresh save).
    fs::path Level() const { return assets() / "scenes" / "level_01.json"; }
    fs::path root;
};

struct Breakage {
    const char* name;
    std::function<void(const BrokenAssets&)> breakIt;
    std::vector<std::string> says; // fragments of the message
    const char* scene;             // for the --scene run; null: no such run
};

const Breakage kBreakages[] = {
    {"unknown field",
     [](const BrokenAssets& a) {
         json level = ReadJson(a.Level());
         level["objects"][1]["components"][0]["intensityy"] = 2;
         WriteText(a.Level(), level.dump());
     },
     {"scenes/level_01.json", "object 'Sun'", "field 'Light.intensityy'"},
     "level_01"},
    {"unknown component",
     [](const BrokenAssets& a) {
         json level = ReadJson(a.Level());
         level["objects"][1]["components"].push_back({{"type", "Lamp"}});
         WriteText(a.Level(), level.dump());
     },
     {"scenes/level_01.json", "object 'Sun'", "Lamp"},
     "level_01"},
    {"not JSON",
     [](const BrokenAssets& a) { WriteText(a.Level(), "{ \"objects\": ["); },
     {"scenes/level_01.json", "not valid JSON"},
     "level_01"},
    {"level file missing",
     [](const BrokenAssets& a) {
         WriteText(a.assets() / "build.json", R"({ "scenes": ["boot", "nothere", "demo"] })");
     },
     {"scenes/nothere.json", "no such file"},
     "nothere"},
    {"game level without a left track edge",
     [](const BrokenAssets& a) {
         WriteText(a.assets() / "build.json", R"({ "scenes": ["boot", "test_level", "demo"] })");
         const fs::path file = a.assets() / "scenes" / "test_level.json";
         json level = ReadJson(file);
         for (auto& o : level["objects"])
             if (o.value("name", "") == "Track")
                 for (auto& marker : o["children"])
                     if (marker.value("tag", "") == "PosX_left") marker["tag"] = "Untagged";
         WriteText(file, level.dump());
     },
     {"scenes/test_level.json", "cannot be played", "\"PosX_left\""},
     "test_level"},
    {"no level after the boot scene",
     [](const BrokenAssets& a) { WriteText(a.assets() / "build.json", R"({ "scenes": ["boot"] })"); },
     {"the build list has no level scene"},
     nullptr},
};

void ExpectSays(const Result& r, const Breakage& b, const std::string& run) {
    EXPECT_NE(r.exit, 0) << b.name << ", " << run << ":\n" << r.output;
    for (const std::string& s : b.says)
        EXPECT_NE(r.output.find(s), std::string::npos) << b.name << ", " << run << ": lacks '" << s << "':\n"
                                                       << r.output;
}

TEST(BrokenLevel, HeadlessAndBoundedRunsEndNonZeroNamingTheFileAndField) {
    for (const Breakage& b : kBreakages) {
        BrokenAssets a;
        b.breakIt(a);
        // Through the boot scene, behind the loading screen.
        const Result boot = RunRunner("--headless --frames 400 " + a.Options());
        ExpectSays(boot, b, "boot");
        EXPECT_EQ(boot.output.find("400 frames"), std::string::npos)
            << b.name << ": the run stops at the failure";
        if (b.scene)
            ExpectSays(
                RunRunner("--headless --frames 400 --scene " + std::string(b.scene) + " " + a.Options()), b,
                "--scene");
    }
    // A window run of a given length ends non-zero too (its frames take real time: straight from --scene).
    BrokenAssets a;
    kBreakages[0].breakIt(a);
    ExpectSays(RunRunner("--frames 5 --scene level_01 " + a.Options(), "SDL_VIDEODRIVER=offscreen"),
               kBreakages[0], "window --frames");
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(data);
        return true;
    }
    // Pixels of rows [y0, y1) whose colour passes `test`.
    int Count(int y0, int y1, const std::function<bool(int, int, int)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p =
                    &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                n += test(p[0], p[1], p[2]);
            }
        return n;
    }
};

TEST(BrokenLevel, AWindowShowsTheErrorOnScreen) {
    // Through the boot scene (after the loading screen's fades) and straight from --scene.
    for (const char* how : {"--screenshot-frame 200", "--screenshot-frame 5 --scene level_01"}) {
        BrokenAssets a;
        kBreakages[0].breakIt(a);
        const fs::path shot = a.root / "shot.png";
        const Result r = RunRunner("--screenshot '" + shot.string() + "' " + how + " " + a.Options(),
                                   "SDL_VIDEODRIVER=offscreen");
        ExpectSays(r, kBreakages[0], how);
        Picture p;
        ASSERT_TRUE(p.Load(shot)) << how << ": no screenshot\n" << r.output;
        const int all = p.w * p.h;
        const int background =
            p.Count(0, p.h, [](int r, int g, int b) { return r > 40 && r < 80 && g < 40 && b < 45; });
        EXPECT_GT(background, all * 6 / 10) << how << ": the error screen's background fills the window";
        // The message in white lines under the title, in the upper part of the window.
        const int text =
            p.Count(p.h / 5, p.h / 2, [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; });
        EXPECT_GT(text, 800) << how << ": the message is drawn";
    }
}

} // namespace
