#pragma once
// While alive on a thread, the leak checker ignores what that thread allocates. Graphics drivers
// (Mesa) keep some of their allocations for the life of the process and unload themselves before
// the check, so their blocks cannot even be named; the calls into them are wrapped in this.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
namespace eng {
struct DriverAllocations {
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};
} // namespace eng
#else
namespace eng {
struct DriverAllocations {};
} // namespace eng
#endif
