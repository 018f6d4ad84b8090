// The boot scene picks the level scene from the saved level number; levels cycle.
#include "framework/data/DataMainManager.h"
#include "framework/loading/SceneManager.h"
#include "game/flow/SceneBegin_C.h"
#include "platform/app/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Runner::SceneBegin_C;

struct LevelCase {
    // Here n is how many level scenes there are, and index is counted from 1 because build index 0
    // is the boot scene.
    int32_t n, level, index;
};

TEST(SceneBegin, LevelNumberToBuildIndex) {
    // The result wraps within 1 to n in both directions: of 5 scenes, level 6 gives 1, level 0
    // gives 5 and -1 gives 4. The last row pairs the two ends of the 32-bit range, where careless
    // arithmetic would overflow.
    const LevelCase cases[] = {
        {5, 1, 1}, {5, 2, 2}, {5, 5, 5}, {5, 6, 1}, {5, 10, 5}, {5, 11, 1}, {5, 0, 5}, {5, -1, 4},
        {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {1, 97, 1},
        {5, 2147483647, 2}, {3, -2147483647 - 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneBegin_C::LevelSceneIndex(c.level, c.n), c.index) << "n=" << c.n << " level=" << c.level;
}

class BootTest : public ::testing::Test {
protected:
    BootTest() {
        auto& r = eng::ComponentRegistry::Global();
        Groundwork::RegisterLoadingComponents(r);
        Groundwork::RegisterDataComponents(r);
        Runner::RegisterFlowComponents(r);
        root = std::filesystem::temp_directory_path() / ("gw-boot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        // A tiny asset tree with the boot scene first and two level scenes after it, so the levels
        // cycle over two.
        Write("build.json", R"({"scenes": ["boot", "one", "two"]})");
        Write("project.json", R"({"objects": [{"name": "Loader", "components": [{"type": "SceneManager"}]}]})");
        Write("scenes/boot.json", R"({"objects": [{"name": "Boot", "components": [
            {"type": "DataMainManager"}, {"type": "SceneBegin_C"}]}]})");
        Write("scenes/one.json", R"({"objects": [{"name": "One"}]})");
        Write("scenes/two.json", R"({"objects": [{"name": "Two"}]})");
    }
    ~BootTest() override { std::filesystem::remove_all(root); }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    std::string BootWithLevel(std::optional<int32_t> level) {
        // Each boot starts from an empty data folder, so a level saved by an earlier call cannot
        // leak in; without a level there is no save at all.
        std::filesystem::remove_all(root / "data");
        std::filesystem::create_directories(root / "data");
        if (level) {
            Groundwork::DataMainManager store((root / "data").string());
            store.Load();
            store.SetDataMain(Groundwork::DataMainPeremen::nLevel, *level, true);
        }
        eng::EngineOptions o;
        o.assetsDir = root;
        o.dataDir = root / "data";
        eng::Engine engine(o);
        EXPECT_TRUE(engine.LoadScene(0));
        // The boot scene needs running frames to hand over to the level scene, so the name is read
        // only after ten of them.
        eng::HeadlessDriver(engine).RunFrames(10);
        return engine.world().activeScene().name();
    }
    std::filesystem::path root;
};

TEST_F(BootTest, LoadsTheLevelSceneOfTheSavedLevel) {
    EXPECT_EQ(BootWithLevel(std::nullopt), "one") << "a fresh save starts at level 1";
    EXPECT_EQ(BootWithLevel(2), "two");
    // With two level scenes, 3 wraps round to the first and 0 steps back to the second.
    EXPECT_EQ(BootWithLevel(3), "one");
    EXPECT_EQ(BootWithLevel(0), "two");
}

} // namespace
