/*
 * Replaces the global new and delete operators with ones over malloc and free that can count their
 * calls. The new forms go through Allocate and the delete forms through Release, which count while
 * the calling thread's flag is on. Opening a CountedAllocations zeroes that thread's counts and
 * sets the flag; closing it clears the flag. The state belongs to the thread, not the object, so a
 * nested scope restarts the outer one's counts and ends its counting on closing.
 */
#include "CountedAllocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local AllocationCount counted;

void* Allocate(std::size_t size, std::size_t alignment) {
    // Counted before the attempt, so a request that fails is counted too.
    if (counting) ++counted.allocations;
    // malloc(0) may return null, which AllocateOrThrow would report as being out of memory.
    if (size == 0) size = 1;
    void* memory = nullptr;
    // The unaligned forms pass 0 and land here. posix_memalign rejects alignments smaller than a
    // pointer.
    if (alignment <= alignof(std::max_align_t))
        memory = std::malloc(size);
    else if (posix_memalign(&memory, alignment, size) != 0)
        memory = nullptr;
    return memory;
}

void Release(void* memory) {
    // Deleting null is legal and frees nothing, so it is not counted.
    if (!memory) return;
    if (counting) ++counted.releases;
    // free accepts memory from both malloc and posix_memalign, so the delete forms can ignore size
    // and alignment.
    std::free(memory);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* memory = Allocate(size, alignment);
    if (!memory) throw std::bad_alloc();
    return memory;
}
}  // namespace

CountedAllocations::CountedAllocations() {
    counted = {};
    counting = true;
}

CountedAllocations::~CountedAllocations() { counting = false; }

AllocationCount CountedAllocations::Count() const { return counted; }

// Every form of the global allocation functions, so that each release meets its own allocator.
void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, static_cast<std::size_t>(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, static_cast<std::size_t>(alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { Release(memory); }
