/*
 * A ring shared by one writer and one reader through two counters that only grow: a frame's slot
 * is its count modulo the capacity, and the difference of the counters is the fill. Each side
 * stores its own counter with release after touching the samples and loads the other's with
 * acquire.
 */
#include "engine/media/AudioStream.h"

#include "engine/media/AudioClip.h"

#include <algorithm>

// At least one frame, so the modulo by capacity never divides by zero.
AudioStream::AudioStream(std::size_t capacityFrames)
    : ring(std::max<std::size_t>(capacityFrames, 1) * AudioClip::channels), capacity(std::max<std::size_t>(capacityFrames, 1)) {}

std::size_t AudioStream::Room() const {
    // With capacity 4, 6 written and 3 read, 3 frames are in use and 1 is free, in slot 6 % 4 = 2.
    const std::uint64_t used = writeCount.load(std::memory_order_relaxed) - readCount.load(std::memory_order_acquire);
    return capacity - static_cast<std::size_t>(used);
}

std::size_t AudioStream::Write(const float* interleaved, std::size_t frames) {
    const std::size_t count = std::min(frames, Room());
    std::uint64_t at = writeCount.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i, ++at) {
        const std::size_t slot = static_cast<std::size_t>(at % capacity) * AudioClip::channels;
        ring[slot] = interleaved[i * AudioClip::channels];
        ring[slot + 1] = interleaved[i * AudioClip::channels + 1];
    }
    writeCount.store(at, std::memory_order_release);
    return count;
}

std::size_t AudioStream::MixInto(float* out, std::size_t frames, float gain) {
    std::uint64_t at = readCount.load(std::memory_order_relaxed);
    const auto available = static_cast<std::size_t>(writeCount.load(std::memory_order_acquire) - at);
    const std::size_t count = std::min(frames, available);
    for (std::size_t i = 0; i < count; ++i, ++at) {
        const std::size_t slot = static_cast<std::size_t>(at % capacity) * AudioClip::channels;
        out[i * AudioClip::channels] += ring[slot] * gain;
        out[i * AudioClip::channels + 1] += ring[slot + 1] * gain;
    }
    readCount.store(at, std::memory_order_release);
    return count;
}

bool AudioStream::Drained() const {
    // The flag is read first: once it is seen the written count is final, so equal counts mean the
    // end and not a slow writer.
    return finished.load(std::memory_order_acquire) && PlayedFrames() == WrittenFrames();
}

double AudioStream::PlayedSeconds() const {
    return StartSeconds() + static_cast<double>(PlayedFrames()) / AudioClip::sampleRate;
}
