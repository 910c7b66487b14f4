/*
 * Draws a video's current frame, fitted into a rectangle. Show only stores the frame under a new
 * stamp and updates the counts of drawings; conversion waits for Draw. Draw then either has
 * DrawInPlace convert into pixels the renderer lends, or has Picture convert into a kept texture,
 * which is reused until stamp or size changes.
 */
#include "engine/media/VideoImage.h"

#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/platform/Texture.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Apart from textures' own stamps by the high bit, so a digest tells them apart.
std::uint64_t NextPictureStamp() {
    static std::uint64_t last = 0;
    return (std::uint64_t{1} << 63) | ++last;
}
}  // namespace

VideoImage::VideoImage() { color = Color{1, 1, 1, 1}; }

VideoImage::~VideoImage() = default;

void VideoImage::Show(std::shared_ptr<const VideoFrame> frame) {
    // A frame that was never drawn leaves the row as it is; only one drawn twice or more sets it
    // back to 0.
    if (drawsOfShown == 1) ++drawnOnceInARow;
    if (drawsOfShown > 1) drawnOnceInARow = 0;
    drawsOfShown = 0;
    shown = std::move(frame);
    shownStamp = NextPictureStamp();
}

PixelRect VideoImage::BoxOnScreen() const {
    const Renderer* renderer = Display::CurrentRenderer();
    if (!renderer) return {};
    const Rect rect = WorldRect();
    return renderer->Transform().ToScreenRect(RenderRect{rect.x, rect.y, rect.width, rect.height});
}

Rect VideoImage::Fitted(const Rect& rect) const {
    if (!shown || shown->Width() <= 0 || shown->Height() <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    const float aspect = static_cast<float>(shown->Width()) / static_cast<float>(shown->Height());
    Rect fitted = rect;
    // A 1920x1080 picture in a 400x300 rectangle: 1.33 is not above 1.78, so the width stays 400,
    // the height becomes 225 and y moves by 37.5.
    if (rect.width / rect.height > aspect) {
        fitted.width = rect.height * aspect;
        fitted.x = rect.x + (rect.width - fitted.width) / 2;
    } else {
        fitted.height = rect.width / aspect;
        fitted.y = rect.y + (rect.height - fitted.height) / 2;
    }
    return fitted;
}

Texture* VideoImage::Picture(int width, int height) {
    if (picture && convertedStamp == shownStamp && picture->Width() == width && picture->Height() == height) return picture.get();
    if (!picture || picture->Width() != width || picture->Height() != height) picture = Texture::Create(width, height);
    if (!scaler.Convert(shown->Frame(), picture->MutablePixels(), picture->PitchBytes(), width, height)) return nullptr;
    picture->PixelsChanged();
    convertedStamp = shownStamp;
    ++conversions;
    return picture.get();
}

bool VideoImage::DrawInPlace(Renderer& renderer, const RenderRect& area) {
    // On false nothing is counted and Draw goes on to Picture.
    const std::optional<PixelTarget> target = renderer.OpaqueTarget(area, shownStamp);
    if (!target || !scaler.Convert(shown->Frame(), target->pixels, target->pitchBytes, target->width, target->height))
        return false;
    ++conversions;
    picture.reset();  // frames go straight to the screen now: no copy is kept
    return true;
}

void VideoImage::Draw(Renderer& renderer, const Rect& rect) {
    const RenderColor tint = DrawColor();
    if (!shown || tint.a == 0) return;
    const Rect fitted = Fitted(rect);
    const RenderRect area{fitted.x, fitted.y, fitted.width, fitted.height};
    const PixelRect pixels = renderer.Transform().ToScreenRect(area);
    if (pixels.width <= 0 || pixels.height <= 0) return;
    // Set before the digest branch returns, so a digesting pass records the size too; VideoPlayer
    // hands it to the decoder in each update.
    drawnWidth = pixels.width;
    drawnHeight = pixels.height;
    const bool untinted = tint == RenderColor{};
    if (untinted && renderer.IsDigesting()) {
        renderer.OpaqueTarget(area, shownStamp);  // folds the picture; converts nothing
        return;
    }
    // Digest passes are not counted, so they cannot change which way frames are converted.
    if (!renderer.IsDigesting()) ++drawsOfShown;
    // With eight frames drawn once each, the ninth goes in place. Its second drawing has
    // drawsOfShown at 2 and needs Picture, which converts afresh because no copy was kept.
    if (untinted && drawnOnceInARow >= drawnOnceToGoInPlace && drawsOfShown == 1 && DrawInPlace(renderer, area)) return;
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
