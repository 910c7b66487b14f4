// The 3:2 plane shrink against the area average written out sample by sample, with each kernel, on
// content that reaches both ends of the byte range and on rows with margins past their width.

#include "engine/media/PlaneShrink.h"

#include "media/ShrinkReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
constexpr std::uint8_t untouched = 0xa5;

// Mostly noise, with runs of 255 and 0 (the largest sums, and rounding at either end).
std::vector<std::uint8_t> OddContent(int pitch, int rows) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(pitch) * rows);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < plane.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 24;
        plane[i] = pick < 40 ? 255 : pick < 60 ? 0 : static_cast<std::uint8_t>(state >> 13);
    }
    return plane;
}
}  // namespace

TEST(PlaneShrinkTest, MatchesTheAreaAverageAndWritesOnlyEachRowsWidth) {
    EXPECT_TRUE(ShrinksByThirds(1920, 1080, 1280, 720));
    EXPECT_TRUE(ShrinksByThirds(960, 540, 640, 360));
    EXPECT_FALSE(ShrinksByThirds(1920, 1080, 1280, 721));
    EXPECT_FALSE(ShrinksByThirds(1921, 1080, 1280, 720));
    EXPECT_FALSE(ShrinksByThirds(0, 0, 0, 0));

    struct Case {
        int toWidth, toHeight, fromMargin, toMargin;
    };
    // Smaller than one vector step, exactly one, steps and a few pairs after them, a wide plane;
    // margins odd and even.
    const Case cases[] = {{2, 2, 0, 0}, {30, 4, 1, 3}, {32, 2, 0, 0}, {34, 6, 5, 1}, {100, 8, 7, 13}, {640, 12, 64, 0}};
    for (const auto kernel : {PlaneShrinkKernel::Fastest, PlaneShrinkKernel::Portable}) {
        for (const Case c : cases) {
            SCOPED_TRACE(testing::Message() << c.toWidth << "x" << c.toHeight << " margins " << c.fromMargin << "/"
                                            << c.toMargin << (kernel == PlaneShrinkKernel::Portable ? " portable" : ""));
            const int fromWidth = c.toWidth * 3 / 2, fromHeight = c.toHeight * 3 / 2;
            const int fromPitch = fromWidth + c.fromMargin, toPitch = c.toWidth + c.toMargin;
            const std::vector<std::uint8_t> from = OddContent(fromPitch, fromHeight);
            std::vector<std::uint8_t> to(static_cast<std::size_t>(toPitch) * (c.toHeight + 1), untouched);
            ShrinkPlaneByThirds(from.data(), fromPitch, to.data(), toPitch, c.toWidth, c.toHeight, kernel);
            for (int y = 0; y < c.toHeight + 1; ++y)
                for (int x = 0; x < toPitch; ++x) {
                    const bool inside = y < c.toHeight && x < c.toWidth;
                    const int expected = inside ? ThirdsReference(from.data(), fromPitch, x, y) : untouched;
                    ASSERT_EQ(to[static_cast<std::size_t>(y * toPitch + x)], expected)
                        << (inside ? "sample" : "outside the plane") << " at " << x << "," << y;
                }
        }
    }
}
