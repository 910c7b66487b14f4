#include "masterdata/RecordBlock.h"

#include "engine/platform/LargePages.h"

#include <new>

RecordBlock::RecordBlock(std::size_t bytes) : size(bytes) {
    // A huge page is resident as a whole: only blocks that fill most of one are worth it.
    if (bytes >= LargePages::regionSize / 4 * 3) {
        auto region = LargePages::Map(bytes);
        if (region) {
            data = static_cast<std::byte*>(region.Value());
            large = true;
            return;
        }
    }
    data = static_cast<std::byte*>(::operator new(bytes, std::align_val_t{alignof(std::max_align_t)}));
}

RecordBlock::~RecordBlock() {
    if (!data) return;
    if (large) LargePages::Unmap(data, size);
    else ::operator delete(data, std::align_val_t{alignof(std::max_align_t)});
}
