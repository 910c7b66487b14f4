#pragma once
// A stream of sound written while it plays: a fixed ring of 48 kHz stereo float frames with one
// writer (a decoding thread) and one reader (the mixer's render side). Neither side locks or
// allocates; the room is made once, on the main thread. The reader's count of frames played is the
// clock of whatever the sound belongs to (a video's audio clock).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class AudioStream {
public:
    explicit AudioStream(std::size_t capacityFrames);
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Writer: frames there is room for now; copies as many of `frames` as fit and says how many.
    std::size_t Room() const;
    std::size_t Write(const float* interleaved, std::size_t frames);
    // Writer: no more frames will come; the stream drains and then ends.
    void Finish() { finished.store(true, std::memory_order_release); }

    // Reader: adds up to `frames` frames times `gain` into `out`; fewer (silence after them) when
    // the writer is behind. Returns the frames taken.
    std::size_t MixInto(float* out, std::size_t frames, float gain);
    // Finished and every frame played.
    bool Drained() const;

    // Frames the reader has taken so far.
    std::uint64_t PlayedFrames() const { return readCount.load(std::memory_order_acquire); }
    std::uint64_t WrittenFrames() const { return writeCount.load(std::memory_order_acquire); }

    // Where in the source the first frame lies, in seconds (set before the first write).
    void SetStartSeconds(double seconds) { startSeconds.store(seconds, std::memory_order_release); }
    double StartSeconds() const { return startSeconds.load(std::memory_order_acquire); }
    // The source time of the next frame to play.
    double PlayedSeconds() const;

private:
    std::vector<float> ring;  // capacity * 2 samples
    std::size_t capacity;
    std::atomic<std::uint64_t> writeCount{0};
    std::atomic<std::uint64_t> readCount{0};
    std::atomic<bool> finished{false};
    std::atomic<double> startSeconds{0};
};
