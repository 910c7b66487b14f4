#pragma once
// The 2D renderer. Every frame is drawn in memory with SDL's software blitters into a surface of
// the screen's pixel size: for a window its own picture where the pixel format allows (else a
// frame that Present copies into it), offscreen (headless runs, tests) a frame it keeps. Both
// backends therefore produce the same pixels, and a screenshot of either is the frame itself.
// Main thread only. Drawing calls belong between BeginFrame and Present.
//
// Drawing calls take reference coordinates (1280x720, see ReferenceToScreen); the frame is
// letter-boxed with black bars and nothing is drawn outside the reference area.

#include "engine/core/Result.h"
#include "engine/platform/FontManager.h"
#include "engine/platform/RenderTypes.h"
#include "engine/platform/Texture.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

struct SDL_Surface;
class Window;

// Which side an image's partial fill starts from (a fill amount of 0.5 from Left shows the left
// half of the picture).
enum class FillFrom { Left, Right, Bottom, Top };

struct ImageStyle {
    std::optional<PixelRect> sprite;  // part of the texture, in its pixels; none: all of it
    RenderColor tint;                 // multiplies every pixel, alpha included
    FillFrom fillFrom = FillFrom::Left;
    float fillAmount = 1;             // 0..1
    // Every pixel of the picture is opaque (video frames): with an opaque tint it is copied rather
    // than blended, which costs a fraction per pixel.
    bool opaque = false;
};

// Pixels of the frame a writer fills in place: rows of 32-bit pixels, bytes B, G, R, A (alpha is
// ignored: the frame is opaque).
struct PixelTarget {
    std::uint8_t* pixels = nullptr;  // the first row's first pixel
    int pitchBytes = 0;
    int width = 0;
    int height = 0;
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class TextWrap { None, Words };

struct TextStyle {
    float fontSize = 24;  // reference units (pixels at 1280x720)
    RenderColor color{0, 0, 0, 255};
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    TextWrap wrap = TextWrap::Words;
};

class Renderer {
public:
    static std::unique_ptr<Renderer> CreateOffscreen(int pixelWidth = 1280, int pixelHeight = 720);
    // Draws for `window`, which must outlive the renderer; follows its size.
    static Result<std::unique_ptr<Renderer>> CreateForWindow(Window& window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool IsOffscreen() const { return window == nullptr; }
    // The size of the offscreen frame (ignored for a window, which sets its own size).
    void SetOffscreenSize(int pixelWidth, int pixelHeight);
    int PixelWidth() const;
    int PixelHeight() const;
    const ReferenceToScreen& Transform() const { return toScreen; }

    FontManager& Fonts() { return fonts; }

    // Starts a frame: follows the window's size; the whole frame starts black (the bars), painted
    // once something draws on the frame or reads it (see OpaqueTarget).
    void BeginFrame();
    // Paints the reference area (inside the clip; unclipped, owed like the black start); the frame
    // stays opaque, so alpha is ignored.
    void Clear(RenderColor color);
    void FillRect(RenderRect rect, RenderColor color);
    void DrawImage(Texture& texture, RenderRect rect, const ImageStyle& style = {});
    void DrawText(std::string_view utf8, RenderRect rect, const TextStyle& style);
    // For an opaque, untinted picture that its owner writes straight into the frame (a video
    // picture converted at the size it is drawn, so no copy of it is kept or blitted): the frame's
    // pixels under `rect`, or none when it cannot be written there (partly outside the clip, no
    // frame, or a digest, which folds `contentStamp` and the place instead: see IsDigesting).
    std::optional<PixelTarget> OpaqueTarget(RenderRect rect, std::uint64_t contentStamp);
    bool IsDigesting() const { return digesting; }
    // Limits later drawing to a rectangle (inside the reference area); none: the reference area.
    void SetClip(std::optional<RenderRect> rect);
    // The pixel size text of `fontSize` reference units is drawn at on this screen.
    int TextPixelSize(float fontSize) const;

    // Between these two the drawing calls draw nothing: they fold what they would draw (places,
    // colours, texts, pictures and their content stamps) into a digest, so a frame that would
    // show the picture already on the screen can be left undrawn.
    void BeginDigest();
    std::uint64_t EndDigest();

    // Shows the frame in the window; does nothing offscreen.
    Status Present();
    // Writes the current frame as PNG (through a temporary file beside `path`).
    Status Screenshot(const std::filesystem::path& path) const;
    RenderColor PixelAt(int x, int y) const;

    // Forgets rendered text and layouts (memory pressure; cold-cache measurements). Textures keep
    // their scaled copies until Texture::DropScaledCopies.
    void ClearCaches();

private:
    Renderer(Window* target, int pixelWidth, int pixelHeight);
    void Resize(int pixelWidth, int pixelHeight);
    void FollowWindow();
    void FrameSized(int pixelWidth, int pixelHeight);
    // The frame as it is now, to be read outside a frame too.
    SDL_Surface* Picture() const;
    void BlendMask(const TextMask& mask, int left, int top, RenderColor color);
    void BlendImage(SDL_Surface& source, PixelRect from, PixelRect to, RenderColor tint, bool opaque);
    std::uint32_t* FrameRow(int y) const;
    void Fold(const void* bytes, std::size_t size);
    template <class... T>
    void FoldValues(const T&... values) {
        (Fold(&values, sizeof values), ...);
    }
    void Fold(RenderRect rect) { FoldValues(rect.x, rect.y, rect.width, rect.height); }
    void Fold(RenderColor color) { FoldValues(color.r, color.g, color.b, color.a); }

    Window* window = nullptr;
    SDL_Surface* frame = nullptr;
    bool ownsFrame = true;  // false: the window's own picture
    int frameWidth = 0, frameHeight = 0;
    ReferenceToScreen toScreen;
    PixelRect clip;
    FontManager fonts;
    bool digesting = false;
    std::uint64_t digest = 0;
    // The frame's black start and the clear colour of the screen's area, owed until something
    // reads or draws on the frame: a picture written over the whole frame (a video filling the
    // screen) makes them needless.
    mutable bool blackOwed = false;
    mutable std::optional<RenderColor> clearOwed;
    void PayOwedFills() const;
};
