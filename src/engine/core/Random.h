#pragma once
// The engine's random generator: one process-wide stream, seedable for tests.

#include <cstdint>
#include <random>

class Random {
public:
    // A whole number drawn uniformly from [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A number drawn uniformly from [0, 1).
    static float Value();
    static void Seed(std::uint32_t seed);
    // How many numbers have been drawn since the last seed (tests use it to see that nothing was drawn).
    static std::uint64_t DrawCount();

private:
    static std::mt19937& Generator();
};
