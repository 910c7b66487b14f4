/*
 * Keeps one decoded picture with its time and the clip's own size, and frees the FFmpeg frame
 * along with itself.
 */
#include "engine/media/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

VideoFrame::VideoFrame(AVFrame* decoded, double shownAt) : VideoFrame(decoded, shownAt, decoded->width, decoded->height) {}

VideoFrame::VideoFrame(AVFrame* shrunk, double shownAt, int pictureWidth, int pictureHeight)
    : frame(shrunk), seconds(shownAt), width(pictureWidth), height(pictureHeight) {}

VideoFrame::~VideoFrame() { av_frame_free(&frame); }
