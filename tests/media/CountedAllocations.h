#pragma once
// Counts the heap allocations and releases made by the calling thread while a scope is open. The
// media test program replaces the global allocation functions to do it (CountedAllocations.cpp).

#include <cstdint>

struct AllocationCount {
    std::int64_t allocations = 0;
    std::int64_t releases = 0;
};

class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    AllocationCount Count() const;
};
