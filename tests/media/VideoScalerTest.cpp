// Pictures converted to 32-bit pixels at the size they are drawn: smaller (shrunk in their own
// planes first), the same and larger, into rows wider than the picture.

#include "engine/media/VideoScaler.h"

#include "media/ShrinkReference.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
struct Yuv {
    std::uint8_t y, u, v;
};

// Left half one colour, right half another, in the studio range of YUV 4:2:0.
AVFrame* HalvesPicture(int width, int height, Yuv left, Yuv right) {
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame, 0) < 0) return frame;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = x < width / 2 ? left.y : right.y;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            const bool isLeft = x < width / 4;
            frame->data[1][y * frame->linesize[1] + x] = isLeft ? left.u : right.u;
            frame->data[2][y * frame->linesize[2] + x] = isLeft ? left.v : right.v;
        }
    return frame;
}

// A picture of `format` whose every plane holds noise.
AVFrame* NoisePicture(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame, 0) < 0) return frame;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    std::uint32_t state = 99;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
        for (int i = 0; i < frame->linesize[plane] * rows; ++i) {
            state = state * 1664525u + 1013904223u;
            frame->data[plane][i] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return frame;
}

// B, G, R bytes near the expected colour.
void ExpectColour(const std::uint8_t* pixel, int r, int g, int b, const char* where) {
    EXPECT_NEAR(pixel[2], r, 8) << where;
    EXPECT_NEAR(pixel[1], g, 8) << where;
    EXPECT_NEAR(pixel[0], b, 8) << where;
}
}  // namespace

// FFmpeg's converters write whole blocks of pixels, past the end of a row that is not a multiple
// of the block long; what lies beside or below the rectangle must stay untouched all the same.
TEST(VideoScalerTest, ConvertsAtAnySizeInsideItsRectangleOnly) {
    constexpr Yuv red{81, 90, 240}, blue{41, 240, 110};
    struct Case {
        int pictureWidth, pictureHeight, width, height;
    };
    const Case cases[] = {
        // Smaller twice, so the shrunk copy is made anew for a new size; the same size; larger.
        {96, 54, 64, 36}, {96, 54, 32, 18}, {96, 54, 96, 54}, {96, 54, 160, 90},
        // Rows that are not a whole number of blocks: smaller, the same size, larger.
        {96, 54, 72, 40}, {100, 56, 100, 56}, {94, 52, 94, 52}, {96, 54, 102, 58},
    };
    VideoScaler scaler;
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " at " << c.width << "x"
                                        << c.height);
        AVFrame* picture = HalvesPicture(c.pictureWidth, c.pictureHeight, red, blue);
        ASSERT_NE(picture->data[0], nullptr);
        constexpr std::uint8_t untouched = 0x5a;
        for (const int margin : {0, 7}) {  // rows side by side, as in a picture of its own; a margin right of every row
            const int pitch = (c.width + margin) * 4;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * (c.height + 2), untouched);
            ASSERT_TRUE(scaler.Convert(*picture, pixels.data(), pitch, c.width, c.height));
            const int row = c.height / 2;
            ExpectColour(&pixels[row * pitch + 4 * (c.width / 4)], 255, 0, 0, "left half");
            ExpectColour(&pixels[row * pitch + 4 * (3 * c.width / 4)], 0, 0, 255, "right half");
            for (int y = 0; y < c.height + 2; ++y)
                for (int x = y < c.height ? c.width * 4 : 0; x < pitch; ++x)
                    ASSERT_EQ(pixels[y * pitch + x], untouched) << "written outside at row " << y << ", byte " << x;
        }
        av_frame_free(&picture);
    }
}

// The decoding thread's copies: shrunk or at the picture's own size, never larger; each outlives
// the scaler that made it and still holds the picture.
TEST(VideoScalerTest, PooledCopiesAreSmallerOrTheSameAndOutliveTheirScaler) {
    constexpr Yuv red{81, 90, 240}, blue{41, 240, 110};
    AVFrame* picture = HalvesPicture(96, 54, red, blue);
    ASSERT_NE(picture->data[0], nullptr);
    std::vector<AVFrame*> copies;
    {
        VideoScaler scaler;
        EXPECT_EQ(scaler.PooledCopy(*picture, 160, 90), nullptr) << "never made larger";
        EXPECT_EQ(scaler.PooledCopy(*picture, 0, 0), nullptr);
        for (int width : {48, 48, 96}) copies.push_back(scaler.PooledCopy(*picture, width, width * 9 / 16));
    }
    for (AVFrame* copy : copies) {
        ASSERT_NE(copy, nullptr);
        SCOPED_TRACE(copy->width);
        VideoScaler converter;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(copy->width) * copy->height * 4);
        ASSERT_TRUE(converter.Convert(*copy, pixels.data(), copy->width * 4, copy->width, copy->height));
        const int row = copy->height / 2;
        ExpectColour(&pixels[(row * copy->width + copy->width / 4) * 4], 255, 0, 0, "left half");
        ExpectColour(&pixels[(row * copy->width + 3 * copy->width / 4) * 4], 0, 0, 255, "right half");
        av_frame_free(&copy);
    }
    av_frame_free(&picture);
}

// A 3:2 shrink of a format with a plane for each component is the exact area average in every
// plane, at each plane's own size.
TEST(VideoScalerTest, ShrinksByThirdsToTheAreaAverageOfEveryPlane) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,
                                       AV_PIX_FMT_YUVA420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        AVFrame* picture = NoisePicture(format, 102, 54);  // chroma of 4:2:0 is 51x27, shrunk to 34x18
        ASSERT_NE(picture->data[0], nullptr);
        VideoScaler scaler;
        AVFrame* copy = scaler.PooledCopy(*picture, 68, 36);
        ASSERT_NE(copy, nullptr);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        for (int c = 0; c < d->nb_components; ++c) {
            const bool chroma = c == 1 || c == 2;
            const int width = chroma ? AV_CEIL_RSHIFT(68, d->log2_chroma_w) : 68;
            const int height = chroma ? AV_CEIL_RSHIFT(36, d->log2_chroma_h) : 36;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(copy->data[c][y * copy->linesize[c] + x], ThirdsReference(picture->data[c], picture->linesize[c], x, y))
                        << "plane " << c << " at " << x << "," << y;
        }
        av_frame_free(&copy);
        av_frame_free(&picture);
    }
}

// U and V interleaved in one plane are never averaged with each other.
TEST(VideoScalerTest, ShrinksInterleavedChromaApart) {
    AVFrame* picture = av_frame_alloc();
    picture->width = 96;
    picture->height = 54;
    picture->format = AV_PIX_FMT_NV12;
    ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 48; ++x) {
            picture->data[1][y * picture->linesize[1] + 2 * x] = 40;
            picture->data[1][y * picture->linesize[1] + 2 * x + 1] = 220;
        }
    VideoScaler scaler;
    AVFrame* copy = scaler.PooledCopy(*picture, 64, 36);
    ASSERT_NE(copy, nullptr);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_NEAR(copy->data[1][y * copy->linesize[1] + 2 * x], 40, 1) << "U at " << x << "," << y;
            ASSERT_NEAR(copy->data[1][y * copy->linesize[1] + 2 * x + 1], 220, 1) << "V at " << x << "," << y;
        }
    av_frame_free(&copy);
    av_frame_free(&picture);
}
