#pragma once
// The save file: one binary object-serialisation stream (MS-NRBF) whose root is the stored table,
// laid out record for record as the runtime's standard binary serialiser lays out its generic hash
// table Dictionary<Groundwork.DataMainPeremen, Groundwork.DataMainManager+ST>.
#include "framework/data/DataMainTable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Groundwork {

inline constexpr const char* kDataMainAssembly = "Assembly-Groundwork, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> WriteDataMainNrbf(const DataMainTable& table);

struct DataMainNrbfResult {
    std::optional<DataMainTable> table; // empty: the stream is not a table of the expected kind
    std::string error;                  // why not, with the byte offset where it is known
};

// Accepts every layout the serialiser produces for such a table (values inline or by reference,
// class records repeated by id, null values, any entry order and bucket count) and nothing else.
// Never reads outside `bytes` and bounds what it allocates by the input's size.
DataMainNrbfResult ReadDataMainNrbf(std::span<const std::uint8_t> bytes);

} // namespace Groundwork
