#pragma once
// The area average of a 3:2 shrink written out sample by sample: output (x, y) covers two thirds
// of a 3x3 block's corner, so its weights are the products of (2, 1, 0) or (0, 1, 2) along each
// axis, out of 9, rounded to the nearest.

#include <cstdint>

inline std::uint8_t ThirdsReference(const std::uint8_t* from, int fromPitch, int x, int y) {
    constexpr int weights[2][3] = {{2, 1, 0}, {0, 1, 2}};
    const int column = x / 2 * 3, row = y / 2 * 3;
    int sum = 0;
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            sum += weights[y % 2][dy] * weights[x % 2][dx] * from[(row + dy) * fromPitch + column + dx];
    return static_cast<std::uint8_t>((sum + 4) / 9);
}
