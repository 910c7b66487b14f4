#pragma once
// One decoded picture of a video and its time in the clip. Made on the decoding thread, then owned
// by the main thread, where the player and its video image share it. The decoding thread may have
// shrunk the picture to the size it is drawn at; Width and Height stay the clip's own, which give
// its proportions.

struct AVFrame;

class VideoFrame {
public:
    // Takes the frame; the picture's own size is the frame's.
    VideoFrame(AVFrame* decoded, double seconds);
    // Takes a frame shrunk from a picture of width x height.
    VideoFrame(AVFrame* shrunk, double seconds, int width, int height);
    ~VideoFrame();
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    const AVFrame& Frame() const { return *frame; }
    // Where the picture is shown, in seconds from the start of the clip.
    double Seconds() const { return seconds; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    AVFrame* frame;
    double seconds;
    int width;
    int height;
};
