/*
 * Draws from one shared generator, randomly seeded on first use. Numbers queued ahead are handed
 * out by Range() first; Value() leaves them alone. Seed() restarts the sequence, the count and the
 * queue together.
 */
#include "engine/core/Random.h"

#include "engine/core/Log.h"

#include <deque>

namespace {
std::uint64_t draws = 0;
std::deque<int> queued;
}

std::mt19937& Random::Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range neither counts as a draw nor uses up a queued number.
    if (maxExclusive <= minInclusive) return minInclusive;
    ++draws;
    if (!queued.empty()) {
        const int next = queued.front();
        queued.pop_front();
        // A queued 7 asked for in [0, 5) discards the whole queue, and the generator answers
        // instead.
        if (next >= minInclusive && next < maxExclusive) return next;
        Log::Warning("queued number {} does not fit [{}, {}): the queue is dropped", next, minInclusive, maxExclusive);
        queued.clear();
    }
    std::uniform_int_distribution<int> distribution(minInclusive, maxExclusive - 1);
    return distribution(Generator());
}

float Random::Value() {
    ++draws;
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    return distribution(Generator());
}

void Random::Seed(std::uint32_t seed) {
    Generator().seed(seed);
    draws = 0;
    queued.clear();
}

std::uint64_t Random::DrawCount() { return draws; }

void Random::QueueDraws(std::vector<int> numbers) { queued.assign(numbers.begin(), numbers.end()); }
