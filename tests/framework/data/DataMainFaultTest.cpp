// Interrupted saves and damaged files: Load must come back with a complete table every time.
#include "framework/data/DataMainManager.h"
#include "framework/data/DataMainNrbf.h"

#include "tests/framework/data/DataMainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <memory>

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

    void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) override {
        if (midWrite && step_ == stopAt) DataMainFiles::WriteSynced(path, bytes.first(bytes.size() / 2));
        Step();
        DataMainFiles::WriteSynced(path, bytes);
    }
    void Remove(const std::string& path) override {
        Step();
        DataMainFiles::Remove(path);
    }
    void Rename(const std::string& from, const std::string& to) override {
        Step();
        DataMainFiles::Rename(from, to);
    }
    void SyncFolder(const std::string& folder) override {
        Step();
        DataMainFiles::SyncFolder(folder);
    }

private:
    void Step() {
        if (step_++ == stopAt) throw Stopped{};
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
    int main, fresh, old; // 0 missing, 1 zero bytes, 2 other object, 3..5 files a, b, c
    DataMainSource want;
    friend void PrintTo(const FileSet& c, std::ostream* os) { *os << c.name; }
};

class DataMainFileSets : public DataMainDamagedFiles, public ::testing::WithParamInterface<FileSet> {};

TEST_P(DataMainFileSets, LoadTakesTheFirstCompleteTable) {
    const FileSet& set = GetParam();
    const Bytes other{0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 2, 'h', 'i', 11};
    const Bytes* contents[] = {nullptr, nullptr, &other, &fileA, &fileB, &fileC};
    const Bytes empty;
    const std::pair<int, const char*> files[] = {
        {set.main, "DataMain.bin"}, {set.fresh, "DataMain_new.bin"}, {set.old, "DataMain_old.bin"}};
    for (const auto& [kind, name] : files)
        if (kind > 0) WriteBytes(dir / name, kind == 1 ? empty : *contents[kind]);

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
    ::testing::Values(FileSet{"AllThree", 3, 4, 5, DataMainSource::Main},
                      FileSet{"OnlyNewAndOld", 0, 4, 5, DataMainSource::New},
                      FileSet{"ZeroMain", 1, 4, 5, DataMainSource::New},
                      FileSet{"ZeroMainAndNew", 1, 1, 5, DataMainSource::Old},
                      FileSet{"AllZero", 1, 1, 1, DataMainSource::Defaults},
                      FileSet{"OtherObjectInMain", 2, 4, 5, DataMainSource::New},
                      FileSet{"OtherObjectEverywhere", 2, 2, 2, DataMainSource::Defaults},
                      FileSet{"OnlyOld", 0, 0, 5, DataMainSource::Old}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Groundwork
