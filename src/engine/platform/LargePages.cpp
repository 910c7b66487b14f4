#include "engine/platform/LargePages.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

Result<void*> LargePages::Map(std::size_t bytes) {
    if (bytes == 0) return Fail("cannot map an empty region");
    std::size_t size = RoundUp(bytes);
    // One region more than asked, then the unaligned ends cut off: a huge page needs an aligned range.
    std::size_t mapped = size + regionSize;
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return Fail(fmt::format("cannot map {} bytes: {}", size, std::strerror(errno)));
    auto address = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t aligned = (address + regionSize - 1) / regionSize * regionSize;
    if (aligned > address) ::munmap(start, aligned - address);
    std::uintptr_t end = address + mapped;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Advice only: without transparent huge pages the region stays in small pages.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void LargePages::Unmap(void* region, std::size_t bytes) {
    if (region) ::munmap(region, RoundUp(bytes));
}
