#pragma once
// The stored table of the save store, kept the way the runtime's generic hash table keeps it,
// so that a file written back carries the same change counter, bucket count and entry order.
#include "framework/data/DataMain.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Groundwork {

// One stored value and its check code (0: none). A null value can only come from a file.
struct DataMainST {
    std::optional<DataMainValue> v;
    std::uint16_t s = 0;
    friend bool operator==(const DataMainST&, const DataMainST&) = default;
};

class DataMainTable {
public:
    using Entry = std::pair<DataMainPeremen, DataMainST>;

    DataMainTable() = default;
    // A table as read from a file; the caller has checked the counts fit.
    DataMainTable(std::int32_t version, std::int32_t hashSize, std::vector<Entry> entries)
        : version_(version), hashSize_(hashSize), entries_(std::move(entries)) {}

    const DataMainST* Find(DataMainPeremen key) const;
    // Adds or replaces, counting the change and growing the bucket count like the hash table does.
    void Set(DataMainPeremen key, DataMainST value);

    std::int32_t Version() const { return version_; }
    std::int32_t HashSize() const { return hashSize_; }
    // Entries in the table's enumeration order, which is insertion order (nothing is ever removed).
    const std::vector<Entry>& Entries() const { return entries_; }

    friend bool operator==(const DataMainTable&, const DataMainTable&) = default;

private:
    std::int32_t version_ = 0;
    std::int32_t hashSize_ = 0; // 0 until the first entry, like a hash table never filled
    std::vector<Entry> entries_;
};

} // namespace Groundwork
