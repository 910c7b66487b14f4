#include "engine/core/Random.h"

namespace {
std::uint64_t draws = 0;
}

std::mt19937& Random::Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    ++draws;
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
}

std::uint64_t Random::DrawCount() { return draws; }
