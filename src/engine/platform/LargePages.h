#pragma once
// Anonymous memory in whole 2 MiB regions that the kernel may back with huge pages, for large
// structures filled in one go: one page fault per region instead of one per 4 KiB page. Where huge
// pages are not available the regions are ordinary memory.

#include "engine/core/Result.h"

#include <cstddef>

class LargePages {
public:
    static constexpr std::size_t regionSize = std::size_t{2} << 20;

    // A region of bytes (rounded up to whole regions), aligned to a region, zero-filled.
    static Result<void*> Map(std::size_t bytes);
    // Gives back what Map returned for the same byte count.
    static void Unmap(void* region, std::size_t bytes);
    static std::size_t RoundUp(std::size_t bytes) { return (bytes + regionSize - 1) / regionSize * regionSize; }
};
