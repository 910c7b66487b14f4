#pragma once
// Watches the largest single request to the global operator new while it lives, so a test can show
// that a reader sized its buffer from what the file holds rather than from what it claims to hold.
// This test program replaces operator new (LargestAllocation.cpp); one watch at a time.

#include <cstddef>

class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t Bytes() const;
};
