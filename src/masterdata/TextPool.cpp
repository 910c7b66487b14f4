#include "masterdata/TextPool.h"

#include <cstring>

std::string_view TextPool::Store(std::string_view text) {
    if (text.empty()) return {};
    char* copy = Allocate(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

std::string_view TextPool::Intern(std::string_view text) {
    if (text.empty()) return {};
    auto found = interned.find(text);
    if (found != interned.end()) return *found;
    std::string_view copy = Store(text);
    interned.insert(copy);
    return copy;
}

char* TextPool::Allocate(std::size_t size) {
    if (size > left) {
        // A text of more than a quarter block gets a block of its own, so the current block's rest
        // is not given up for it.
        bool alone = size > blockSize / 4;
        std::size_t bytes = alone ? size : blockSize;
        blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        blockBytes += bytes;
        if (alone) return blocks.back().get();
        next = blocks.back().get();
        left = bytes;
    }
    char* at = next;
    next += size;
    left -= size;
    return at;
}
