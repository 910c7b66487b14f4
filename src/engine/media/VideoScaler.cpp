#include "engine/media/VideoScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr int scaling = SWS_BILINEAR;

// Formats in YUV whose planes can be shrunk as they are (no palette, no packed bit fields).
bool ShrinksInItsPlanes(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
           d->nb_components >= 3;
}
}  // namespace

VideoScaler::~VideoScaler() {
    sws_freeContext(shrinking);
    sws_freeContext(converting);
    av_frame_free(&shrunk);
}

const AVFrame* VideoScaler::Shrunk(const AVFrame& picture, int width, int height) {
    const auto format = static_cast<AVPixelFormat>(picture.format);
    if (width >= picture.width || height >= picture.height || !ShrinksInItsPlanes(format)) return nullptr;
    if (!shrunk || shrunk->width != width || shrunk->height != height || shrunk->format != picture.format) {
        av_frame_free(&shrunk);
        shrunk = av_frame_alloc();
        if (!shrunk) return nullptr;
        shrunk->width = width;
        shrunk->height = height;
        shrunk->format = picture.format;
        if (av_frame_get_buffer(shrunk, 0) < 0) {
            av_frame_free(&shrunk);
            return nullptr;
        }
    }
    shrinking = sws_getCachedContext(shrinking, picture.width, picture.height, format, width, height, format, scaling, nullptr,
                                     nullptr, nullptr);
    if (!shrinking) return nullptr;
    sws_scale(shrinking, picture.data, picture.linesize, 0, picture.height, shrunk->data, shrunk->linesize);
    return shrunk;
}

bool VideoScaler::Convert(const AVFrame& picture, std::uint8_t* pixels, int pitchBytes, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const AVFrame* source = Shrunk(picture, width, height);
    if (!source) source = &picture;
    converting = sws_getCachedContext(converting, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                      width, height, AV_PIX_FMT_BGRA, scaling, nullptr, nullptr, nullptr);
    if (!converting) return false;
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int pitches[4] = {pitchBytes, 0, 0, 0};
    sws_scale(converting, source->data, source->linesize, 0, source->height, planes, pitches);
    return true;
}
