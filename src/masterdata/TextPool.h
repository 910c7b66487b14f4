#pragma once
// The texts of one loaded table, each copied once into large blocks that never move: a view handed
// out stays valid for as long as the pool, whatever is added after it. Texts that repeat across
// rows (a category, a date) can be interned so that all rows share one copy.

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

class TextPool {
public:
    // A copy of the text in the pool ("" needs no copy).
    std::string_view Store(std::string_view text);
    // The pool's copy of an equal text stored by Intern before, else a new copy.
    std::string_view Intern(std::string_view text);

    // Bytes held in blocks (what the texts cost beyond the records that view them).
    std::size_t BlockBytes() const { return blockBytes; }

private:
    static constexpr std::size_t blockSize = 64 * 1024;
    char* Allocate(std::size_t size);

    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t blockBytes = 0;
    std::unordered_set<std::string_view> interned;
};
