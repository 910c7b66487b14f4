/*
 * Rasterises rectangles, images and text in software into one 32-bit SDL surface, either owned or
 * borrowed from a window. BeginFrame settles which surface that is and resets the clip. Drawing
 * calls then map reference coordinates through toScreen, cut the result to clip and the frame, and
 * write rows with the span blenders or SDL's fills and blits. The black start and an unclipped
 * clear are only noted as debts, so code that touches pixels calls PayOwedFills first or cancels
 * them. While digesting is set, the same calls hash their arguments and leave the pixels alone.
 */
#include "engine/platform/Renderer.h"

#include "engine/core/Log.h"
#include "engine/platform/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
SDL_Surface* NewFrame(int width, int height) {
    // Sizes below 1 are raised to 1, so a minimised or empty target still gets a surface. On
    // failure the null is passed on after logging, and the drawing calls test frame for it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (!s) Log::Error("render: cannot allocate a {}x{} frame: {}", width, height, SDL_GetError());
    return s;
}

PixelRect Intersect(PixelRect a, PixelRect b) {
    // Rectangles that do not meet give a zero width or height instead of a negative one: x 0 width
    // 10 against x 20 width 5 gives left 20, right 10, width 0. Callers rely on that when they
    // test for <= 0.
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::uint32_t Argb(RenderColor c) {
    // The colour's own alpha is dropped and 255 put in its place, which keeps filled pixels
    // opaque.
    return (0xFFu << 24) | (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

void Modulate(SDL_Surface* surface, RenderColor tint, bool opaque) {
    // Colour mod, alpha mod and blend mode stay on the surface after a blit, so the three are set
    // again before each blit that depends on them.
    SDL_SetSurfaceColorMod(surface, tint.r, tint.g, tint.b);
    SDL_SetSurfaceAlphaMod(surface, tint.a);
    SDL_SetSurfaceBlendMode(surface, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// Blending: out = (colour * a + frame * (255 - a)) / 255, rounded exactly with round(x / 255) ==
// (x + 128 + ((x + 128) >> 8)) >> 8, which holds for 16-bit x. Four pixels at a time where SSE2 is
// there (every x86-64); SDL's general blit with a tint or per-pixel alpha costs several times more.
inline std::uint32_t Div255(std::uint32_t x) {
    // For the largest product, 255 * 255 = 65025, the sums reach 65153 and then 65407, so the same
    // steps also fit the 16-bit lanes of Div255x8.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t BlendPixel(std::uint32_t p, RenderColor c, std::uint32_t a) {
    // With a colour channel of 200, a frame channel of 100 and a = 128, the sum is 25600 + 12700 =
    // 38300, and Div255 gives 150. At a = 0 the frame's channel comes back exactly, at 255 the
    // colour's.
    const std::uint32_t inv = 255 - a;
    return 0xFF000000u | (Div255(c.r * a + ((p >> 16) & 0xFF) * inv) << 16) |
           (Div255(c.g * a + ((p >> 8) & 0xFF) * inv) << 8) | Div255(c.b * a + (p & 0xFF) * inv);
}

// A picture's pixel tinted: each channel multiplied by the tint's, alpha by the tint's alpha.
inline RenderColor Tinted(std::uint32_t p, RenderColor tint, bool opaque) {
    // An opaque picture's alpha byte is ignored, so a format that leaves it unset still draws
    // solid; the tint's alpha still applies.
    const std::uint32_t alpha = opaque ? 255 : p >> 24;
    return {static_cast<std::uint8_t>(Div255(((p >> 16) & 0xFF) * tint.r)),
            static_cast<std::uint8_t>(Div255(((p >> 8) & 0xFF) * tint.g)),
            static_cast<std::uint8_t>(Div255((p & 0xFF) * tint.b)), static_cast<std::uint8_t>(Div255(alpha * tint.a))};
}

#if defined(__SSE2__)
// Eight 16-bit products of two bytes each, divided by 255 and rounded.
inline __m128i Div255x8(__m128i x) {
    // The additions cannot wrap as long as each lane holds at most 65025, which a product of two
    // bytes, or the weighted sum in Mix, does.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels of 16-bit channels: colour * a + frame * (255 - a), rounded.
inline __m128i Mix(__m128i colour, __m128i frame, __m128i a) {
    // The weights a and 255 - a add up to 255, so the two products together stay within 65025 and
    // fit an unsigned 16-bit lane.
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255x8(_mm_add_epi16(_mm_mullo_epi16(colour, a), _mm_mullo_epi16(frame, inv)));
}

// Each pixel's alpha in all four of its channels.
inline __m128i AlphaOf(__m128i pixels16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF); }
#endif

// Blends one colour along a row, with a coverage byte per pixel. The alpha table has 256 entries
// and turns coverage into the final weight, so the colour's own alpha must already be in it.
void BlendSpan(std::uint32_t* out, const std::uint8_t* coverage, int count, RenderColor c, const std::uint8_t* alpha) {
    int i = 0;
#if defined(__SSE2__)
    // Lanes run B, G, R, A because that is the byte order of an ARGB8888 pixel in little-endian
    // memory. The 255 in the alpha lane keeps an opaque frame pixel opaque after Mix.
    const __m128i colour = _mm_setr_epi16(c.b, c.g, c.r, 255, c.b, c.g, c.r, 255);
    const __m128i zero = _mm_setzero_si128();
    auto blendTwo = [&](__m128i frame, std::uint32_t a0, std::uint32_t a1) {
        return Mix(colour, frame, _mm_setr_epi16(a0, a0, a0, a0, a1, a1, a1, a1));
    };
    // Whole groups of four are handled here and the remainder by the loop below: a count of 10
    // makes two rounds and leaves 2 pixels. Without SSE2 that loop does the whole span.
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + i, 4);
        // Four uncovered pixels are skipped without reading the frame. In a mixed group an
        // uncovered pixel gets weight 0, provided alpha[0] is 0, and Mix returns it unchanged.
        if (four == 0) continue;
        const __m128i frame = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        // Interleaving with zero widens bytes to 16-bit lanes, pixels 0 and 1 in the low half and
        // 2 and 3 in the high half. The pack at the end narrows them back in the same order.
        const __m128i low = blendTwo(_mm_unpacklo_epi8(frame, zero), alpha[coverage[i]], alpha[coverage[i + 1]]);
        const __m128i high = blendTwo(_mm_unpackhi_epi8(frame, zero), alpha[coverage[i + 2]], alpha[coverage[i + 3]]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        if (coverage[i] != 0) out[i] = BlendPixel(out[i], c, alpha[coverage[i]]);
}

void BlendColourSpan(std::uint32_t* out, int count, RenderColor c) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_setr_epi16(c.b, c.g, c.r, 255, c.b, c.g, c.r, 255);
    const __m128i a = _mm_set1_epi16(c.a), zero = _mm_setzero_si128(), opaqueAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i frame = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i low = Mix(colour, _mm_unpacklo_epi8(frame, zero), a);
        const __m128i high = Mix(colour, _mm_unpackhi_epi8(frame, zero), a);
        // The alpha byte is forced to 255 whatever the frame held there, matching what BlendPixel
        // does for the leftover pixels.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(low, high), opaqueAlpha));
    }
#endif
    for (; i < count; ++i) out[i] = BlendPixel(out[i], c, c.a);
}

// Blends a row of picture pixels over the frame; in and out must each have count pixels, as
// nothing is checked here. Both paths weigh a pixel by its alpha times the tint's, or by the
// tint's alone when opaque is set.
void BlendImageSpan(std::uint32_t* out, const std::uint32_t* in, int count, RenderColor tint, bool opaque) {
    int i = 0;
#if defined(__SSE2__)
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255;
    // The alpha lane is multiplied by 255, which Div255x8 turns back into the same value. AlphaOf
    // can therefore read the picture's own alpha after the colours are tinted.
    const __m128i colourTint = _mm_setr_epi16(tint.b, tint.g, tint.r, 255, tint.b, tint.g, tint.r, 255);
    const __m128i alphaTint = _mm_set1_epi16(tint.a), zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto blendTwo = [&](__m128i picture, __m128i frame) {
        if (tinted) picture = Div255x8(_mm_mullo_epi16(picture, colourTint));
        __m128i a = opaque ? full : AlphaOf(picture);
        if (tint.a != 255) a = Div255x8(_mm_mullo_epi16(a, alphaTint));
        return Mix(picture, frame, a);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i picture = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i alphas = _mm_and_si128(picture, alphaMask);
        if (!opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) continue;  // clear
        // With no tint and four solid pixels the blend would return the picture itself, so it is
        // stored without loading the frame. The OR supplies the alpha byte that an opaque picture
        // may lack.
        if (!tinted && tint.a == 255 && (opaque || _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(picture, alphaMask));  // solid
            continue;
        }
        const __m128i frame = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i low = blendTwo(_mm_unpacklo_epi8(picture, zero), _mm_unpacklo_epi8(frame, zero));
        const __m128i high = blendTwo(_mm_unpackhi_epi8(picture, zero), _mm_unpackhi_epi8(frame, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
    }
#endif
    for (; i < count; ++i) {
        const RenderColor c = Tinted(in[i], tint, opaque);
        if (c.a != 0) out[i] = BlendPixel(out[i], c, c.a);
    }
}
}  // namespace


Renderer::Renderer(Window* target, int pixelWidth, int pixelHeight) : window(target) {
    // With a window the passed size is not used, since FollowWindow takes it from the window.
    if (window)
        FollowWindow();
    else
        Resize(pixelWidth, pixelHeight);
}

Renderer::~Renderer() {
    // A borrowed window picture belongs to the window, and freeing it here would free it twice.
    if (frame && ownsFrame) SDL_FreeSurface(frame);
}

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int pixelWidth, int pixelHeight) {
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Renderer>(new Renderer(nullptr, pixelWidth, pixelHeight));
}

Result<std::unique_ptr<Renderer>> Renderer::CreateForWindow(Window& target) {
    if (target.PixelWidth() <= 0 || target.PixelHeight() <= 0) return Fail("cannot draw into the window: it has no size");
    return std::unique_ptr<Renderer>(new Renderer(&target, target.PixelWidth(), target.PixelHeight()));
}

void Renderer::Resize(int pixelWidth, int pixelHeight) {
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    // An unchanged size keeps the surface and its pixels. Otherwise the old frame is freed before
    // the new one is made, so frame must be owned or null on entry; a borrowed one has to be
    // dropped first.
    if (frame && frame->w == pixelWidth && frame->h == pixelHeight) return;
    if (frame) SDL_FreeSurface(frame);
    frame = NewFrame(pixelWidth, pixelHeight);
    // If the allocation failed the recorded size becomes 0x0 and frame stays null, which turns
    // later drawing calls into no-ops.
    FrameSized(frame ? frame->w : 0, frame ? frame->h : 0);
}

// A window's frame is its own picture where the pixels allow, so no second frame of the screen's
// size is kept; otherwise a frame of its size that Present copies into it. The window replaces its
// picture after a resize (the old one is freed on the next fetch), so it is fetched for every frame
// and not kept between frames for anything but drawing.
void Renderer::FollowWindow() {
    if (SDL_Surface* screen = window->DrawingSurface()) {
        // Only an owned frame left from an earlier fallback is freed; a previous window picture is
        // simply replaced by the new pointer.
        if (frame && ownsFrame) SDL_FreeSurface(frame);
        frame = screen;
        ownsFrame = false;
        if (screen->w != frameWidth || screen->h != frameHeight) FrameSized(screen->w, screen->h);
        return;
    }
    // A borrowed picture is forgotten, not freed, before Resize runs, because Resize frees
    // whatever frame it finds.
    if (!ownsFrame) frame = nullptr;
    ownsFrame = true;
    Resize(window->PixelWidth(), window->PixelHeight());
}

void Renderer::FrameSized(int pixelWidth, int pixelHeight) {
    frameWidth = pixelWidth;
    frameHeight = pixelHeight;
    // The transform has to be updated before SetClip, which measures the clip with it. The lower
    // bound of 1 keeps a failed, zero-sized frame from giving a zero scale.
    toScreen = ReferenceToScreen::ForScreen(std::max(pixelWidth, 1), std::max(pixelHeight, 1));
    SetClip(std::nullopt);
}

// A window's picture is fetched afresh because the pointer in frame may be out of date after a
// resize.
SDL_Surface* Renderer::Picture() const { return ownsFrame ? frame : window->DrawingSurface(); }

void Renderer::SetOffscreenSize(int pixelWidth, int pixelHeight) {
    if (IsOffscreen()) Resize(pixelWidth, pixelHeight);
}

int Renderer::PixelWidth() const { return frameWidth; }
int Renderer::PixelHeight() const { return frameHeight; }

void Renderer::BeginDigest() {
    digesting = true;
    // Starting from the fixed FNV-1a offset basis makes equal sequences of calls give equal
    // digests, so two frames can be compared by value.
    digest = 14695981039346656037ull;
}

std::uint64_t Renderer::EndDigest() {
    digesting = false;
    return digest;
}

// FNV-1a over the bytes of the calls' arguments (fields one by one: no padding is read).
void Renderer::Fold(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // XOR before multiply makes the result depend on the order of the bytes. The product wraps
    // modulo 2^64, which is well defined for unsigned values and part of the hash.
    for (std::size_t i = 0; i < size; ++i) digest = (digest ^ p[i]) * 1099511628211ull;
}

void Renderer::BeginFrame() {
    if (digesting) {
        // FollowWindow is not run during a digest, so the recorded frame size may be stale; the
        // window is asked directly, and a resize changes the digest. The leading letter, here and
        // in the other calls, keeps different calls with equal arguments apart.
        const int size[2] = {window ? window->PixelWidth() : PixelWidth(), window ? window->PixelHeight() : PixelHeight()};
        FoldValues('B', size[0], size[1]);
        return;
    }
    // The surface must be settled first: the debts below are for this frame, and SDL keeps its
    // clip on the surface, so a newly fetched one needs SetClip even at an unchanged size.
    if (window) FollowWindow();
    blackOwed = frame != nullptr;
    clearOwed.reset();
    SetClip(std::nullopt);
}

// Const with mutable debts, so that Screenshot and PixelAt can settle them before reading.
void Renderer::PayOwedFills() const {
    if (!frame) return;
    // Both debts are taken and cleared at once, so later calls in the same frame return early and
    // never paint over what has been drawn since.
    const bool black = std::exchange(blackOwed, false);
    const std::optional<RenderColor> colour = std::exchange(clearOwed, std::nullopt);
    if (!black && !colour) return;
    const PixelRect whole{0, 0, frame->w, frame->h};
    const PixelRect v = Intersect(toScreen.Viewport(), whole);
    SDL_Rect kept;
    // SDL_FillRect obeys the surface's clip, and a clip set after the frame began must not cut the
    // owed fills. It is lifted here and restored at the end.
    SDL_GetClipRect(frame, &kept);
    SDL_SetClipRect(frame, nullptr);
    // Black is needed only where the colour will not cover it. On a 1280x720 screen the viewport
    // is the whole frame and one fill is enough; on 1280x800 the bars above and below need black
    // first.
    if (black && !(colour && v == whole)) SDL_FillRect(frame, nullptr, Argb({0, 0, 0, 255}));
    if (colour) {
        const SDL_Rect area{v.x, v.y, v.width, v.height};
        SDL_FillRect(frame, &area, Argb(*colour));
    }
    SDL_SetClipRect(frame, &kept);
}

void Renderer::SetClip(std::optional<RenderRect> rect) {
    if (digesting) {
        FoldValues('S', rect.has_value());
        if (rect) Fold(*rect);
        return;
    }
    // Each call starts again from the viewport, so clips do not nest: a second SetClip replaces
    // the first. Nothing can widen the clip into the bars.
    clip = toScreen.Viewport();
    if (rect) clip = Intersect(clip, toScreen.ToScreenRect(*rect));
    if (!frame) return;
    const SDL_Rect area{clip.x, clip.y, clip.width, clip.height};
    // The clip is kept twice: the field serves the blending loops here, SDL's copy serves
    // SDL_FillRect and SDL_BlitSurface. Both must change together.
    SDL_SetClipRect(frame, &area);
}

void Renderer::Clear(RenderColor color) {
    if (digesting) {
        FoldValues('C');
        Fold(color);
        return;
    }
    if (!frame) return;
    // Putting the clear off is also right after earlier drawing: the next call that touches the
    // frame pays it first, so it covers what came before and lies under what follows.
    if (clip == toScreen.Viewport()) {
        clearOwed = color;  // unclipped, as at a frame's start: owed like the black under it
        return;
    }
    // Older debts are paid before a clipped clear, or paying them later would wipe it out. SDL's
    // clip then limits the fill below to the clipped part.
    PayOwedFills();
    const PixelRect v = Intersect(toScreen.Viewport(), {0, 0, frame->w, frame->h});
    const SDL_Rect area{v.x, v.y, v.width, v.height};
    SDL_FillRect(frame, &area, Argb(color));
}

void Renderer::FillRect(RenderRect rect, RenderColor color) {
    if (digesting) {
        FoldValues('F');
        Fold(rect);
        Fold(color);
        return;
    }
    if (!frame || color.a == 0) return;
    PayOwedFills();
    // BlendColourSpan checks no bounds, so the frame's own edges are part of the intersection and
    // not just the clip.
    const PixelRect r = Intersect(Intersect(toScreen.ToScreenRect(rect), clip), {0, 0, frame->w, frame->h});
    if (r.width <= 0 || r.height <= 0) return;
    if (color.a == 255) {
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        SDL_FillRect(frame, &area, Argb(color));
        return;
    }
    // Blend over the opaque frame: out = src * a + dst * (1 - a), rounded.
    for (int y = r.y; y < r.y + r.height; ++y) BlendColourSpan(FrameRow(y) + r.x, r.width, color);
}

void Renderer::DrawImage(Texture& texture, RenderRect rect, const ImageStyle& style) {
    if (digesting) {
        // The content stamp stands for the texture's pixels, which are not read. Whether a sprite
        // is given is folded too, since its four numbers follow only in that case.
        FoldValues('I', texture.ContentStamp(), style.sprite.has_value(), style.fillFrom, style.fillAmount, style.opaque);
        if (style.sprite) FoldValues(style.sprite->x, style.sprite->y, style.sprite->width, style.sprite->height);
        Fold(rect);
        Fold(style.tint);
        return;
    }
    if (!frame || texture.Width() <= 0 || style.tint.a == 0) return;
    PayOwedFills();
    const PixelRect d = toScreen.ToScreenRect(rect);
    if (d.width <= 0 || d.height <= 0) return;
    // A sprite reaching past the texture is cut to it, and what remains is stretched over the
    // whole rect: 50 columns hanging 10 over the edge leave 40 to fill the full width.
    PixelRect sprite = Intersect(style.sprite.value_or(PixelRect{0, 0, texture.Width(), texture.Height()}),
                                 {0, 0, texture.Width(), texture.Height()});
    if (sprite.width <= 0 || sprite.height <= 0) return;
    const float fill = std::clamp(style.fillAmount, 0.0f, 1.0f);
    if (fill <= 0) return;

    // At its own size a sprite is copied straight from its picture; otherwise from a scaled copy.
    SDL_Surface* source = texture.Surface();
    int ox = sprite.x, oy = sprite.y;
    if (sprite.width != d.width || sprite.height != d.height) {
        source = texture.ScaledCopy(sprite, d.width, d.height);
        // The scaled copy holds just the sprite, so reading starts at its corner and not at the
        // sprite's place in the texture.
        ox = oy = 0;
    }
    if (!source) return;

    SDL_Rect from{ox, oy, d.width, d.height};
    SDL_Rect to{d.x, d.y, d.width, d.height};
    // The part shown is rounded to whole pixels, so a fill of 0.25 on 200 pixels shows 50. A small
    // fill can round to 0, which the check after the switch catches.
    const int shownWide = static_cast<int>(std::lround(d.width * fill));
    const int shownHigh = static_cast<int>(std::lround(d.height * fill));
    switch (style.fillFrom) {
        case FillFrom::Left:
            from.w = to.w = shownWide;
            break;
        case FillFrom::Right:
            // Source and target move by the same amount, so the picture is uncovered in place and
            // does not slide. At 200 wide and 50 shown, both start 150 further right.
            from.x += d.width - shownWide;
            to.x += d.width - shownWide;
            from.w = to.w = shownWide;
            break;
        case FillFrom::Top:
            from.h = to.h = shownHigh;
            break;
        case FillFrom::Bottom:
            from.y += d.height - shownHigh;
            to.y += d.height - shownHigh;
            from.h = to.h = shownHigh;
            break;
    }
    if (from.w <= 0 || from.h <= 0) return;
    // A default RenderColor is opaque white, a tint that changes nothing, so the pixels can be
    // copied by SDL, which clips to the rectangle set in SetClip.
    if (style.opaque && style.tint == RenderColor{}) {
        Modulate(source, style.tint, style.opaque);
        SDL_BlitSurface(source, &from, frame, &to);
        return;
    }
    BlendImage(*source, {from.x, from.y, from.w, from.h}, {to.x, to.y, to.w, to.h}, style.tint, style.opaque);
}

std::optional<PixelTarget> Renderer::OpaqueTarget(RenderRect rect, std::uint64_t contentStamp) {
    if (digesting) {
        FoldValues('P', contentStamp);
        Fold(rect);
        return std::nullopt;
    }
    if (!frame) return std::nullopt;
    const PixelRect d = toScreen.ToScreenRect(rect);
    const PixelRect inside = Intersect(Intersect(d, clip), {0, 0, frame->w, frame->h});
    // The caller writes full rows without clipping, so a partly hidden rect is refused instead of
    // cut. The intersection lies within d, so equal sizes mean that nothing was cut off.
    if (d.width <= 0 || d.height <= 0 || inside.width != d.width || inside.height != d.height) return std::nullopt;
    // Written whole over the whole frame, the fills under it would never show.
    if (d.x == 0 && d.y == 0 && d.width == frame->w && d.height == frame->h) {
        // Dropping the debts obliges the caller to write each pixel of the target, because
        // whatever the surface held before is still there.
        blackOwed = false;
        clearOwed.reset();
    } else {
        PayOwedFills();
    }
    auto* first = reinterpret_cast<std::uint8_t*>(FrameRow(d.y) + d.x);
    // Rows must be stepped by the pitch in bytes, which can be larger than width * 4.
    return PixelTarget{first, frame->pitch, d.width, d.height};
}

// A picture with a tint or its own alpha, blended over the frame (opaque and untinted is a copy).
void Renderer::BlendImage(SDL_Surface& source, PixelRect from, PixelRect to, RenderColor tint, bool opaque) {
    const PixelRect r = Intersect(Intersect(to, clip), {0, 0, frame->w, frame->h});
    if (r.width <= 0 || r.height <= 0) return;
    // Whatever clipping removed at the left and top is skipped in the source too. With to.x = 10
    // and a clip starting at 25, reading begins 15 columns into the picture.
    const int sourceX = from.x + (r.x - to.x), sourceY = from.y + (r.y - to.y);
    for (int y = 0; y < r.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(source.pixels) +
                                                                (sourceY + y) * source.pitch) + sourceX;
        BlendImageSpan(FrameRow(r.y + y) + r.x, in, r.width, tint, opaque);
    }
}

std::uint32_t* Renderer::FrameRow(int y) const {
    // The pitch counts bytes, so the row offset is added before the cast to 32-bit pixels. The
    // frame must exist and y must lie inside it.
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(frame->pixels) + y * frame->pitch);
}

int Renderer::TextPixelSize(float fontSize) const {
    // At scale 1.5 a font size of 24 becomes 36 pixels. The minimum of 1 keeps tiny screens from
    // asking for a font of size 0.
    return std::max(1, static_cast<int>(std::lround(fontSize * toScreen.scale)));
}

void Renderer::DrawText(std::string_view utf8, RenderRect rect, const TextStyle& style) {
    if (digesting) {
        // The length is folded ahead of the bytes, so the digest marks where the text ends and the
        // next values begin.
        FoldValues('T', utf8.size(), style.fontSize, style.horizontal, style.vertical, style.wrap);
        Fold(utf8.data(), utf8.size());
        Fold(rect);
        Fold(style.color);
        return;
    }
    if (!frame || utf8.empty() || style.color.a == 0) return;
    PayOwedFills();
    const int size = TextPixelSize(style.fontSize);
    const PixelRect area = toScreen.ToScreenRect(rect);
    // A width of 0 is passed when no wrapping is asked for, so an empty area with wrapping is
    // raised to 1 to keep the two cases apart.
    const TextLayout& layout = fonts.Layout(utf8, size, style.wrap == TextWrap::Words ? std::max(area.width, 1) : 0);
    int y = area.y;
    // Text taller than its area gets a negative offset and sticks out evenly: 60 pixels of text in
    // 40 start 10 above. The area only places the text; cutting is left to the clip.
    if (style.vertical == VerticalAlign::Middle) y += (area.height - layout.height) / 2;
    if (style.vertical == VerticalAlign::Bottom) y += area.height - layout.height;
    for (const TextLine& line : layout.lines) {
        // Lines run downwards, so the first one below the clip ends the loop. Lines wholly above
        // it are stepped over without being rendered.
        if (y >= clip.y + clip.height) break;
        if (y + layout.lineHeight > clip.y) {
            if (const TextMask* mask = fonts.RenderLine(line.text, size)) {
                int x = area.x;
                if (style.horizontal == HorizontalAlign::Center) x += (area.width - line.width) / 2;
                if (style.horizontal == HorizontalAlign::Right) x += area.width - line.width;
                BlendMask(*mask, x, y, style.color);
            }
        }
        y += layout.lineHeight;
    }
}

// Text: the colour blended over the frame by each pixel's coverage.
void Renderer::BlendMask(const TextMask& mask, int left, int top, RenderColor color) {
    const PixelRect r = Intersect(Intersect({left, top, mask.width, mask.height}, clip), {0, 0, frame->w, frame->h});
    if (r.width <= 0 || r.height <= 0) return;
    std::uint8_t alpha[256];
    // Coverage and the colour's alpha are combined once per level instead of once per pixel:
    // coverage 128 with alpha 128 gives 64. Entry 0 is 0, as BlendSpan's skipping of uncovered
    // pixels expects.
    for (std::uint32_t c = 0; c < 256; ++c) alpha[c] = static_cast<std::uint8_t>(Div255(c * color.a));
    // The visible area is turned into mask coordinates, with exclusive ends, because the runs are
    // stored relative to the mask.
    const int firstRow = r.y - top, endRow = r.y + r.height - top;
    const int firstColumn = r.x - left, endColumn = r.x + r.width - left;
    for (const TextRun& run : mask.runs) {
        if (run.y < firstRow) continue;
        // Stopping here relies on the runs being sorted by row; an unsorted mask would lose text.
        if (run.y >= endRow) break;
        const int from = std::max<int>(run.x, firstColumn), to = std::min<int>(run.x + run.length, endColumn);
        if (from >= to) continue;
        const std::uint8_t* coverage = mask.coverage.data() + static_cast<std::size_t>(run.y) * mask.width;
        // The pointer is shifted by left so that mask columns index it directly. With left = -5
        // the first visible column is 5, and row + 5 is the frame's column 0.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(frame->pixels) + (top + run.y) * frame->pitch) + left;
        BlendSpan(row + from, coverage + from, to - from, color, alpha);
    }
}

Status Renderer::Present() {
    // A frame in which nothing was drawn still owes its black and clear colour, and they must be
    // in the pixels before the window shows them.
    PayOwedFills();
    if (!window) return {};
    return window->Present(frame);
}

Status Renderer::Screenshot(const std::filesystem::path& path) const {
    PayOwedFills();
    SDL_Surface* picture = Picture();
    if (!picture) return Fail(fmt::format("cannot write screenshot {}: no frame", path.string()));
    // A window's picture may have no alpha: it is written as an offscreen frame is (opaque ARGB).
    SDL_Surface* converted = nullptr;
    if (picture->format->format != SDL_PIXELFORMAT_ARGB8888) {
        converted = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!converted) return Fail(fmt::format("cannot write screenshot {}: {}", path.string(), SDL_GetError()));
    }
    // Writing beside the target and renaming afterwards means a failed save leaves an existing
    // picture at path untouched.
    std::filesystem::path temporary = path;
    temporary += ".partial";
    std::error_code error;
    const int saved = IMG_SavePNG(converted ? converted : picture, temporary.c_str());
    if (converted) SDL_FreeSurface(converted);
    if (saved != 0) {
        // The message is copied before the clean-up, since the library's error text lives in a
        // buffer that later calls may overwrite.
        const std::string cause = IMG_GetError();
        std::filesystem::remove(temporary, error);  // a half-written picture is not left behind
        return Fail(fmt::format("cannot write screenshot {}: {}", path.string(), cause));
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return Fail(fmt::format("cannot write screenshot {}: {}", path.string(), error.message()));
    }
    return {};
}

RenderColor Renderer::PixelAt(int x, int y) const {
    PayOwedFills();
    const SDL_Surface* picture = Picture();
    // Outside the picture, or without one, the result has alpha 0, which tells it apart from a
    // black pixel of an opaque frame.
    if (!picture || x < 0 || y < 0 || x >= picture->w || y >= picture->h) return {0, 0, 0, 0};
    std::uint32_t p;
    std::memcpy(&p, static_cast<const std::uint8_t*>(picture->pixels) + y * picture->pitch + x * 4, 4);
    // A window's picture without alpha is opaque all over, like every frame.
    const std::uint8_t alpha = picture->format->Amask ? static_cast<std::uint8_t>(p >> 24) : 255;
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), alpha};
}

void Renderer::ClearCaches() { fonts.ClearCache(); }
