#pragma once
// The texts of one loaded table, each copied once into large blocks that never move: a view handed
// out stays valid for as long as the pool, whatever is added after it. Texts that repeat across
// rows (a category, a date) can be interned so that all rows share one copy.

#include "masterdata/RecordBlock.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class TextPool {
public:
    TextPool() = default;
    // A moved-from pool is empty: its rest of a block went with the blocks.
    TextPool(TextPool&& other) noexcept
        : blocks(std::move(other.blocks)), next(std::exchange(other.next, nullptr)), left(std::exchange(other.left, 0)),
          blockBytes(std::exchange(other.blockBytes, 0)), interned(std::move(other.interned)) {
        other.blocks.clear();
        other.interned.clear();
    }
    TextPool& operator=(TextPool&& other) noexcept {
        TextPool taken(std::move(other));
        std::swap(blocks, taken.blocks);
        std::swap(next, taken.next);
        std::swap(left, taken.left);
        std::swap(blockBytes, taken.blockBytes);
        std::swap(interned, taken.interned);
        return *this;
    }

    // A copy of the text in the pool ("" needs no copy).
    std::string_view Store(std::string_view text);
    // The pool's copy of an equal text stored by Intern before, else a new copy.
    std::string_view Intern(std::string_view text);

    // Bytes held in blocks (what the texts cost beyond the records that view them).
    std::size_t BlockBytes() const { return blockBytes; }

private:
    // Blocks double from the first size while below a quarter MiB, so a small table stays small;
    // after that each block is one large page.
    static constexpr std::size_t firstBlockSize = 64 * 1024;
    static constexpr std::size_t lastSmallBlockSize = 256 * 1024;
    static constexpr std::size_t largeBlockSize = 2 * 1024 * 1024;
    char* Allocate(std::size_t size);

    std::vector<RecordBlock> blocks;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t blockBytes = 0;
    std::unordered_set<std::string_view> interned;
};
