// Fuzzes the save-file parser: any input either is refused or gives a table that writes and reads
// back to the same bytes. Crashes, hangs and sanitizer reports are the failures libFuzzer looks for.
#include "framework/data/DataMainNrbf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = Groundwork::ReadDataMainNrbf({data, size});
    if (!read.table) return 0;
    const auto bytes = Groundwork::WriteDataMainNrbf(*read.table);
    const auto again = Groundwork::ReadDataMainNrbf(bytes);
    // Compared as bytes: tables holding NaN never compare equal.
    if (!again.table || Groundwork::WriteDataMainNrbf(*again.table) != bytes) __builtin_trap();
    return 0;
}
