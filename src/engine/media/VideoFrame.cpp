/*
 * Holds one FFmpeg frame until the destructor frees it; the size accessors dereference it, so it
 * must not be null.
 */
#include "engine/media/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

VideoFrame::VideoFrame(AVFrame* decoded, double shownAt) : frame(decoded), seconds(shownAt) {}

VideoFrame::~VideoFrame() { av_frame_free(&frame); }

int VideoFrame::Width() const { return frame->width; }
int VideoFrame::Height() const { return frame->height; }
