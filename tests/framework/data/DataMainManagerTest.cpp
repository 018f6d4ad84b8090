/*
 * Runs the store against a fresh temporary folder and checks three things together: the value it
 * returns, the change it reports to an observer and the files it leaves on disk. A set or plus
 * call passes through validation, storage and notification before the optional save, and the tests
 * pin that order by looking at the disk from inside the observer. What reached the disk is judged
 * by a second store loaded from the same folder. Parameterised groups cover ignored calls, edited
 * files and saves that fail, and one test swaps the process-wide storage flusher to control when a
 * save counts as durable.
 */
#include "framework/data/DataMainManager.h"
#include "framework/data/DataMainNrbf.h"

#include "tests/framework/data/DataMainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <memory>
#include <functional>
#include <limits>
#include <system_error>
#include <sys/stat.h>
#include <tuple>

namespace Groundwork {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

using Change = std::tuple<DataMainPeremen, DataMainValue, DataMainValue>;

// Copies each notification into a list, so a test can check the number, order and contents of
// changes after the call returns.
struct Recorder : IOnChangeDataMain {
    std::vector<Change> changes;
    // Runs inside the store's notification, after the change has been recorded, which lets a test
    // inspect the state in the middle of a set or plus call. It may stay empty.
    std::function<void()> during;
    void Do(DataMainPeremen key, const DataMainValue& oldValue, const DataMainValue& newValue) override {
        changes.emplace_back(key, oldValue, newValue);
        if (during) during();
    }
};

// Member order matters here: the store is built from dir's path, so dir must come first.
// Destruction runs in reverse, so the handle goes first while the recorder and store it links
// still exist, and the folder goes last.
class DataMainManagerTest : public ::testing::Test {
protected:
    TempDir dir;
    DataMainManager store{dir.path()};
    Recorder recorder;
    ObserverHandlePtr handle;

    // Loading comes before subscribing, so nothing that happens during Load can enter the recorder
    // and tests can count changes from zero.
    void SetUp() override {
        store.Load();
        store.OnChangeDataMain().Add(handle, &recorder);
    }

    // A second store on the same folder sees only what was written to disk. Comparing it with the
    // first one separates saved values from those that live in memory.
    std::unique_ptr<DataMainManager> Reloaded() const {
        auto other = std::make_unique<DataMainManager>(dir.path());
        other->Load();
        return other;
    }
};

TEST_F(DataMainManagerTest, FirstStartReadsDefaults) {
    EXPECT_EQ(store.LoadedFrom(), DataMainSource::Defaults);
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::nLevel), DataMainValue(1));
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::countCoin), DataMainValue(100));
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::speed), DataMainValue(1.0f));
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::difficulty), DataMainValue(0.5f));
    // Key 50 has no default, so the result is an empty optional rather than a zero value.
    EXPECT_EQ(store.GetDataMain(static_cast<DataMainPeremen>(50)), std::nullopt);
}

TEST_F(DataMainManagerTest, PlusOnFreshStoreNotifiesOnceThenSavesOnePair) {
    // The check runs inside PlusDataMain. On a fresh folder the main file can't exist yet unless
    // the save came before the notification.
    recorder.during = [&] { EXPECT_FALSE(std::filesystem::exists(store.FilePath())) << "observers run before the save"; };
    store.PlusDataMain(DataMainPeremen::countCoin, 5, true);

    ASSERT_EQ(recorder.changes.size(), 1u);
    // The old value is the default 100, although nothing was stored for the key, so adding 5
    // reports 100 to 105.
    EXPECT_EQ(recorder.changes[0], Change(DataMainPeremen::countCoin, 100, 105));
    const auto file = ReadBytes(store.FilePath());
    ASSERT_TRUE(file);
    const auto read = ReadDataMainNrbf(*file);
    ASSERT_TRUE(read.table) << read.error;
    // Defaults are not written out: only the key that was changed gets a pair in the file, even
    // though the other keys are readable.
    ASSERT_EQ(read.table->Entries().size(), 1u);
    EXPECT_EQ(read.table->Entries()[0].first, DataMainPeremen::countCoin);
    EXPECT_EQ(read.table->Entries()[0].second.v, DataMainValue(105));
    // The temporary new file must be gone after a completed save.
    EXPECT_FALSE(std::filesystem::exists(store.FilePath_new()));
    EXPECT_EQ(Reloaded()->GetDataMain(DataMainPeremen::countCoin), DataMainValue(105));
}

TEST_F(DataMainManagerTest, SettingTheCurrentValueStillNotifies) {
    store.SetDataMain(DataMainPeremen::speed, 1.0f, false);
    // Setting 1.0 over the default 1.0 still yields one change with equal old and new values, so
    // observers can't assume that the two differ.
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0], Change(DataMainPeremen::speed, 1.0f, 1.0f));
}

TEST_F(DataMainManagerTest, PlusWrapsAroundAt32Bits) {
    store.SetDataMain(DataMainPeremen::countCoin, std::numeric_limits<std::int32_t>::max(), false);
    store.PlusDataMain(DataMainPeremen::countCoin, 1, false);
    // 2147483647 plus 1 must give -2147483648. Plain signed addition would be undefined behaviour
    // in C++, so the store has to keep the wrap well defined.
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::countCoin), DataMainValue(std::numeric_limits<std::int32_t>::min()));
    // The initial set was recorded too, as 100 to the maximum, so the wrap is the last entry and
    // not the first.
    EXPECT_EQ(recorder.changes.back(), Change(DataMainPeremen::countCoin, std::numeric_limits<std::int32_t>::max(),
                                              std::numeric_limits<std::int32_t>::min()));
}

// Calls that must change nothing, notify nobody and write no file, even with isSave set.
struct IgnoredCall {
    const char* name;
    // Selects PlusDataMain when true and SetDataMain when false.
    bool plus;
    DataMainPeremen key;
    DataMainValue value;
    // GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes
    // of the struct.
    friend void PrintTo(const IgnoredCall& c, std::ostream* os) { *os << c.name; }
};

class DataMainIgnoredTest : public DataMainManagerTest, public ::testing::WithParamInterface<IgnoredCall> {};

TEST_P(DataMainIgnoredTest, ChangesNothing) {
    const IgnoredCall& call = GetParam();
    if (call.plus)
        store.PlusDataMain(call.key, call.value, true);
    else
        store.SetDataMain(call.key, call.value, true);
    EXPECT_TRUE(recorder.changes.empty());
    // The table must stay empty as well: a refused call may not leave a default or a placeholder
    // entry behind.
    EXPECT_TRUE(store.BD().Entries().empty());
    EXPECT_FALSE(std::filesystem::exists(store.FilePath()));
    EXPECT_FALSE(std::filesystem::exists(store.FilePath_new()));
}

// Types must match exactly, with no conversion: the int 1 is refused for speed, and 2.0f is
// refused for nLevel. Non-finite floats are refused although their type fits. Plus works on int
// keys with int amounts, so both a float key and a float amount are ignored.
INSTANTIATE_TEST_SUITE_P(
    WrongKeyOrType, DataMainIgnoredTest,
    ::testing::Values(IgnoredCall{"SpeedFromInt", false, DataMainPeremen::speed, 1},
                      IgnoredCall{"LevelFromFloat", false, DataMainPeremen::nLevel, 2.0f},
                      IgnoredCall{"LevelFromBool", false, DataMainPeremen::nLevel, true},
                      IgnoredCall{"LevelFromText", false, DataMainPeremen::nLevel, std::string("2")},
                      IgnoredCall{"UnknownKey", false, static_cast<DataMainPeremen>(50), 2},
                      IgnoredCall{"SpeedNaN", false, DataMainPeremen::speed, std::numeric_limits<float>::quiet_NaN()},
                      IgnoredCall{"SpeedInfinite", false, DataMainPeremen::speed, std::numeric_limits<float>::infinity()},
                      IgnoredCall{"DifficultyMinusInfinite", false, DataMainPeremen::difficulty,
                                  -std::numeric_limits<float>::infinity()},
                      IgnoredCall{"PlusOnFloatKey", true, DataMainPeremen::speed, 1},
                      IgnoredCall{"PlusFloatAmount", true, DataMainPeremen::countCoin, 1.0f},
                      IgnoredCall{"PlusUnknownKey", true, static_cast<DataMainPeremen>(50), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataMainManagerTest, SaveAndLoadKeepValuesAndTheSaveBeforeLast) {
    store.SetDataMain(DataMainPeremen::nLevel, 7, false);
    store.SetDataMain(DataMainPeremen::speed, 1.25f, false);
    store.Save();
    // Taken before the second save, because that save moves this content to the old file, where
    // the last check looks for it.
    const auto first = ReadBytes(store.FilePath());
    store.PlusDataMain(DataMainPeremen::nLevel, 1, true);

    const auto other = Reloaded();
    EXPECT_EQ(other->LoadedFrom(), DataMainSource::Main);
    EXPECT_EQ(other->GetDataMain(DataMainPeremen::nLevel), DataMainValue(8));
    EXPECT_EQ(other->GetDataMain(DataMainPeremen::speed), DataMainValue(1.25f));
    EXPECT_EQ(other->BD(), store.BD());
    EXPECT_EQ(ReadBytes(store.FilePath_old()), first);
}

// In the browser the folder reaches IndexedDB through an asynchronous flush after the protocol's last
// rename: a save counts as saved only once that flush has ended, and a later save waits for its own.
TEST_F(DataMainManagerTest, ASaveIsReportedSavedOnlyOnceTheFlushAfterItsLastRenameHasEnded) {
    // Stands in for the asynchronous flush: it keeps each completion callback until the test calls
    // EndOne, so the test decides when a flush ends.
    struct Flusher final : eng::IStorageFlusher {
        std::vector<std::function<void(const std::string&)>> running;
        std::vector<bool> mainFileThere; // at each flush's start
        std::string mainPath;
        void StartFlush(std::function<void(const std::string&)> done) override {
            mainFileThere.push_back(std::filesystem::exists(mainPath));
            running.push_back(std::move(done));
        }
        // The callback is taken out of the list before it runs, because ending one flush can start
        // the next, which appends to the same vector. Calling it in place could leave a reference
        // into reallocated storage.
        void EndOne() {
            auto done = std::move(running.front());
            running.erase(running.begin());
            done("");
        }
    } flusher;
    // Must be set before the flusher is installed, since StartFlush reads it to record whether the
    // main file was already there.
    flusher.mainPath = store.FilePath();
    // The flusher is reached through static calls and shared by the process, so the state is reset
    // here and again at the end to keep other tests independent.
    eng::PersistentStorage::Reset();
    eng::IStorageFlusher* previous = eng::PersistentStorage::SetFlusher(&flusher);
    EXPECT_TRUE(store.SaveDurable()) << "nothing saved yet, nothing waits";

    int reported = 0;
    store.SetDataMain(DataMainPeremen::nLevel, 2, true);
    store.WhenSaved([&] { ++reported; });
    ASSERT_EQ(flusher.mainFileThere, std::vector<bool>{true}) << "the flush starts after the last rename";
    EXPECT_FALSE(store.SaveDurable());
    EXPECT_EQ(reported, 0);

    // A second save while the first flush runs: the first flush may have copied the folder before it.
    store.SetDataMain(DataMainPeremen::nLevel, 3, true);
    int reportedSecond = 0;
    store.WhenSaved([&] { ++reportedSecond; });
    flusher.EndOne();
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(reportedSecond, 0);
    EXPECT_FALSE(store.SaveDurable());
    // This flush was started while the first one was ending, so it covers the second save. Only
    // its end may release the second callback.
    ASSERT_EQ(flusher.running.size(), 1u) << "one more flush, for the second save";
    flusher.EndOne();
    EXPECT_EQ(reportedSecond, 1);
    EXPECT_TRUE(store.SaveDurable());

    // The flusher is a local object, so the earlier pointer has to be put back before this
    // function returns and leaves a dangling one.
    eng::PersistentStorage::SetFlusher(previous);
    eng::PersistentStorage::Reset();
}

// A stored table edited outside the store: what GetDataMain must make of it.
struct StoredCase {
    const char* name;
    DataMainPeremen key;
    // A value and its code. The code 0xFFFF is a marker that the test replaces with the genuine
    // code of nLevel 5.
    DataMainST stored;
    DataMainValue expected;
    friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

class DataMainStoredTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(DataMainStoredTest, ReadsAsExpected) {
    const StoredCase& c = GetParam();
    TempDir dir;
    {
        // A genuine file first, so the case starts from the store's own code for the value.
        DataMainManager writer(dir.path());
        // Leaves a file with nLevel 5 and its code. The inner scope ends the writer before the
        // file is edited.
        writer.SetDataMain(DataMainPeremen::nLevel, 5, true);
    }
    auto table = *ReadDataMainNrbf(*ReadBytes(dir / "DataMain.bin")).table;
    DataMainST stored = c.stored;
    // The code always comes from the nLevel 5 entry, whatever key the case edits. For
    // LevelChangedWithoutCode this pairs the value 6 with the code made for 5.
    if (stored.s == 0xFFFF) stored.s = table.Find(DataMainPeremen::nLevel)->s; // keep the genuine code
    table.Set(c.key, stored);
    WriteBytes(dir / "DataMain.bin", WriteDataMainNrbf(table));

    DataMainManager store(dir.path());
    store.Load();
    ASSERT_EQ(store.LoadedFrom(), DataMainSource::Main);
    EXPECT_EQ(store.GetDataMain(c.key), c.expected);
    // A later set replaces the rejected value.
    store.PlusDataMain(DataMainPeremen::nLevel, 1, false);
    // If the case edits nLevel, plus starts from the expected reading: 5 gives 6, and a rejected
    // value read as the default 1 gives 2. Otherwise nLevel still holds the genuine 5 and becomes
    // 6.
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::nLevel),
              DataMainValue(c.key == DataMainPeremen::nLevel ? std::get<std::int32_t>(c.expected) + 1 : 6));
}

// Int values need a matching code, and a mismatch reads as the default. Float values ignore the
// code, so speed 2.0 with code 7 is accepted, but a wrong type, null or non-finite number falls
// back to 1.0. The coins case shows that a code is bound to its key: 5 with the code from nLevel
// reads as 100.
INSTANTIATE_TEST_SUITE_P(
    EditedFiles, DataMainStoredTest,
    ::testing::Values(StoredCase{"GenuineLevel", DataMainPeremen::nLevel, {5, 0xFFFF}, 5},
                      StoredCase{"LevelChangedWithoutCode", DataMainPeremen::nLevel, {6, 0xFFFF}, 1},
                      StoredCase{"LevelWithoutCode", DataMainPeremen::nLevel, {6, 0}, 1},
                      StoredCase{"LevelAsText", DataMainPeremen::nLevel, {std::string("5"), 0xFFFF}, 1},
                      StoredCase{"LevelNull", DataMainPeremen::nLevel, {std::nullopt, 0xFFFF}, 1},
                      StoredCase{"SpeedAsInt", DataMainPeremen::speed, {2, 0}, 1.0f},
                      StoredCase{"SpeedNull", DataMainPeremen::speed, {std::nullopt, 0}, 1.0f},
                      StoredCase{"SpeedWithCode", DataMainPeremen::speed, {2.0f, 7}, 2.0f},
                      StoredCase{"SpeedNaN", DataMainPeremen::speed, {std::numeric_limits<float>::quiet_NaN(), 0}, 1.0f},
                      StoredCase{"SpeedInfinite", DataMainPeremen::speed, {std::numeric_limits<float>::infinity(), 0}, 1.0f},
                      StoredCase{"CoinsWithCodeOfOtherKey", DataMainPeremen::countCoin, {5, 0xFFFF}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Saves that cannot complete must throw and leave the previous main file as it was.
struct FailingSave {
    const char* name;
    // Called after one good save, to put an obstacle in the way of the next. A plain function
    // pointer suffices because the lambdas capture nothing.
    void (*arrange)(const TempDir& dir);
    friend void PrintTo(const FailingSave& c, std::ostream* os) { *os << c.name; }
};

class DataMainFailingSaveTest : public DataMainManagerTest, public ::testing::WithParamInterface<FailingSave> {};

TEST_P(DataMainFailingSaveTest, ThrowsAndKeepsTheMainFile) {
    store.SetDataMain(DataMainPeremen::nLevel, 4, true);
    const auto before = ReadBytes(store.FilePath());
    ASSERT_TRUE(before);
    GetParam().arrange(dir);

    EXPECT_THROW(store.SetDataMain(DataMainPeremen::nLevel, 9, true), std::system_error);
    // The two changes are 1 to 4 from the good save and 4 to 9 from the failing one. Memory then
    // holds 9 while the disk still holds 4.
    EXPECT_EQ(recorder.changes.size(), 2u) << "the change is stored and notified before the save fails";
    EXPECT_EQ(store.GetDataMain(DataMainPeremen::nLevel), DataMainValue(9));
    EXPECT_EQ(ReadBytes(store.FilePath()), before);
    EXPECT_EQ(Reloaded()->GetDataMain(DataMainPeremen::nLevel), DataMainValue(4));
}

// The first three obstacles occupy the new file's name, so the save fails before the main file is
// touched. Writing to /dev/full reports a full disk on Linux. The last one blocks the step that
// keeps the previous save under the old name.
INSTANTIATE_TEST_SUITE_P(
    Faults, DataMainFailingSaveTest,
    ::testing::Values(
        FailingSave{"NoSpace", [](const TempDir& d) { std::filesystem::create_symlink("/dev/full", d / "DataMain_new.bin"); }},
        FailingSave{"PipeInPlaceOfNewFile", [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "DataMain_new.bin").c_str(), 0644), 0); }},
        FailingSave{"FolderInPlaceOfNewFile", [](const TempDir& d) { std::filesystem::create_directory(d / "DataMain_new.bin"); }},
        FailingSave{"FolderInPlaceOfOldFile",
                    [](const TempDir& d) {
                        std::filesystem::create_directory(d / "DataMain_old.bin");
                        // The inner folder makes the old name a non-empty directory, which neither
                        // a plain remove nor a rename of a file onto it can clear.
                        std::filesystem::create_directory(d / "DataMain_old.bin/keep");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataMainManagerSave, MissingFolderThrowsAndNoFolderIsRefused) {
    TempDir dir;
    DataMainManager missing(dir / "absent");
    // Setting without saving doesn't need the folder to exist; the failure appears only at Save.
    missing.SetDataMain(DataMainPeremen::nLevel, 2, false);
    EXPECT_THROW(missing.Save(), std::system_error);

    // With no folder given at all, Load still supplies defaults, but Save throws a logic_error,
    // which callers can tell apart from the system_error of a failed disk operation.
    DataMainManager unset;
    unset.Load();
    EXPECT_EQ(unset.LoadedFrom(), DataMainSource::Defaults);
    EXPECT_THROW(unset.Save(), std::logic_error);
}

} // namespace
} // namespace Groundwork
