#pragma once
// Heap allocations made through the global operator new since the program started.
long long AllocationCount();
