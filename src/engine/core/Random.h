#pragma once
// The engine's random generator: one process-wide stream, seedable for tests.

#include <cstdint>
#include <random>
#include <vector>

class Random {
public:
    // A whole number drawn uniformly from [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A number drawn uniformly from [0, 1).
    static float Value();
    // Seeds the stream and drops any queued numbers.
    static void Seed(std::uint32_t seed);
    // How many numbers have been drawn since the last seed (tests use it to see that nothing was drawn).
    static std::uint64_t DrawCount();
    // The next Range calls answer these numbers, in order, without touching the stream, so a test
    // can put exactly the numbers it needs in front of the code under test. A queued number that
    // does not fit the asked range drops the rest of the queue, and the stream answers.
    static void QueueDraws(std::vector<int> numbers);

private:
    static std::mt19937& Generator();
};
