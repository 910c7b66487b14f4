#pragma once
// The picture of a video player: shows the frame the player hands it, fitted inside its rectangle
// with the picture's proportions, tinted by its colour. A frame is converted to screen pixels only
// when it is drawn, and straight to the size it is drawn at, so headless runs that draw nothing
// convert nothing and a drawn frame is never scaled twice.
//
// Where each picture is drawn once (a window draws only frames that changed) it is converted
// straight into the screen's frame, with no copy of its own to keep or blit; where pictures are
// drawn again (every frame drawn, a tint, a picture partly clipped) it is converted once into a
// kept copy that each drawing blits. Main thread only.

#include "engine/media/VideoFrame.h"
#include "engine/media/VideoScaler.h"
#include "engine/widgets/Graphic.h"

#include <cstdint>
#include <memory>

class Texture;

class VideoImage : public Graphic {
public:
    VideoImage();
    ~VideoImage() override;

    // The frame to show from now on; none clears the picture.
    void Show(std::shared_ptr<const VideoFrame> frame);
    const std::shared_ptr<const VideoFrame>& Shown() const { return shown; }
    // Frames converted to screen pixels so far.
    std::uint64_t Conversions() const { return conversions; }
    // The size in screen pixels the picture was last drawn at (0 x 0 before it is drawn): the
    // player has its pictures shrunk to it as they are decoded.
    int DrawnWidth() const { return drawnWidth; }
    int DrawnHeight() const { return drawnHeight; }
    // Its rectangle's size in pixels of the current screen (0 x 0 without one): where the next
    // pictures will be fitted, before one has been drawn.
    PixelRect BoxOnScreen() const;

    void Draw(Renderer& renderer, const Rect& rect) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    Rect Fitted(const Rect& rect) const;
    // Writes the shown frame straight into the renderer's frame; false where it cannot.
    bool DrawInPlace(Renderer& renderer, const RenderRect& area);
    // The shown frame as pixels of that size, converting when it or the size changed.
    Texture* Picture(int width, int height);

    std::shared_ptr<const VideoFrame> shown;
    std::shared_ptr<Texture> picture;
    // Unique to the shown frame among every picture drawn (a new frame may be made where a
    // released one lay, so its address says nothing); which frame `picture` holds.
    std::uint64_t shownStamp = 0;
    std::uint64_t convertedStamp = 0;
    // Times the shown frame was drawn, and how many frames before it in a row were drawn once.
    // After a few in a row frames go straight into the screen's frame; a frame drawn again is
    // converted once more, into a kept copy, and the copies stay until frames are drawn once again
    // for a while, so a screen that sometimes draws a picture twice converts each about once.
    static constexpr int drawnOnceToGoInPlace = 8;
    int drawsOfShown = 0;
    int drawnOnceInARow = 0;
    VideoScaler scaler;
    std::uint64_t conversions = 0;
    int drawnWidth = 0;
    int drawnHeight = 0;
};
