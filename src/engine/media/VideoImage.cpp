/*
 * Fits the latest frame into the widget's rectangle and converts it to BGRA pixels at the size it
 * covers on screen. Show just stores the frame and counts it; a later Draw works out the area and
 * asks for a texture, which is converted again when that count or the pixel size has changed.
 * Texture and scaler are kept between draws for reuse.
 */
#include "engine/media/VideoImage.h"

#include "engine/platform/Renderer.h"
#include "engine/platform/Texture.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

VideoImage::VideoImage() { color = Color{1, 1, 1, 1}; }

VideoImage::~VideoImage() { sws_freeContext(scaler); }

void VideoImage::Show(std::shared_ptr<const VideoFrame> frame) {
    shown = std::move(frame);
    ++shownNumber;
}

// A 1920x1080 frame has an aspect of about 1.78, so in a 400x400 rectangle the width stays, the
// height becomes 225 and y moves down by 87.5. Empty sizes return the rectangle unchanged, which
// avoids dividing by zero.
Rect VideoImage::Fitted(const Rect& rect) const {
    if (!shown || shown->Width() <= 0 || shown->Height() <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    const float aspect = static_cast<float>(shown->Width()) / static_cast<float>(shown->Height());
    Rect fitted = rect;
    if (rect.width / rect.height > aspect) {
        fitted.width = rect.height * aspect;
        fitted.x = rect.x + (rect.width - fitted.width) / 2;
    } else {
        fitted.height = rect.width / aspect;
        fitted.y = rect.y + (rect.height - fitted.height) / 2;
    }
    return fitted;
}

// Dereferences the shown frame unchecked once a conversion is needed, so the caller must have one,
// as Draw ensures.
Texture* VideoImage::Picture(int width, int height) {
    if (picture && convertedNumber == shownNumber && picture->Width() == width && picture->Height() == height) return picture.get();
    if (!picture || picture->Width() != width || picture->Height() != height) picture = Texture::Create(width, height);
    const AVFrame& frame = shown->Frame();
    // FFmpeg hands back the same context while sizes and formats match, otherwise it frees it and
    // makes another, so the result must replace the old pointer.
    scaler = sws_getCachedContext(scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return nullptr;
    std::uint8_t* planes[4] = {picture->MutablePixels(), nullptr, nullptr, nullptr};
    int pitches[4] = {picture->PitchBytes(), 0, 0, 0};
    if (!planes[0]) return nullptr;
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    picture->PixelsChanged();
    convertedNumber = shownNumber;
    ++conversions;
    return picture.get();
}

void VideoImage::Draw(Renderer& renderer, const Rect& rect) {
    const RenderColor tint = DrawColor();
    if (!shown || tint.a == 0) return;
    const Rect fitted = Fitted(rect);
    const RenderRect area{fitted.x, fitted.y, fitted.width, fitted.height};
    const PixelRect pixels = renderer.Transform().ToScreenRect(area);
    if (pixels.width <= 0 || pixels.height <= 0) return;
    Texture* texture = Picture(pixels.width, pixels.height);
    if (!texture) return;
    ImageStyle style;
    style.tint = tint;
    style.opaque = true;
    renderer.DrawImage(*texture, area, style);
}

void VideoImage::Describe(nlohmann::ordered_json& out) const {
    out["color"] = {color.r, color.g, color.b, color.a};
    if (shown) out["frameTime"] = shown->Seconds();
}
