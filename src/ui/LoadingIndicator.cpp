/*
 * Lights one dot at a time, chosen from the clock alone, so no position is kept between frames.
 */
#include "ui/LoadingIndicator.h"

#include "engine/core/Time.h"
#include "engine/widgets/Image.h"

#include <cmath>

void LoadingIndicator::Update() {
    if (dots.empty() || period <= 0) return;
    // With 4 dots and a period of 2, time 5 gives phase 0.5 and lights index 2.
    const double phase = std::fmod(Time::Now(), static_cast<double>(period)) / period;
    const auto litIndex = static_cast<std::size_t>(phase * static_cast<double>(dots.size())) % dots.size();
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (Image* dot = dots[i].Get()) dot->color = i == litIndex ? lit : dim;
}
