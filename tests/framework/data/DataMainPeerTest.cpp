// Both directions against the runtime's own binary serialiser (mono), through a small C# peer.
#include "framework/data/DataMainManager.h"
#include "framework/data/DataMainNrbf.h"

#include "tests/framework/data/DataMainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cstdio>

namespace Groundwork {
namespace {

using test::ReadBytes;
using test::TempDir;

#ifdef GW_MONO
// The build supplies the runtime and two variants of the peer program, one with ST as a struct and
// one with ST as a class.
constexpr const char* kMono = GW_MONO;
constexpr const char* kPeerStruct = GW_PEER_STRUCT;
constexpr const char* kPeerClass = GW_PEER_CLASS;
#else
// Null pointers keep the tests compiling without the runtime; SetUp sees the null kMono and skips
// them.
constexpr const char* kMono = nullptr;
constexpr const char* kPeerStruct = nullptr;
constexpr const char* kPeerClass = nullptr;
#endif

// The peer's dump format: one "KEY TYPE VALUE CODE" line per entry, floats as their bits.
std::string Dump(const DataMainTable& table) {
    // Follows the order of the table's entries, so comparing two dumps checks order as well as
    // content.
    std::string out;
    for (const auto& [key, st] : table.Entries()) {
        out += std::to_string(static_cast<std::int32_t>(key)) + " ";
        // Null has to be tested first, since the branches below dereference the optional.
        if (!st.v) {
            out += "null";
        } else if (const float* f = std::get_if<float>(&*st.v)) {
            // Eight hex digits and the terminator fit easily. Bits avoid any rounding or
            // formatting difference between the two languages: 1.5f prints as 3fc00000.
            char bits[16];
            std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<std::uint32_t>(*f));
            out += std::string("f ") + bits;
        } else {
            // Indexed by the variant's active alternative, so it relies on int, bool and string
            // being the first three in that order. Floats were handled above and have no letter
            // here.
            const char* type[] = {"i ", "b ", "s "};
            out += type[st.v->index()] + DataMainValueText(*st.v);
        }
        out += " " + std::to_string(st.s) + "\n";
    }
    return out;
}

std::string Effective(const DataMainManager& store) {
    // Walks the declared keys rather than the stored entries, so defaults appear for keys the
    // table lacks. Each declared key must yield a value, because the result is dereferenced.
    std::string out;
    for (const auto& [key, sablon] : DataMain::dictionary())
        out += std::string(DataMainPeremenName(key)) + " " + DataMainValueText(*store.GetDataMain(key)) + "\n";
    return out;
}

class DataMainMonoPeer : public ::testing::Test {
protected:
    TempDir dir;

    // A skip in SetUp also keeps the test body from running, so the null paths never reach Peer.
    void SetUp() override {
        if (!kMono) GTEST_SKIP() << "mcs is not installed: no interop peer";
    }

    static test::ProcessResult Peer(bool classST, std::vector<std::string> args) {
        // Puts the runtime and the chosen program in front, so callers pass only the command and
        // its arguments.
        args.insert(args.begin(), {kMono, classST ? kPeerClass : kPeerStruct});
        return test::Run(args, true);
    }
    // The peer's dump, with a null ST value shown the way our table holds it.
    static std::string PeerDump(bool classST, const std::string& file) {
        auto result = Peer(classST, {"dump", file});
        EXPECT_EQ(result.status, 0) << result.out;
        // A null ST object has no code of its own, so "10 nullst" becomes "10 null 0", which is
        // how Dump shows a null value with code 0. The replacement doesn't contain the searched
        // text, so the loop ends.
        for (std::size_t at; (at = result.out.find(" nullst")) != std::string::npos;) result.out.replace(at, 7, " null 0");
        return result.out;
    }
};

// Byte equality needs the same history and not just the same values. The peer therefore sets
// countCoin to 105 first and to 110 last, matching the set and the plus of 5 here.
TEST_F(DataMainMonoPeer, OurFilesAreTheSerialisersOwnBytes) {
    DataMainManager store(dir.path());
    store.Load();
    store.SetDataMain(DataMainPeremen::countCoin, 105, false);
    store.SetDataMain(DataMainPeremen::speed, 1.5f, false);
    store.SetDataMain(DataMainPeremen::nLevel, 3, false);
    store.SetDataMain(DataMainPeremen::difficulty, 0.25f, false);
    store.PlusDataMain(DataMainPeremen::countCoin, 5, true);
    const std::string file = store.FilePath();

    EXPECT_EQ(PeerDump(false, file), Dump(store.BD()));
    const auto effective = Peer(false, {"effective", file});
    // The lines follow the declared key order, not the order in which the values were set.
    EXPECT_EQ(effective.out, "nLevel 3\ncountCoin 110\nspeed 1.5\ndifficulty 0.25\n");
    EXPECT_EQ(effective.out, Effective(store));

    const std::string theirs = dir / "theirs.bin";
    ASSERT_EQ(Peer(false, {"write", theirs, "countCoin=i:105", "speed=f:1.5", "nLevel=i:3", "difficulty=f:0.25",
                           "countCoin=i:110"})
                  .status,
              0);
    EXPECT_EQ(ReadBytes(file), ReadBytes(theirs));
}

struct PeerCase {
    const char* name;
    bool classST;                 // the serialiser writes ST values by reference
    std::vector<std::string> ops; // see DataMainPeer.cs
    // When false, only the contents are compared, because our writer may lay the same table out
    // differently.
    bool sameBytes;               // our writer gives the peer's bytes back
    friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
};

class DataMainMonoPeerFiles : public DataMainMonoPeer, public ::testing::WithParamInterface<PeerCase> {};

// Runs in two directions: the peer writes and our reader and store must agree with it, then our
// store changes one value and the peer must agree with the rewritten file.
TEST_P(DataMainMonoPeerFiles, LoadInOurStoreWithTheSameValues) {
    const PeerCase& c = GetParam();
    const std::string file = dir / "DataMain.bin";
    std::vector<std::string> args{"write", file};
    args.insert(args.end(), c.ops.begin(), c.ops.end());
    const auto written = Peer(c.classST, args);
    ASSERT_EQ(written.status, 0) << written.out;

    const auto bytes = ReadBytes(file);
    const auto read = ReadDataMainNrbf(*bytes);
    ASSERT_TRUE(read.table) << read.error;
    EXPECT_EQ(Dump(*read.table), PeerDump(c.classST, file));
    if (c.sameBytes) {
        EXPECT_EQ(WriteDataMainNrbf(*read.table), *bytes);
    }

    DataMainManager store(dir.path());
    store.Load();
    ASSERT_EQ(store.LoadedFrom(), DataMainSource::Main);
    // Must be compared before the plus below, which saves over the peer's file.
    EXPECT_EQ(Effective(store), Peer(c.classST, {"effective", file}).out);

    // And back: our rewrite of their table reads in the peer with our change and their other entries.
    store.PlusDataMain(DataMainPeremen::nLevel, 1, true);
    // The struct variant reads the rewrite even when the class variant wrote the original, since
    // our writer stores ST by value.
    EXPECT_EQ(PeerDump(false, file), Dump(store.BD()));
    EXPECT_EQ(Peer(false, {"effective", file}).out, Effective(store));
}

// The rows that don't expect equal bytes either use the class variant or repeat one text object,
// which the runtime writes as a reference. The others hold ST by value without shared texts, and
// there the bytes must match exactly, even after a clear, a removal or a wrong code.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DataMainMonoPeerFiles,
    ::testing::Values(
        PeerCase{"NeverFilled", false, {}, true},
        PeerCase{"Cleared", false, {"nLevel=i:2", "clear"}, true},
        PeerCase{"OnePair", false, {"countCoin=i:105"}, true},
        PeerCase{"EveryValueKind", false, {"nLevel=i:5", "countCoin=s:abc", "speed=b:true", "difficulty=null", "50=f:2.5"}, true},
        PeerCase{"WrongCodes", false, {"nLevel=i:5@7", "countCoin=i:-3@0", "speed=f:3.5@9"}, true},
        PeerCase{"ManyKeys", false, {"10=i:1", "20=i:2", "30=f:3", "40=f:4", "50=i:5", "60=i:6", "70=i:7", "80=i:8"}, true},
        PeerCase{"RemovedAndAddedAgain", false, {"nLevel=i:1", "countCoin=i:2", "speed=f:1", "-nLevel", "difficulty=f:0.75", "nLevel=i:9"}, true},
        PeerCase{"EmptyText", false, {"countCoin=s:", "nLevel=i:2"}, true},
        // The runtime has one empty string object, so its second use is written as a reference.
        PeerCase{"TwoEmptyTexts", false, {"countCoin=s:", "nLevel=i:2", "difficulty=s:"}, false},
        PeerCase{"EmptyTextByReference", true, {"countCoin=shared:", "nLevel=shared:", "speed=s:", "difficulty=f:0.5"}, false},
        PeerCase{"SharedText", false, {"nLevel=shared:ab", "countCoin=shared:ab", "difficulty=f:0.125"}, false},
        PeerCase{"ValuesByReference", true, {"nLevel=i:4", "countCoin=s:x", "speed=f:2"}, false},
        PeerCase{"NullValuesAndSharedText", true, {"nLevel=nullst", "countCoin=shared:t", "difficulty=shared:t", "speed=null"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Groundwork
