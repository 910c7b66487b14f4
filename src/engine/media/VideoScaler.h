#pragma once
// Converts decoded pictures to 32-bit pixels (bytes B, G, R, A) at the size they are drawn.
// A picture drawn smaller than it is first shrinks in its own planes and is then converted at its
// new size: FFmpeg converts YUV to RGB without scaling on a fast path of its own, so the two steps
// cost well under the one that converts while it scales. Used by one thread at a time.

#include <cstdint>

struct AVBufferPool;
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
    // A new frame of `picture` at width x height in its own format (shrunk, or copied at its own
    // size), its memory from a pool the scaler keeps (it may outlive the scaler); null when the
    // size is larger either way, the format cannot be shrunk in its planes, or memory runs out.
    AVFrame* PooledCopy(const AVFrame& picture, int width, int height);

private:
    // The picture shrunk in its own format, for pictures drawn smaller; null when it is not needed.
    const AVFrame* Shrunk(const AVFrame& picture, int width, int height);
    bool Shrink(const AVFrame& picture, AVFrame& into);

    // The pool's buffers are of this size and format.
    AVBufferPool* pool = nullptr;
    int poolBytes = 0;

    SwsContext* shrinking = nullptr;
    SwsContext* converting = nullptr;
    AVFrame* shrunk = nullptr;
    // Where pictures whose rows end inside one of FFmpeg's blocks are converted before they are copied.
    AVFrame* roomy = nullptr;
};
