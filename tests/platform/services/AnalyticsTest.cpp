// The analytics facade: events appended as JSON lines and logged; failures never reach the game.
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace eng;

// Gives each test an empty folder of its own and points the facade at it. The facade's folder is
// static state that outlives a test, which is why TearDown has to reset it.
struct AnalyticsTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        // The counter separates the tests of one process, and the process id in the name separates
        // processes running at the same time.
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("gw-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(dir);
        Analytics::SetFolder(dir);
    }
    void TearDown() override {
        // Reset before the folder is deleted, so that no later event is aimed at a path that is
        // gone.
        Analytics::SetFolder({});
        // With an error code, a failed clean-up is ignored instead of throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Reads the file anew on each call; if it does not exist the result is empty.
    std::vector<std::string> Lines() {
        std::ifstream in(dir / Analytics::kFileName);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

TEST_F(AnalyticsTest, EventsAreAppendedAsOneJsonObjectPerLine) {
    // The temporary stream closes at the end of this statement, so the earlier line is on disk
    // before the first event is appended.
    std::ofstream(dir / Analytics::kFileName) << R"({"event":"earlier"})" << '\n';
    LogCapture log;
    Analytics::GameStarted("7");
    Analytics::GameFinished(true, 10, "7");
    Analytics::GameFinished(false, 10, "8", {{"mode", "daily"}});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], R"({"event":"earlier"})"); // appended, never truncated

    struct {
        const char* event;
        const char* level;
        int won; // -1: no such field
    } expected[] = {{"gameStarted", "7", -1}, {"gameFinished", "7", 1}, {"gameFinished", "8", 0}};
    // The three events sit after the line written beforehand, hence the i + 1.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const auto j = nlohmann::json::parse(lines[i + 1]);
        EXPECT_EQ(j.at("event"), expected[i].event);
        EXPECT_EQ(j.at("level"), expected[i].level);
        EXPECT_TRUE(j.at("level").is_string());
        const std::string utc = j.at("utc");
        // The time itself cannot be predicted, so its length and closing Z are checked instead.
        EXPECT_EQ(utc.size(), 20u);
        EXPECT_EQ(utc.back(), 'Z');
        if (expected[i].won < 0) {
            EXPECT_FALSE(j.contains("levelComplete"));
            EXPECT_FALSE(j.contains("score"));
        } else {
            EXPECT_EQ(j.at("levelComplete"), expected[i].won == 1);
            EXPECT_EQ(j.at("score"), 10.0);
        }
        // Only the third event was given properties; the others must leave the key out, not write
        // it empty.
        EXPECT_EQ(j.contains("properties"), i == 2);
        EXPECT_TRUE(log.Contains("analytics: " + lines[i + 1]));
    }
    EXPECT_EQ(nlohmann::json::parse(lines[3])["properties"]["mode"], "daily");
}

// Each line reads exactly as the JSON dump of its event: keys in order, numbers as the dump writes
// them, whatever path built it.
TEST_F(AnalyticsTest, LinesAreTheDumpOfTheirEvent) {
    // The scores are picked for how they print. A float is widened to double before it is dumped,
    // so 18.3f comes out as 18.299999237060547, and NaN and infinity, which JSON cannot express,
    // come out as null.
    const struct {
        bool won;
        float score;
        std::string level;
    } cases[] = {{true, 10, "7"},     {false, 0, "12"},       {true, -0.0f, ""},       {true, 18.3f, "3"},
                 {false, 1e-7f, "1"}, {true, 3e38f, "100"},   {true, 0.1f, "two words"}, {false, 123456789.0f, "9"},
                 {true, std::numeric_limits<float>::quiet_NaN(), "5"}, {true, std::numeric_limits<float>::infinity(), "5"},
                 {true, 2.5f, "with \"quotes\""}, {false, 1, "caf\xc3\xa9"}};
    for (const auto& c : cases) {
        Analytics::GameStarted(c.level);
        Analytics::GameFinished(c.won, c.score, c.level);
    }
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.level + " " + std::to_string(c.score));
        const auto started = nlohmann::json::parse(lines[2 * i]);
        const auto finished = nlohmann::json::parse(lines[2 * i + 1]);
        // The time is copied from the line under test because it cannot be known beforehand. The
        // order of the keys here is irrelevant, as nlohmann::json keeps them sorted.
        nlohmann::json a = {{"event", "gameStarted"}, {"level", c.level}, {"utc", started.at("utc")}};
        nlohmann::json b = {{"event", "gameFinished"},
                            {"levelComplete", c.won},
                            {"score", c.score},
                            {"level", c.level},
                            {"utc", finished.at("utc")}};
        // Compares text rather than parsed values, so key order, spacing and number format all
        // count.
        EXPECT_EQ(lines[2 * i], a.dump());
        EXPECT_EQ(lines[2 * i + 1], b.dump());
    }
}

TEST_F(AnalyticsTest, AnUnwritableFolderCostsOneWarningAndNoThrow) {
    std::ofstream(dir / "file") << "x";
    Analytics::SetFolder(dir / "file" / "sub"); // below a plain file: no folder can be made there
    // Capturing starts after SetFolder, so the single warning counted below comes from the two
    // events.
    LogCapture log;
    EXPECT_NO_THROW(Analytics::GameStarted("1"));
    EXPECT_NO_THROW(Analytics::GameFinished(false, 10, "1"));
    int warnings = 0;
    for (const auto& l : log.lines()) warnings += l.level == LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.Contains("events go to the log only"));
    EXPECT_TRUE(log.Contains(R"("event":"gameFinished")")); // still in the log
}

TEST_F(AnalyticsTest, TextThatIsNotUtf8IsWrittenReplacedNotThrown) {
    LogCapture log;
    // The bytes ff and fe cannot occur in UTF-8, and a strict dump would throw on them.
    EXPECT_NO_THROW(Analytics::GameStarted(std::string("4\xff\xfe", 3)));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto j = nlohmann::json::parse(lines[0]);
    // Only the valid first character is pinned down, not what replaces the rest.
    EXPECT_EQ(j.at("level").get<std::string>().substr(0, 1), "4");
}

TEST_F(AnalyticsTest, WithoutAFolderEventsOnlyGoToTheLog) {
    Analytics::SetFolder({});
    LogCapture log;
    Analytics::GameStarted("3");
    EXPECT_TRUE(log.Contains(R"("level":"3")"));
    // `dir` still exists at this point, so a missing file means none was written, not that it had
    // nowhere to go.
    EXPECT_FALSE(std::filesystem::exists(dir / Analytics::kFileName));
}

} // namespace
