#include "engine/media/VideoScaler.h"

#include "engine/media/PlaneShrink.h"

#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
// Shrinking averages the pixels each new one covers; converting (at the same size, or growing)
// interpolates.
constexpr int shrinkingFilter = SWS_AREA;
constexpr int scaling = SWS_BILINEAR;
constexpr int rowAlignment = 64;  // what FFmpeg's SIMD code reads best
// FFmpeg converts to 32-bit pixels in blocks of 16 (and scales in blocks of 8), writing up to 60
// bytes past the end of a row that is not a whole number of blocks long: into the next row, the
// screen beside the picture, or past the end of the buffer.
constexpr int convertingBlock = 16;

// Formats in YUV whose planes can be shrunk as they are (no palette, no packed bit fields).
bool ShrinksInItsPlanes(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
           d->nb_components >= 3;
}

// The size of component c's plane in a picture of width x height.
struct PlaneSize {
    int width, height;
};
PlaneSize ComponentPlane(const AVPixFmtDescriptor& d, int c, int width, int height) {
    const bool chroma = c == 1 || c == 2;
    return {AV_CEIL_RSHIFT(width, chroma ? d.log2_chroma_w : 0), AV_CEIL_RSHIFT(height, chroma ? d.log2_chroma_h : 0)};
}

// Every plane of `picture` shrunk by exactly 3:2 into `into`, where its format holds each
// component in a plane of its own, a byte a sample; false (nothing written) otherwise.
bool ShrinkByThirds(const AVFrame& picture, AVFrame& into) {
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || av_pix_fmt_count_planes(format) != d->nb_components) return false;
    for (int c = 0; c < d->nb_components; ++c) {
        const AVComponentDescriptor& component = d->comp[c];
        const PlaneSize from = ComponentPlane(*d, c, picture.width, picture.height);
        const PlaneSize to = ComponentPlane(*d, c, into.width, into.height);
        if (component.depth != 8 || component.step != 1 || component.shift != 0 || component.offset != 0 ||
            !ShrinksByThirds(from.width, from.height, to.width, to.height))
            return false;
    }
    for (int c = 0; c < d->nb_components; ++c) {
        const int plane = d->comp[c].plane;
        const PlaneSize to = ComponentPlane(*d, c, into.width, into.height);
        ShrinkPlaneByThirds(picture.data[plane], picture.linesize[plane], into.data[plane], into.linesize[plane], to.width,
                            to.height);
    }
    return true;
}
}  // namespace

VideoScaler::~VideoScaler() {
    sws_freeContext(shrinking);
    sws_freeContext(converting);
    av_frame_free(&shrunk);
    av_frame_free(&roomy);
    av_buffer_pool_uninit(&pool);  // freed once the last frame made from it is
}

bool VideoScaler::Shrink(const AVFrame& picture, AVFrame& into) {
    if (ShrinkByThirds(picture, into)) return true;
    const auto format = static_cast<AVPixelFormat>(picture.format);
    shrinking = sws_getCachedContext(shrinking, picture.width, picture.height, format, into.width, into.height, format,
                                     shrinkingFilter, nullptr, nullptr, nullptr);
    if (!shrinking) return false;
    sws_scale(shrinking, picture.data, picture.linesize, 0, picture.height, into.data, into.linesize);
    return true;
}

AVFrame* VideoScaler::PooledCopy(const AVFrame& picture, int width, int height) {
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const bool same = width == picture.width && height == picture.height;
    if (!same && (width <= 0 || height <= 0 || width >= picture.width || height >= picture.height || !ShrinksInItsPlanes(format)))
        return nullptr;
    const int bytes = av_image_get_buffer_size(format, width, height, rowAlignment);
    if (bytes <= 0) return nullptr;
    if (!pool || poolBytes != bytes) {
        av_buffer_pool_uninit(&pool);
        pool = av_buffer_pool_init(static_cast<std::size_t>(bytes), nullptr);
        poolBytes = bytes;
    }
    AVFrame* copy = pool ? av_frame_alloc() : nullptr;
    if (!copy) return nullptr;
    copy->buf[0] = av_buffer_pool_get(pool);
    copy->width = width;
    copy->height = height;
    copy->format = picture.format;
    if (!copy->buf[0] ||
        av_image_fill_arrays(copy->data, copy->linesize, copy->buf[0]->data, format, width, height, rowAlignment) < 0 ||
        (same ? av_frame_copy(copy, &picture) < 0 : !Shrink(picture, *copy))) {
        av_frame_free(&copy);
        return nullptr;
    }
    av_frame_copy_props(copy, &picture);
    return copy;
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
    return Shrink(picture, *shrunk) ? shrunk : nullptr;
}

bool VideoScaler::Convert(const AVFrame& picture, std::uint8_t* pixels, int pitchBytes, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const AVFrame* source = Shrunk(picture, width, height);
    if (!source) source = &picture;
    converting = sws_getCachedContext(converting, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                      width, height, AV_PIX_FMT_BGRA, scaling, nullptr, nullptr, nullptr);
    if (!converting) return false;
    if (width % convertingBlock == 0) {
        std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
        int pitches[4] = {pitchBytes, 0, 0, 0};
        sws_scale(converting, source->data, source->linesize, 0, source->height, planes, pitches);
        return true;
    }
    // Rows that end inside a block: converted where every row has room for whole blocks, then copied.
    if (!roomy || roomy->width != width || roomy->height != height) {
        av_frame_free(&roomy);
        roomy = av_frame_alloc();
        if (!roomy) return false;
        roomy->width = width;
        roomy->height = height;
        roomy->format = AV_PIX_FMT_BGRA;
        if (av_frame_get_buffer(roomy, rowAlignment) < 0) {
            av_frame_free(&roomy);
            return false;
        }
    }
    sws_scale(converting, source->data, source->linesize, 0, source->height, roomy->data, roomy->linesize);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = roomy->data[0] + static_cast<std::ptrdiff_t>(y) * roomy->linesize[0];
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitchBytes, row, static_cast<std::size_t>(width) * 4);
    }
    return true;
}
