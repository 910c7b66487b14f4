/*
 * Checks that mapped regions are zeroed, aligned to regionSize and writable up to their rounded-up
 * end, and that mapping zero bytes fails.
 */
#include "engine/platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LargePages, RegionsAreAlignedZeroedAndWritableToTheirEnd) {
    for (std::size_t bytes : {std::size_t{1}, LargePages::regionSize, LargePages::regionSize + 1, 3 * LargePages::regionSize}) {
        SCOPED_TRACE(bytes);
        auto region = LargePages::Map(bytes);
        ASSERT_TRUE(region) << region.Error();
        auto* data = static_cast<unsigned char*>(region.Value());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % LargePages::regionSize, 0u);
        std::size_t size = LargePages::RoundUp(bytes);
        EXPECT_EQ(size % LargePages::regionSize, 0u);
        EXPECT_GE(size, bytes);
        EXPECT_EQ(data[0], 0);
        EXPECT_EQ(data[size - 1], 0);
        // Fills the whole rounded size, not just the request: asking for one byte must still give
        // regionSize writable bytes.
        std::memset(data, 0xab, size);
        EXPECT_EQ(data[size - 1], 0xab);
        LargePages::Unmap(data, bytes);
    }
    EXPECT_FALSE(LargePages::Map(0));
}

}  // namespace
