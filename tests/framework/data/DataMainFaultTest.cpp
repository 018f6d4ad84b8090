// Interrupted saves and damaged files: Load must come back with a complete table every time.
#include "framework/data/DataMainManager.h"
#include "framework/data/DataMainNrbf.h"

#include "tests/framework/data/DataMainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Groundwork {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

struct Stopped {};

// Real file operations that stop the writer before mutating step number stopAt (0-based).
class StoppingFiles : public DataMainFiles {
public:
    int stopAt = -1;
    bool midWrite = false; // at a stopping write: half of the bytes reach the file first
    // Set once the writer stopped: what the stopped step was about to do.
    std::string stoppedAt;
    bool stoppedAtWrite = false;

    void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) override {
        if (midWrite && step_ == stopAt) DataMainFiles::WriteSynced(path, bytes.first(bytes.size() / 2));
        Step("write " + Name(path), true);
        DataMainFiles::WriteSynced(path, bytes);
    }
    void Remove(const std::string& path) override {
        Step("delete " + Name(path));
        DataMainFiles::Remove(path);
    }
    void Rename(const std::string& from, const std::string& to) override {
        Step("rename " + Name(from) + " to " + Name(to));
        DataMainFiles::Rename(from, to);
    }
    void SyncFolder(const std::string& folder) override {
        Step("sync the folder");
        DataMainFiles::SyncFolder(folder);
    }

private:
    static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
    void Step(std::string what, bool write = false) {
        if (step_++ != stopAt) return;
        stoppedAt = std::move(what);
        stoppedAtWrite = write;
        throw Stopped{};
    }
    int step_ = 0;
};

enum class Want { Previous, New };

struct StopCase {
    const char* name;
    int earlierSaves; // 0: the interrupted save is the first one; 2: main and old files exist
    int stopAt;
    bool midWrite;
    Want want;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class DataMainStoppedWriter : public ::testing::TestWithParam<StopCase> {};

TEST_P(DataMainStoppedWriter, LoadFindsACompleteTable) {
    const StopCase& c = GetParam();
    TempDir dir;
    DataMainManager store(dir.path());
    store.Load();
    for (int i = 0; i < c.earlierSaves; ++i) store.SetDataMain(DataMainPeremen::nLevel, 2 + i, true);
    const DataMainTable previous = store.BD();

    StoppingFiles files;
    files.stopAt = c.stopAt;
    files.midWrite = c.midWrite;
    store.SetFiles(&files);
    store.SetDataMain(DataMainPeremen::countCoin, 250, false);
    store.SetDataMain(DataMainPeremen::speed, 1.5f, false);
    if (c.stopAt >= 0)
        EXPECT_THROW(store.Save(), Stopped);
    else
        store.Save();

    DataMainManager reloaded(dir.path());
    reloaded.Load();
    EXPECT_EQ(reloaded.BD(), c.want == Want::New ? store.BD() : previous) << "loaded from "
                                                                        << static_cast<int>(reloaded.LoadedFrom());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DataMainStoppedWriter,
    ::testing::Values(StopCase{"BeforeWritingNew", 2, 0, false, Want::Previous},
                      StopCase{"MidWriteOfNew", 2, 0, true, Want::Previous},
                      StopCase{"AfterWritingNew", 2, 1, false, Want::Previous},
                      StopCase{"AfterDeletingOld", 2, 2, false, Want::Previous},
                      StopCase{"AfterMovingMainToOld", 2, 3, false, Want::New},
                      StopCase{"BeforeFolderSync", 2, 4, false, Want::New},
                      StopCase{"Completed", 2, -1, false, Want::New},
                      StopCase{"FirstSaveMidWrite", 0, 0, true, Want::Previous},
                      StopCase{"FirstSaveAfterWritingNew", 0, 1, false, Want::New},
                      StopCase{"FirstSaveBeforeFolderSync", 0, 2, false, Want::New}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a run stops: before its mutating step `at` (halfway through it for a write with midWrite).
// A stop past the run's last step lets it complete.
struct StopPoint {
    int at = -1;
    bool midWrite = false;
};

struct RunOutcome {
    DataMainTable loaded; // what the folder gave before the run
    DataMainTable saved;  // the table the run set out to save
    bool stopped = false;
    std::string where; // the step it stopped before, for messages
    bool atWrite = false;
};

DataMainTable LoadedTable(const std::string& dir) {
    DataMainManager store(dir);
    store.Load();
    return store.BD();
}

// One run of the game on the folder: load, change a few values, save, and stop where told.
RunOutcome PlayRun(const std::string& dir, StopPoint stop, int run) {
    RunOutcome outcome;
    outcome.loaded = LoadedTable(dir);
    StoppingFiles files;
    files.stopAt = stop.at;
    files.midWrite = stop.midWrite;
    DataMainManager store(dir);
    store.SetFiles(&files);
    try {
        store.Load();
        EXPECT_EQ(store.BD(), outcome.loaded);
        store.SetDataMain(DataMainPeremen::countCoin, 100 * run + 50, false);
        store.SetDataMain(DataMainPeremen::speed, 1.0f + 0.5f * static_cast<float>(run), false);
        store.PlusDataMain(DataMainPeremen::nLevel, 1, false);
        outcome.saved = store.BD();
        store.Save();
    } catch (const Stopped&) {
        outcome.stopped = true;
        outcome.where = files.stoppedAt + (stop.midWrite ? " (half written)" : "");
        outcome.atWrite = files.stoppedAtWrite;
    }
    return outcome;
}

// Every way a run can end: stopped before each of its mutating steps, halfway through each write,
// or completed. `play` sets the folder up afresh for each.
void ForEachStop(const std::function<RunOutcome(StopPoint)>& play) {
    for (int at = 0;; ++at) {
        const RunOutcome outcome = play({at, false});
        if (!outcome.stopped) return;
        if (outcome.atWrite) play({at, true});
    }
}

std::string Described(const RunOutcome& run) { return run.stopped ? "stopped before " + run.where : "completed"; }

// Two runs in a row, each stopped at any of its points: the folder must always come back with the
// second run's save or what the second run loaded, which is itself the first run's save or the one before.
class DataMainTwoStoppedRuns : public ::testing::TestWithParam<int> {};

TEST_P(DataMainTwoStoppedRuns, NoStopLosesWhatWasLoaded) {
    const int earlierSaves = GetParam();
    int pairs = 0;
    ForEachStop([&](StopPoint firstStop) {
        RunOutcome first;
        ForEachStop([&](StopPoint secondStop) {
            TempDir dir;
            {
                DataMainManager earlier(dir.path());
                earlier.Load();
                for (int i = 0; i < earlierSaves; ++i) earlier.SetDataMain(DataMainPeremen::nLevel, 2 + i, true);
            }
            first = PlayRun(dir.path(), firstStop, 1);
            const RunOutcome second = PlayRun(dir.path(), secondStop, 2);
            const DataMainTable last = LoadedTable(dir.path());
            ++pairs;
            const std::string both = "first run " + Described(first) + ", second run " + Described(second);
            EXPECT_TRUE(second.loaded == first.saved || (first.stopped && second.loaded == first.loaded)) << both;
            EXPECT_TRUE(last == second.saved || (second.stopped && last == second.loaded))
                << both << ": the folder lost what the second run loaded";
            return second;
        });
        return first;
    });
    // Each run has at least a write, a rename and a folder sync to stop at.
    EXPECT_GE(pairs, 16);
}

INSTANTIATE_TEST_SUITE_P(EarlierSaves, DataMainTwoStoppedRuns, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "EarlierSaves"; });

// What sits at a save file's path.
enum class Kind { Missing, Empty, OtherObject, A, B, C, Truncated, Pipe, DevZero, Folder, Oversized };

const char* KindName(Kind kind) {
    constexpr const char* names[] = {"Missing",   "Empty", "OtherObject", "A",      "B",        "C",
                                     "Truncated", "Pipe",  "DevZero",     "Folder", "Oversized"};
    return names[static_cast<int>(kind)];
}

void PrintTo(Kind kind, std::ostream* os) { *os << KindName(kind); }

class DataMainDamagedFiles : public ::testing::Test {
protected:
    TempDir dir;
    DataMainTable a, b, c;
    Bytes fileA, fileB, fileC;

    void SetUp() override {
        a.Set(DataMainPeremen::nLevel, {3, 1});
        b.Set(DataMainPeremen::nLevel, {4, 2});
        b.Set(DataMainPeremen::countCoin, {std::string("text"), 3});
        c.Set(DataMainPeremen::speed, {2.5f, 0});
        fileA = WriteDataMainNrbf(a);
        fileB = WriteDataMainNrbf(b);
        fileC = WriteDataMainNrbf(c);
    }

    void Make(Kind kind, const std::string& name) const {
        const std::string path = dir / name;
        const Bytes other{0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 2, 'h', 'i', 11};
        switch (kind) {
        case Kind::Missing: break;
        case Kind::Empty: WriteBytes(path, {}); break;
        case Kind::OtherObject: WriteBytes(path, other); break;
        case Kind::A: WriteBytes(path, fileA); break;
        case Kind::B: WriteBytes(path, fileB); break;
        case Kind::C: WriteBytes(path, fileC); break;
        case Kind::Truncated: WriteBytes(path, Bytes(fileA.begin(), fileA.end() - 3)); break;
        case Kind::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Kind::DevZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case Kind::Folder: std::filesystem::create_directory(path); break;
        case Kind::Oversized: {
            // A well-formed table, but far larger than any the store writes.
            DataMainTable huge;
            huge.Set(DataMainPeremen::nLevel, {std::string(std::size_t{1} << 20, 'x'), 0});
            WriteBytes(path, WriteDataMainNrbf(huge));
            ASSERT_TRUE(ReadDataMainNrbf(*ReadBytes(path)).table);
            break;
        }
        }
    }

    std::unique_ptr<DataMainManager> Loaded() const {
        auto store = std::make_unique<DataMainManager>(dir.path());
        store->Load();
        return store;
    }
};

TEST_F(DataMainDamagedFiles, EveryTruncationFallsBackToTheNewFile) {
    WriteBytes(dir / "DataMain_new.bin", fileB);
    for (std::size_t length = 0; length < fileA.size(); ++length) {
        const Bytes prefix(fileA.begin(), fileA.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(ReadDataMainNrbf(prefix).table) << "prefix of " << length << " bytes";
        WriteBytes(dir / "DataMain.bin", prefix);
        const auto store = Loaded();
        ASSERT_EQ(store->LoadedFrom(), DataMainSource::New) << length;
        ASSERT_EQ(store->BD(), b) << length;
    }
}

TEST_F(DataMainDamagedFiles, BitFlipsGiveNoTableOrAWellFormedOne) {
    for (std::size_t bit = 0; bit < fileB.size() * 8; ++bit) {
        Bytes flipped = fileB;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const auto read = ReadDataMainNrbf(flipped);
        if (!read.table) continue;
        // Accepted: the flip hit a value. It must read back the same, and every key keeps its type.
        const auto again = ReadDataMainNrbf(WriteDataMainNrbf(*read.table));
        ASSERT_TRUE(again.table) << "bit " << bit;
        ASSERT_EQ(*again.table, *read.table) << "bit " << bit;
        if (*read.table == b) continue; // a flip in a name the reader does not compare
        WriteBytes(dir / "DataMain.bin", flipped);
        const auto store = Loaded();
        for (const auto& [key, sablon] : DataMain::dictionary())
            ASSERT_EQ(TypeOf(*store->GetDataMain(key)), sablon.type) << "bit " << bit;
    }
}

struct FileSet {
    const char* name;
    Kind main, fresh, old;
    DataMainSource want;
    friend void PrintTo(const FileSet& c, std::ostream* os) { *os << c.name; }
};

class DataMainFileSets : public DataMainDamagedFiles, public ::testing::WithParamInterface<FileSet> {};

TEST_P(DataMainFileSets, LoadTakesTheFirstCompleteTable) {
    const FileSet& set = GetParam();
    Make(set.main, "DataMain.bin");
    Make(set.fresh, "DataMain_new.bin");
    Make(set.old, "DataMain_old.bin");

    const auto store = Loaded();
    EXPECT_EQ(store->LoadedFrom(), set.want);
    const DataMainTable* want = set.want == DataMainSource::Defaults ? nullptr
                                : set.want == DataMainSource::Main   ? &a
                                : set.want == DataMainSource::New    ? &b
                                                                     : &c;
    EXPECT_EQ(store->BD(), want ? *want : DataMainTable{});
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DataMainFileSets,
    ::testing::Values(FileSet{"AllThree", Kind::A, Kind::B, Kind::C, DataMainSource::Main},
                      FileSet{"OnlyNewAndOld", Kind::Missing, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"ZeroMain", Kind::Empty, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"ZeroMainAndNew", Kind::Empty, Kind::Empty, Kind::C, DataMainSource::Old},
                      FileSet{"AllZero", Kind::Empty, Kind::Empty, Kind::Empty, DataMainSource::Defaults},
                      FileSet{"OtherObjectInMain", Kind::OtherObject, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"OtherObjectEverywhere", Kind::OtherObject, Kind::OtherObject, Kind::OtherObject,
                              DataMainSource::Defaults},
                      FileSet{"OnlyOld", Kind::Missing, Kind::Missing, Kind::C, DataMainSource::Old},
                      // Only regular files of a bounded size are read; anything else is a damaged file.
                      FileSet{"PipeAsMain", Kind::Pipe, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"DevZeroAsMain", Kind::DevZero, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"FolderAsMain", Kind::Folder, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"OversizedMain", Kind::Oversized, Kind::B, Kind::C, DataMainSource::New},
                      FileSet{"SpecialFilesEverywhere", Kind::Pipe, Kind::DevZero, Kind::Oversized, DataMainSource::Defaults}),
    [](const auto& info) { return std::string(info.param.name); });

// A save over a main file that does not load discards it and keeps the good backup.
class DataMainDamagedMain : public DataMainDamagedFiles, public ::testing::WithParamInterface<Kind> {};

TEST_P(DataMainDamagedMain, SaveKeepsTheGoodBackup) {
    Make(GetParam(), "DataMain.bin");
    Make(Kind::C, "DataMain_old.bin");
    const auto store = Loaded();
    ASSERT_EQ(store->LoadedFrom(), DataMainSource::Old);
    store->SetDataMain(DataMainPeremen::nLevel, 8, true);

    EXPECT_EQ(ReadBytes(dir / "DataMain_old.bin"), fileC);
    const auto reloaded = Loaded();
    EXPECT_EQ(reloaded->LoadedFrom(), DataMainSource::Main);
    EXPECT_EQ(reloaded->BD(), store->BD());
    EXPECT_FALSE(std::filesystem::exists(dir / "DataMain_new.bin"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataMainDamagedMain,
                         ::testing::Values(Kind::Empty, Kind::OtherObject, Kind::Truncated, Kind::Pipe, Kind::DevZero,
                                           Kind::Oversized),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Two processes saving into one folder in loops: every save succeeds and the folder stays whole.
TEST(DataMainConcurrentSaves, TwoProcessesInLoopsAllSucceed) {
    TempDir dir;
    constexpr int kSaves = 150;
    const auto saveLoop = [&](int base) {
        DataMainManager store(dir.path());
        store.Load();
        int failures = 0;
        for (int i = 0; i < kSaves; ++i) {
            try {
                store.SetDataMain(DataMainPeremen::countCoin, base + i, true);
            } catch (const std::exception&) {
                ++failures;
            }
        }
        return failures;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(std::min(saveLoop(2000), 100));
    const int failures = saveLoop(1000);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed in the other process";
    DataMainManager store(dir.path());
    store.Load();
    EXPECT_EQ(store.LoadedFrom(), DataMainSource::Main);
    const auto coins = std::get<std::int32_t>(*store.GetDataMain(DataMainPeremen::countCoin));
    EXPECT_TRUE(coins == 1000 + kSaves - 1 || coins == 2000 + kSaves - 1) << coins;
    EXPECT_TRUE(ReadDataMainNrbf(*ReadBytes(store.FilePath_old())).table);
    EXPECT_FALSE(std::filesystem::exists(store.FilePath_new()));
}

} // namespace
} // namespace Groundwork
