#pragma once
// The picture of a video player: shows the frame the player hands it, fitted inside its rectangle
// with the picture's proportions, tinted by its colour. A frame is converted to screen pixels only
// when it is drawn, and straight to the size it is drawn at, so headless runs that draw nothing
// convert nothing and a drawn frame is never scaled twice. Main thread only.

#include "engine/media/VideoFrame.h"
#include "engine/widgets/Graphic.h"

#include <cstdint>
#include <memory>

class Texture;
struct SwsContext;

class VideoImage : public Graphic {
public:
    VideoImage();
    ~VideoImage() override;

    // The frame to show from now on; none clears the picture.
    void Show(std::shared_ptr<const VideoFrame> frame);
    const std::shared_ptr<const VideoFrame>& Shown() const { return shown; }
    // Frames converted to screen pixels so far.
    std::uint64_t Conversions() const { return conversions; }

    void Draw(Renderer& renderer, const Rect& rect) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    Rect Fitted(const Rect& rect) const;
    // The shown frame as pixels of that size, converting when it or the size changed.
    Texture* Picture(int width, int height);

    std::shared_ptr<const VideoFrame> shown;
    std::shared_ptr<Texture> picture;
    // Which frame `picture` holds, by the order frames were shown (a new frame may be made where a
    // released one lay, so its address says nothing).
    std::uint64_t shownNumber = 0;
    std::uint64_t convertedNumber = 0;
    SwsContext* scaler = nullptr;
    std::uint64_t conversions = 0;
};
