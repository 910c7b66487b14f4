#pragma once
// Fonts, text measurement, wrapping and rendered lines, on SDL2_ttf. Main thread only.
//
// Fonts form a fall-back chain: each character is drawn with the first font that has a glyph for
// it, so one text can mix Latin and CJK. Sizes are in pixels. Rendered lines are cached as coverage
// masks (the colour is applied when drawing, so one entry serves every colour, at a quarter of the
// memory of coloured pixels) with a least-recently-used bound on their bytes. Layouts (the lines
// of a wrapped text) are cached too.

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

struct TextLine {
    std::string text;  // valid UTF-8
    int width = 0;     // pixels
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;       // widest line
    int lineHeight = 0;  // distance between baselines
    int height = 0;      // lines * lineHeight
    bool wordBroken = false;  // a word wider than the line was broken inside
};

// A rendered line: coverage (0..255) per pixel, row after row, and the runs of covered pixels
// (most of a line's box is empty, so drawing visits only the runs; runs closer than a few pixels
// are merged, since blending a few empty pixels is cheaper than starting a run). Drawn in any colour.
struct TextRun {
    std::uint16_t y;
    std::uint16_t x;
    std::uint16_t length;
};

struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    std::vector<TextRun> runs;  // row by row, left to right
};

struct TextCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::size_t entries = 0;
    std::size_t bytes = 0;
};

class FontManager {
public:
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // DejaVu Sans (Latin, Greek, Cyrillic) then WenQuanYi Micro Hei (Chinese, Korean, Japanese).
    static const std::vector<std::string>& DefaultFontPaths();

    // Appends a font to the fall-back chain. A missing or unreadable file is an error naming the
    // file; the chain keeps the fonts it has.
    Status AddFont(const std::string& path);
    // Adds every default font it can; fails (listing the files) only when none could be added.
    Status AddDefaultFonts();
    std::size_t FontCount() const { return faces.size(); }

    int LineHeight(int pixelSize);
    // Width of the widest line and height of all lines; "\n" starts a new line, nothing wraps.
    TextLayout Measure(std::string_view utf8, int pixelSize);
    // Lines of at most maxWidth pixels: breaks at spaces, between CJK characters, and inside a word
    // only when the word alone is too wide. maxWidth <= 0 means no wrapping. The reference stays
    // valid until the next Layout call.
    const TextLayout& Layout(std::string_view utf8, int pixelSize, int maxWidth);

    // The line's coverage mask, or null for an empty line or when no font is loaded. Owned by the
    // cache; valid until the next RenderLine call.
    const TextMask* RenderLine(const std::string& line, int pixelSize);

    void SetCacheBudget(std::size_t bytes);
    void ClearCache();
    TextCacheStats CacheStats() const;

private:
    struct Face {
        std::string path;
        std::map<int, TTF_Font*> sizes;
    };
    struct CachedLine {
        std::string key;
        TextMask mask;
        std::size_t bytes = 0;
    };
    struct CachedLayout {
        std::string key;
        TextLayout layout;
    };

    TTF_Font* FontAt(std::size_t face, int pixelSize);
    std::size_t FaceFor(char32_t codepoint);
    int Advance(char32_t codepoint, int pixelSize);
    int Ascent(int pixelSize);
    int Width(std::u32string_view codepoints, int pixelSize);
    void WrapParagraph(std::u32string_view paragraph, int pixelSize, int maxWidth, TextLayout& out);
    bool Compose(const std::u32string& codepoints, int pixelSize, TextMask& out);
    void Evict();

    std::vector<Face> faces;
    std::unordered_map<char32_t, std::size_t> faceOf;
    std::unordered_map<std::uint64_t, int> advances;
    std::map<int, std::pair<int, int>> metrics;  // pixel size -> (ascent, descent)

    std::list<CachedLine> lines;  // most recent first
    std::unordered_map<std::string, std::list<CachedLine>::iterator> lineIndex;
    std::list<CachedLayout> layouts;
    std::unordered_map<std::string, std::list<CachedLayout>::iterator> layoutIndex;
    std::size_t budget = 64u << 20;
    std::size_t bytes = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    bool warnedNoFont = false;
};
