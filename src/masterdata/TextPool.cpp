#include "masterdata/TextPool.h"

#include <algorithm>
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
        std::size_t blockSize = firstBlockSize;
        if (!blocks.empty()) blockSize = blocks.back().Size() >= lastSmallBlockSize ? largeBlockSize : blocks.back().Size() * 2;
        // A text of more than a quarter block gets a block of its own, so the current block's rest
        // is not given up for it.
        if (size > blockSize / 4) {
            blocks.emplace_back(size);
            blockBytes += size;
            return reinterpret_cast<char*>(blocks.back().Data());
        }
        blocks.emplace_back(blockSize);
        blockBytes += blockSize;
        next = reinterpret_cast<char*>(blocks.back().Data());
        left = blockSize;
    }
    char* at = next;
    next += size;
    left -= size;
    return at;
}
