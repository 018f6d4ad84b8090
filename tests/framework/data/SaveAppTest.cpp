// groundwork-save run as a process on a temporary persistent-data folder.
#include "framework/data/DataMainManager.h"

#include "tests/framework/data/DataMainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace Groundwork {
namespace {

using test::ReadBytes;
using test::TempDir;

// Puts the tool's path in front of args and merges standard error into out, so a test can match a
// message whichever stream it went to.
test::ProcessResult App(std::vector<std::string> args) {
    args.insert(args.begin(), GW_SAVE_APP);
    return test::Run(args, true);
}

TEST(SaveApp, ShowsDefaultsThenWhatSetStored) {
    TempDir dir;
    auto shown = App({dir.path()});
    EXPECT_EQ(shown.status, 0);
    // The folder is still empty, so this pins the whole listing: the reason nothing was read, then
    // each default in its fixed order.
    EXPECT_EQ(shown.out, "read nothing: no readable save file in " + dir.path() +
                             ", using defaults\nnLevel 1\ncountCoin 100\nspeed 1\ndifficulty 0.5\n");

    // Each pass is a separate process, so a value only lasts if the next run loads it and writes
    // it back. speed comes twice, and the later -1.5 has to win.
    for (const auto& [key, value] : {std::pair{"countCoin", "-5"}, {"speed", "2"}, {"difficulty", "0.75"}, {"speed", "-1.5"}}) {
        const auto set = App({dir.path(), "set", key, value});
        EXPECT_EQ(set.status, 0) << set.out;
        // The tool prints the value it stored, so the inputs are spelled the way it prints them: 2
        // and not 2.0.
        EXPECT_EQ(set.out, std::string(key) + " " + value + "\nsaved " + dir.path() + "/DataMain.bin\n");
    }
    shown = App({dir.path()});
    // nLevel was never set and still shows its default of 1 after four saves of the other keys.
    EXPECT_EQ(shown.out, "read " + dir.path() + "/DataMain.bin\nnLevel 1\ncountCoin -5\nspeed -1.5\ndifficulty 0.75\n");

    // What the store itself reads, including the save before last.
    DataMainManager store(dir.path());
    store.Load();
    // Comparing with a DataMainValue checks the stored type as well as the number: -5 as an
    // integer here, 0.75 as a float below.
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::countCoin), DataMainValue(-5));
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::difficulty), DataMainValue(0.75f));
    EXPECT_TRUE(std::filesystem::exists(dir / "DataMain_old.bin"));
}

TEST(SaveApp, SaysWhichFileItReadAndWhyOthersWereSkipped) {
    TempDir dir;
    ASSERT_EQ(App({dir.path(), "set", "nLevel", "3"}).status, 0);
    // Moves the only good save to the _new name. The three stray bytes then written under the main
    // name make the loader reject that file and go on to the next.
    std::filesystem::rename(dir / "DataMain.bin", dir / "DataMain_new.bin");
    test::WriteBytes(dir / "DataMain.bin", {0, 1, 2});
    const auto shown = App({dir.path()});
    // Falling back to another file still counts as success.
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("read " + dir.path() + "/DataMain_new.bin\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("skipped " + dir.path() + "/DataMain.bin: not a table"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\nnLevel 3\n"), std::string::npos) << shown.out;
}

// One command line the tool must turn down, with the exit code and a part of the message it must
// give. The cases use 2 for a bad key or value, 1 for a save that failed and 106 for a missing
// argument.
struct Refused {
    const char* name;
    std::vector<std::string> args; // after DIR
    int status;
    const char* message;
    // Makes the test framework print the case's name in place of a dump of the struct's bytes.
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

class SaveAppRefuses : public ::testing::TestWithParam<Refused> {};

// Starts from one good save, runs the refused command and then checks that the folder still holds
// that save byte for byte.
TEST_P(SaveAppRefuses, WithAMessageAndChangesNothing) {
    TempDir dir;
    ASSERT_EQ(App({dir.path(), "set", "nLevel", "4"}).status, 0);
    // A folder standing where the fresh file should go makes creating that file fail, even for a
    // user whom permission bits would not stop.
    if (std::string(GetParam().name) == "SaveFails") std::filesystem::create_directory(dir / "DataMain_new.bin");
    const auto before = ReadBytes(dir / "DataMain.bin");

    std::vector<std::string> args{dir.path()};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto result = App(args);
    EXPECT_EQ(result.status, GetParam().status) << result.out;
    EXPECT_NE(result.out.find(GetParam().message), std::string::npos) << result.out;
    EXPECT_EQ(ReadBytes(dir / "DataMain.bin"), before);
    // The seeding save was the first one, so it left no older copy. If one exists now, the refused
    // command had already begun to shift files around.
    EXPECT_FALSE(std::filesystem::exists(dir / "DataMain_old.bin"));
}

// 4294967296 is 2 to the power 32, which would turn into 0 if it were cut down to 32 bits without
// a range check.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SaveAppRefuses,
    ::testing::Values(Refused{"UnknownKey", {"set", "nLevl", "1"}, 2, "unknown key 'nLevl'"},
                      Refused{"FloatForInt", {"set", "nLevel", "1.5"}, 2, "nLevel takes a 32-bit integer, not '1.5'"},
                      Refused{"OutOfRange", {"set", "countCoin", "4294967296"}, 2, "countCoin takes a 32-bit integer"},
                      Refused{"TextForFloat", {"set", "speed", "fast"}, 2, "speed takes a finite number, not 'fast'"},
                      Refused{"NaN", {"set", "speed", "nan"}, 2, "speed takes a finite number, not 'nan'"},
                      Refused{"Infinite", {"set", "difficulty", "inf"}, 2, "difficulty takes a finite number, not 'inf'"},
                      // A leading '-' is still the value, not an option.
                      Refused{"MinusInfinite", {"set", "speed", "-inf"}, 2, "speed takes a finite number, not '-inf'"},
                      Refused{"MinusNaN", {"set", "difficulty", "-nan"}, 2, "difficulty takes a finite number, not '-nan'"},
                      Refused{"EmptyValue", {"set", "difficulty", ""}, 2, "difficulty takes a finite number, not ''"},
                      Refused{"MissingValue", {"set", "nLevel"}, 106, "VALUE is required"},
                      Refused{"SaveFails", {"set", "nLevel", "5"}, 1, "could not save: cannot create"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tool saving in a loop while this process saves through the store: no save of either fails.
TEST(SaveApp, SavesAlongsideTheGameWithoutFailing) {
    TempDir dir;
    // The order of the redirects matters: 2>&1 first points errors at the pipe, then >/dev/null
    // drops only normal output. A clean run therefore sends nothing but "done". The counter runs
    // from 0 to 24, so the last value stored is 2024.
    const std::string loop = "i=0; while [ $i -lt 25 ]; do " + test::Quote(GW_SAVE_APP) + " " + test::Quote(dir.path()) +
                             " set countCoin $((2000 + i)) 2>&1 >/dev/null || echo failed; i=$((i + 1)); done; echo done";
    FILE* tool = ::popen(loop.c_str(), "r");
    ASSERT_TRUE(tool);
    ::fcntl(::fileno(tool), F_SETFL, O_NONBLOCK);

    // Saves until the tool's loop has finished, so the two overlap all along.
    DataMainManager store(dir.path());
    store.Load();
    std::string out;
    int saves = 0, failures = 0;
    // The cap of 100000 ends the test even if the tool never finishes.
    for (bool finished = false; !finished && saves < 100000; ++saves) {
        try {
            // Stores 1 + saves before the loop adds one to saves, so after the loop the last value
            // written equals saves: three passes store 1, 2 and 3.
            store.SetDataMain(DataMainPeremen::nLevel, 1 + saves, true);
        } catch (const std::exception& e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
        char buffer[256];
        // The pipe does not block: read gives -1 while it is empty, which goes back to saving, and
        // 0 once the shell has closed it.
        for (ssize_t n; (n = ::read(::fileno(tool), buffer, sizeof buffer)) != 0;) {
            if (n < 0) break; // nothing yet
            out.append(buffer, static_cast<std::size_t>(n));
        }
        // The shell echoes "done" last, so the text can only end this way when all 25 runs are
        // over.
        finished = out.ends_with("done\n");
    }
    EXPECT_EQ(::pclose(tool), 0);
    EXPECT_EQ(out, "done\n") << "the tool's saves failed";
    EXPECT_EQ(failures, 0);

    DataMainManager reloaded(dir.path());
    reloaded.Load();
    // After all the overlapping saves the main file itself must be readable, with no fallback
    // needed.
    EXPECT_EQ(reloaded.LoadedFrom(), DataMainSource::Main);
    // Each writes its whole table, so the folder holds whichever saved last.
    const bool gameLast = reloaded.GetDataMain(DataMainPeremen::nLevel) == DataMainValue(saves);
    const bool toolLast = reloaded.GetDataMain(DataMainPeremen::countCoin) == DataMainValue(2024);
    EXPECT_TRUE(gameLast || toolLast);
}

} // namespace
} // namespace Groundwork
