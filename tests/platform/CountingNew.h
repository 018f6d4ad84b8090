#pragma once
// Heap allocations made through the global operator new since the program started. Linking
// CountingNew.cpp replaces the global allocation functions of the whole test executable, so an
// executable that counts holds only the tests that mean to.
long long HeapAllocations();
