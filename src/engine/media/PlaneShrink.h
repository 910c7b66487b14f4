#pragma once
// Shrinks one plane of 8-bit samples to two thirds of its size both ways (1920x1080 to 1280x720,
// its 960x540 chroma to 640x360), averaging the area each new sample covers: every 3 samples a, b,
// c of a row become (2a + b) / 3 and (b + 2c) / 3, and rows the same, so a 3x3 block becomes 2x2
// with weights 4, 2, 2, 1 out of 9, rounded to the nearest. A general scaler spends about 2 ms on a
// 1080p picture's planes whatever its filter; this ratio is the one a 1080p song drawn in a 720p
// window needs, and it runs several times faster.

#include <cstdint>

enum class PlaneShrinkKernel {
    Fastest,   // the vector code the CPU has, else the portable one
    Portable,  // plain C++ only (what other CPUs run)
};

// True when a plane of fromWidth x fromHeight shrinks to toWidth x toHeight by exactly 3:2 both ways.
bool ShrinksByThirds(int fromWidth, int fromHeight, int toWidth, int toHeight);

// Writes the toWidth x toHeight shrunk plane (rows toPitch apart) from the plane at `from` (rows
// fromPitch apart, toWidth * 3 / 2 x toHeight * 3 / 2 samples read). Only the first toWidth bytes
// of each row are written. ShrinksByThirds must hold.
void ShrinkPlaneByThirds(const std::uint8_t* from, int fromPitch, std::uint8_t* to, int toPitch, int toWidth, int toHeight,
                         PlaneShrinkKernel kernel = PlaneShrinkKernel::Fastest);
