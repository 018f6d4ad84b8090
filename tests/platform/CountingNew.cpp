/*
 * Backs operator new with malloc and operator delete with free, adding one to a plain counter
 * before each attempt, so a failed request counts too.
 */
#include "CountingNew.h"

#include <cstdlib>
#include <new>

namespace {
long long g_allocations = 0;
void* Allocate(std::size_t size) {
    ++g_allocations;
    // malloc(0) may return null, which would read as a failure here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

long long HeapAllocations() { return g_allocations; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
