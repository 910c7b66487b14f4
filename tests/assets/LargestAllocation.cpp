/*
 * Replaces the global operator new and records the largest size requested while a
 * LargestAllocation lives, in atomics that all threads share.
 */
#include "LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void Note(std::size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the stored maximum is at least this
    // size.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
}  // namespace

LargestAllocation::LargestAllocation() {
    largest = 0;
    watching = true;
}

LargestAllocation::~LargestAllocation() { watching = false; }

std::size_t LargestAllocation::Bytes() const { return largest.load(); }

// The replacements every other form of new and delete falls back on.
void* operator new(std::size_t size) {
    Note(size);
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
