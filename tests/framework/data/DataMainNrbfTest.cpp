/*
 * Checks the table type and its binary reader and writer without touching the disk. Valid tables
 * are written, read back and written again, and both the contents and the bytes must survive.
 * Invalid streams are mostly made by editing the bytes of one small valid table, so that each
 * differs from a good stream in one respect and must fail with its own error text. The byte
 * offsets used for those edits are found by searching the stream at start-up, after the table has
 * been written.
 */
#include "framework/data/DataMainNrbf.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <bit>
#include <limits>
#include <string_view>

namespace Groundwork {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Applies the pairs through Set in list order, so the insertion order and change count come out as
// they would for a store filled the same way.
DataMainTable Table(std::initializer_list<DataMainTable::Entry> sets) {
    DataMainTable t;
    for (const auto& [k, st] : sets) t.Set(k, st);
    return t;
}

// Lets tests use numbers that need not be declared keys, such as 99 or -5; the table accepts them.
constexpr auto K(int k) { return static_cast<DataMainPeremen>(k); }

// The size depends on distinct keys: setting 10 twice takes one slot, so three keys fit in 3
// buckets and the fourth grows them to 7. The eighth key forces 17, which holds all 12. Version
// counts every Set, including the overwrite: 5 plus 8 is 13.
TEST(DataMainTable, CountsChangesAndGrowsBucketsLikeTheHashTable) {
    DataMainTable t;
    EXPECT_EQ(t.HashSize(), 0);
    t.Set(K(10), {1, 0});
    EXPECT_EQ(t.HashSize(), 3);
    t.Set(K(10), {2, 0});
    t.Set(K(20), {1, 0});
    t.Set(K(30), {1, 0});
    EXPECT_EQ(t.HashSize(), 3);
    t.Set(K(40), {1, 0});
    EXPECT_EQ(t.HashSize(), 7);
    for (int k = 50; k < 58; ++k) t.Set(K(k), {k, 0});
    EXPECT_EQ(t.HashSize(), 17);
    EXPECT_EQ(t.Version(), 13);
    EXPECT_EQ(t.Entries().front().second.v, DataMainValue(2));
}

struct RoundTrip {
    const char* name;
    DataMainTable table;
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
};

class DataMainNrbfRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DataMainNrbfRoundTrip, ReadsBackWhatItWrote) {
    const Bytes bytes = WriteDataMainNrbf(GetParam().table);
    const auto read = ReadDataMainNrbf(bytes);
    ASSERT_TRUE(read.table) << read.error;
    EXPECT_EQ(*read.table, GetParam().table);
    // Comparing bytes catches what comparing values can't: -0.0f equals 0.0f, so a lost sign would
    // pass the check above.
    EXPECT_EQ(WriteDataMainNrbf(*read.table), bytes);
}

const float kNaN = std::bit_cast<float>(0x7FC01234u);

INSTANTIATE_TEST_SUITE_P(
    Tables, DataMainNrbfRoundTrip,
    ::testing::Values(
        RoundTrip{"NeverFilled", {}},
        RoundTrip{"EmptiedBuckets", DataMainTable(9, 3, {})},
        RoundTrip{"OnePair", Table({{K(20), {105, 4321}}})},
        RoundTrip{"EveryValueKind",
                  Table({{K(10), {std::string("h\xC3\xA9llo"), 7}},
                         {K(20), {true, 1}},
                         {K(30), {std::nullopt, 0}},
                         {K(40), {-0.0f, 0}},
                         {K(-5), {std::numeric_limits<std::int32_t>::min(), 65535}},
                         {K(99), {std::string(200, 'x'), 0}}})},
        RoundTrip{"EmptyTexts", Table({{K(20), {std::string(), 0}}, {K(10), {std::string(), 9}}, {K(30), {1.5f, 0}}})},
        RoundTrip{"GrownBuckets", [] {
                      DataMainTable t;
                      // Even k stores an int and odd k a float, so key 20 holds 2 and key 30 holds
                      // 1.5. Twenty keys push the table past 17 buckets.
                      for (int k = 0; k < 20; ++k) t.Set(K(k * 10), {k % 2 ? DataMainValue(k * 0.5f) : DataMainValue(k), 0});
                      return t;
                  }()}),
    [](const auto& info) { return std::string(info.param.name); });

// A NaN never equals itself, so the round-trip comparison can't be used for it. The bit pattern is
// compared instead, including the payload.
TEST(DataMainNrbf, KeepsFloatBitsExactly) {
    const auto read = ReadDataMainNrbf(WriteDataMainNrbf(Table({{K(30), {kNaN, 0}}})));
    ASSERT_TRUE(read.table);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(*read.table->Entries()[0].second.v)), 0x7FC01234u);
}

// Valid streams edited into something the serialiser never writes for such a table.
Bytes Replace(Bytes bytes, std::string_view from, std::string_view to, bool all = true) {
    // Overwrites in place, so both texts must have the same length. That also keeps the length
    // prefixes in the stream correct, and the reader fails on the content rather than on the
    // framing.
    for (auto it = bytes.begin();;) {
        it = std::search(it, bytes.end(), from.begin(), from.end());
        if (it == bytes.end()) break;
        std::copy(to.begin(), to.end(), it);
        it += static_cast<std::ptrdiff_t>(from.size());
        if (!all) break;
    }
    return bytes;
}

Bytes Patched(Bytes bytes, std::size_t at, std::uint8_t value) {
    // at() throws if the offset is out of range, which is what a failed Find leads to, so an edit
    // can't silently miss.
    bytes.at(at) = value;
    return bytes;
}

struct Rejected {
    const char* name;
    Bytes bytes;
    const char* why; // part of the error, so each case fails for its own reason
    friend void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }
};

class DataMainNrbfRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(DataMainNrbfRejects, IsNotATable) {
    const auto read = ReadDataMainNrbf(GetParam().bytes);
    EXPECT_FALSE(read.table);
    EXPECT_TRUE(read.error.starts_with("not a table")) << read.error;
    // The specific text matters: without it, a case could pass because an unrelated check refused
    // the stream first.
    EXPECT_NE(read.error.find(GetParam().why), std::string::npos) << read.error;
}

// Must be defined before the offsets below, which search it during their own initialisation.
// Globals in one source file are initialised in order of definition.
const Bytes kTwo = WriteDataMainNrbf(Table({{K(10), {3, 0}}, {K(20), {4, 0}}}));

std::size_t Find(const Bytes& b, std::initializer_list<std::uint8_t> needle, std::size_t from = 0) {
    // Returns the size of the buffer when nothing matches.
    return static_cast<std::size_t>(std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), needle.begin(), needle.end()) - b.begin());
}

// The key value 20 of the second pair is the int right after the second ClassWithId of the key.
const std::size_t kSecondKey = Find(kTwo, {0x14, 0x00, 0x00, 0x00});
// The boxed 3 of the first pair: MemberPrimitiveTyped, Int32, 3.
const std::size_t kFirstValueType = Find(kTwo, {0x08, 0x08, 0x03, 0x00, 0x00, 0x00}) + 1;

// The 7 before "Ver" is the length prefix of "Version", which ties the match to the start of that
// name. DuplicateKey turns the second key, 20, into 10. MorePairsThanBuckets lowers HashSize from
// 3 to 1 while two pairs remain.
INSTANTIATE_TEST_SUITE_P(
    Streams, DataMainNrbfRejects,
    ::testing::Values(
        Rejected{"Empty", {}, "truncated"},
        Rejected{"StringRoot", {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 2, 'h', 'i', 11}, "root is not of the expected type"},
        Rejected{"OtherKeyType", Replace(kTwo, "Groundwork.DataMainPeremen", "Groundwork.DataMainPeremex"), "root is not of the expected type"},
        Rejected{"OtherAssembly", Replace(kTwo, "Assembly-Groundwork", "Assembly-Groundworx"), "root is not of the expected type"},
        Rejected{"OtherRootClass", Replace(kTwo, "Generic.Dictionary`2", "Generic.SortedList`2"), "root is not of the expected type"},
        Rejected{"UnknownMember", Replace(kTwo, "\x07" "Ver", "\x07" "Vxr", false), "unexpected member Vxrsion"},
        Rejected{"DuplicateKey", Patched(kTwo, kSecondKey, 10), "a key appears twice"},
        Rejected{"ValueOfOtherPrimitiveType", Patched(kTwo, kFirstValueType, 15), "another primitive type"},
        Rejected{"MorePairsThanBuckets", Patched(kTwo, Find(kTwo, {0x03, 0x00, 0x00, 0x00, 0x09, 0x03}), 1), "more pairs than HashSize"},
        Rejected{"StreamVersion2", Patched(kTwo, 9, 2), "unsupported stream version"},
        Rejected{"NoMessageEnd", Bytes(kTwo.begin(), kTwo.end() - 1), "truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataMainNrbf, HostileLengthsAreRefusedWithoutAllocating) {
    // A pair array claiming 2^31-1 elements, then a run of 2^31-1 nulls.
    Bytes b = kTwo;
    const std::size_t array = Find(b, {0x07, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    // Find returns the buffer size on a miss, and the writes below use unchecked indexing, so the
    // test must stop here in that case.
    ASSERT_LT(array, b.size());
    // The length follows the ten matched bytes in little-endian order: FF FF FF 7F is 2147483647.
    for (int i = 0; i < 4; ++i) b[array + 10 + i] = i == 3 ? 0x7F : 0xFF;
    EXPECT_NE(ReadDataMainNrbf(b).error.find("array too large"), std::string::npos);
    // An object array of 1000 whose null run claims 2^31-1 elements.
    const auto run = ReadDataMainNrbf(Bytes{0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 16, 1, 0, 0, 0,
                                            0xE8, 0x03, 0, 0, 14, 0xFF, 0xFF, 0xFF, 0x7F, 11});
    EXPECT_NE(run.error.find("null run past the array's end"), std::string::npos) << run.error;
}

} // namespace
} // namespace Groundwork
