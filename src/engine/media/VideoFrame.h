#pragma once
// One decoded picture of a video and its time in the clip. Made on the decoding thread, then owned
// by the main thread, where the player and its video image share it.

struct AVFrame;

class VideoFrame {
public:
    // Takes the frame.
    VideoFrame(AVFrame* decoded, double seconds);
    ~VideoFrame();
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    const AVFrame& Frame() const { return *frame; }
    // Where the picture is shown, in seconds from the start of the clip.
    double Seconds() const { return seconds; }
    int Width() const;
    int Height() const;

private:
    AVFrame* frame;
    double seconds;
};
