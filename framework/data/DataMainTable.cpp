/*
 * Entries sit in a plain vector that lookups scan from the front; no buckets exist here, and the
 * bucket count is just a number worked out alongside. Set is the one mutator: it picks the first
 * count, grows it through the prime helpers when the entries fill it, and advances the change
 * counter.
 */
#include "framework/data/DataMainTable.h"

#include <array>
#include <limits>

namespace Groundwork {

namespace {

// The hash table's bucket counts: its table of primes, then the next suitable prime.
constexpr std::array<std::int32_t, 72> kPrimes{
    3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,     353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363,  156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897,  1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
constexpr std::int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;

bool IsPrime(std::int64_t candidate) {
    if ((candidate & 1) == 0) return candidate == 2;
    for (std::int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2)
        if (candidate % divisor == 0) return false;
    return true;
}

// Smallest listed prime not below min, so 0 gives 3 and 14 gives 17. Past the list it tries odd
// numbers, passing over primes that are one more than a multiple of 101.
std::int32_t GetPrime(std::int32_t min) {
    for (std::int32_t prime : kPrimes)
        if (prime >= min) return prime;
    for (std::int64_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0) return static_cast<std::int32_t>(i);
    return min;
}

// Doubles in 64 bits so the product cannot overflow before it is compared with the cap: 3 becomes
// 6, then prime 7.
std::int32_t ExpandPrime(std::int32_t oldSize) {
    const std::int64_t newSize = 2 * static_cast<std::int64_t>(oldSize);
    if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
    return GetPrime(static_cast<std::int32_t>(newSize));
}

// Goes through unsigned because signed overflow is undefined; the largest value wraps to the
// smallest.
std::int32_t Next(std::int32_t version) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(version) + 1u);
}

} // namespace

// The pointer refers into the vector, so a Set that adds an entry may invalidate it.
const DataMainST* DataMainTable::Find(DataMainPeremen key) const {
    for (const auto& [k, st] : entries_)
        if (k == key) return &st;
    return nullptr;
}

void DataMainTable::Set(DataMainPeremen key, DataMainST value) {
    if (hashSize_ == 0) hashSize_ = GetPrime(0);
    for (auto& [k, st] : entries_) {
        // Replacing keeps the entry's position and the bucket count but still counts as a change,
        // even for an equal value.
        if (k == key) {
            st = std::move(value);
            version_ = Next(version_);
            return;
        }
    }
    const auto count = static_cast<std::int32_t>(entries_.size());
    // Tested before the insert: the fourth entry finds 3 of 3 used and raises the count to 7.
    if (count >= hashSize_) hashSize_ = ExpandPrime(count);
    entries_.emplace_back(key, std::move(value));
    version_ = Next(version_);
}

} // namespace Groundwork
