#pragma once
// Converts decoded pictures to 32-bit pixels (bytes B, G, R, A) at the size they are drawn.
// A picture drawn smaller than it is first shrinks in its own planes and is then converted at its
// new size: FFmpeg converts YUV to RGB without scaling on a fast path of its own, so the two steps
// cost well under the one that converts while it scales. Used by one thread at a time.

#include <cstdint>

struct AVFrame;
struct SwsContext;

class VideoScaler {
public:
    VideoScaler() = default;
    ~VideoScaler();
    VideoScaler(const VideoScaler&) = delete;
    VideoScaler& operator=(const VideoScaler&) = delete;

    // Writes `picture` into `pixels` (rows `pitchBytes` apart) at width x height; false when the
    // picture's format cannot be converted or memory runs out.
    bool Convert(const AVFrame& picture, std::uint8_t* pixels, int pitchBytes, int width, int height);

private:
    // The picture shrunk in its own format, for pictures drawn smaller; null when it is not needed.
    const AVFrame* Shrunk(const AVFrame& picture, int width, int height);

    SwsContext* shrinking = nullptr;
    SwsContext* converting = nullptr;
    AVFrame* shrunk = nullptr;
};
