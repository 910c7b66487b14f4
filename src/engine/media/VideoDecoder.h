#pragma once
// Reads and decodes one video clip on a thread of its own. The thread owns every FFmpeg handle of
// the clip; it talks to the main thread only through the decoder's mailbox: decoded frames in a
// small bounded queue, and the reports "prepared", "failed" and "read to the end"; the main thread
// sends seeks and the request to end. The clip's first audio track, when a stream is given, is
// converted to the mixer's format and written to that stream, which the mixer plays; the stream is
// finished as soon as the track has been read, however much picture is left.
//
// A clip that states no length is read through once when opened to find it. Pictures without
// timestamps are numbered by the frame rate. A damaged packet is skipped (and noted for the log);
// decoding fails when many come in a row, when no picture at all can be decoded, and for pictures
// larger than 4096x4096.
//
// The thread never blocks for long: when the frame queue or the audio stream is full it waits a
// few milliseconds at a time for room, or for a command. Destroying the decoder ends the thread.

#include "engine/assets/VideoClip.h"
#include "engine/media/AudioStream.h"
#include "engine/media/VideoFrame.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct VideoInfo {
    double length = 0;  // seconds
    int width = 0;
    int height = 0;
    bool hasAudio = false;  // an audio track is being written to the stream
    double frameDuration = 1.0 / 30;
};

class VideoDecoder {
public:
    static constexpr std::size_t maxQueuedFrames = 4;
    // About two seconds of sound ahead of the mixer.
    static constexpr std::size_t audioStreamFrames = 96000;

    // The threads FFmpeg decodes the pictures of a clip of that size and rate with.
    static int DecodingThreads(int width, int height, double framesPerSecond);
    // ... and after a seek far past a keyframe, until the next keyframe after its target.
    static int CatchUpThreads();

    // Starts reading `clip`; with `audio`, its first audio track is written there.
    VideoDecoder(VideoClip clip, std::shared_ptr<AudioStream> audio);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Main thread. The clip's facts once it is open (reported once).
    std::optional<VideoInfo> TakePrepared();
    // Why decoding stopped, when it failed (reported once); the thread has ended then.
    std::optional<std::string> TakeError();
    // Damage the thread skipped and went on from, since the last call (for the log).
    std::vector<std::string> TakeNotes();
    // The next frame in order, or null when none is decoded yet.
    std::shared_ptr<VideoFrame> PeekFrame();
    void PopFrame();
    std::size_t QueuedFrames();
    // Pictures decoded since the open or the last seek, those dropped before a seek's target too.
    std::size_t PicturesDecoded() const;
    // The clip was read to its end (frames may still be queued).
    bool ReadToEnd();
    // The clip was read to its end and every frame taken.
    bool Finished();
    // Goes on from `seconds`, dropping every queued frame; sound goes on in `audio` (a fresh stream,
    // so the mixer never plays sound from before the seek).
    void Seek(double seconds, std::shared_ptr<AudioStream> audio);
    // The size pictures are drawn at: larger ones are shrunk to it as they are decoded, so the
    // queue holds small pictures and the decoder's own are free again at once. 0 x 0 (the start):
    // kept as decoded.
    void SetPictureSize(int width, int height);
    // Until that size is set: the box (in screen pixels) pictures will be drawn in, so the first
    // of them are shrunk already to the size they fit it at, keeping their proportions.
    void SetPictureBox(int width, int height);
    // A picture is awaited: the next one queued wakes the frame loop from its wait (FrameWake),
    // or this call does, when one waits in the queue already.
    void WakeOnNextPicture();

    struct Mailbox;

private:
    std::shared_ptr<Mailbox> mailbox;
    std::thread thread;
};
