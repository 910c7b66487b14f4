#pragma once
// One block of raw memory for a table's records or texts, owned and freed by this object. Blocks of
// 1.5 MiB or more come from large pages (see LargePages), so filling a large table costs one
// page fault per 2 MiB; smaller ones from the heap.

#include <cstddef>
#include <utility>

class RecordBlock {
public:
    RecordBlock() = default;
    // Throws std::bad_alloc like new when there is no memory at all.
    explicit RecordBlock(std::size_t bytes);
    RecordBlock(RecordBlock&& other) noexcept
        : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)), large(other.large) {}
    RecordBlock& operator=(RecordBlock&& other) noexcept {
        RecordBlock taken(std::move(other));
        std::swap(data, taken.data);
        std::swap(size, taken.size);
        std::swap(large, taken.large);
        return *this;
    }
    ~RecordBlock();

    std::byte* Data() const { return data; }
    std::size_t Size() const { return size; }

private:
    std::byte* data = nullptr;
    std::size_t size = 0;
    bool large = false;
};
