/*
 * Measures, wraps and renders text through a chain of fonts. FaceFor picks a font for each
 * character and FontAt opens it at the wanted size; Advance, Width and LineHeight build on these,
 * and both wrapping and rendering take their positions from the same advances. Layout caches
 * wrapped lines, while RenderLine caches masks made by Compose. Each cache pairs a list in order
 * of use with an index of iterators into it, so the two must change together.
 */
#include "engine/platform/FontManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr std::size_t layoutCacheEntries = 4096;
constexpr int probeSize = 16;  // any size answers "does this font have the glyph"

bool IsHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF);
}

// Scripts written without spaces: a line may break between any two of their characters.
bool IsCjk(char32_t c) {
    // Must come first, because the first range below also contains the Hangul block 0x3130 to
    // 0x318F.
    if (IsHangul(c)) return false;  // Korean breaks at spaces, like Latin
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Closing punctuation stays on the line of the character before it.
bool NoBreakBefore(char32_t c) {
    switch (c) {
        case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A:
        case 0xFF1B: case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case ',': case '.': case '!':
        case '?': case ':': case ';': case ')':
            return true;
        default:
            return false;
    }
}

// Controls have no glyphs: tabs become spaces, the rest is dropped ("\n" is handled by the caller).
std::u32string Clean(std::string_view utf8) {
    std::u32string out = Utf8::Decode(utf8);
    // Compacts in place: the write position never passes the read position. "a\tb\r" becomes "a
    // b", and "\r\n" becomes a plain "\n".
    std::size_t w = 0;
    for (char32_t c : out) {
        if (c == '\t') c = ' ';
        if ((c < 0x20 && c != '\n') || c == 0x7F) continue;
        out[w++] = c;
    }
    out.resize(w);
    return out;
}

std::u32string_view TrimTrailingSpaces(std::u32string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

FontManager::FontManager() {
    if (TTF_Init() != 0) Log::Error("text: cannot start the font library: {}", TTF_GetError());
}

// Fonts have to be closed while the library is still running, so TTF_Quit comes last.
FontManager::~FontManager() {
    ClearCache();
    for (Face& face : faces)
        for (auto& [size, font] : face.sizes) TTF_CloseFont(font);
    TTF_Quit();
}

const std::vector<std::string>& FontManager::DefaultFontPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    };
    return paths;
}

Status FontManager::AddFont(const std::string& path) {
    // Opening the file first tells a missing file from one the font library cannot read, giving
    // each its own message.
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        Log::Error("text: font file not found: {}", path);
        return Fail(fmt::format("font file not found: {}", path));
    }
    std::fclose(probe);
    TTF_Font* font = TTF_OpenFont(path.c_str(), probeSize);
    if (!font) {
        const std::string message = fmt::format("cannot read font file {}: {}", path, TTF_GetError());
        Log::Error("text: {}", message);
        return Fail(message);
    }
    TTF_SetFontKerning(font, 0);
    Face face;
    face.path = path;
    // Gives each face at least one open size, which FontAt relies on when another size fails to
    // open.
    face.sizes[probeSize] = font;
    faces.push_back(std::move(face));
    // A new font can only fill gaps; characters already served keep their font, except those no
    // font had (they were parked on font 0).
    std::erase_if(faceOf, [&](const auto& entry) {
        // Index 0 is stored both for characters the first font has and for those no font had; the
        // glyph test tells them apart. Erased characters are looked up again on next use.
        return entry.second == 0 && !TTF_GlyphIsProvided32(FontAt(0, probeSize), entry.first);
    });
    ClearCache();
    return {};
}

Status FontManager::AddDefaultFonts() {
    std::string errors;
    // Success is judged by growth of the chain, so fonts added earlier do not hide a complete
    // failure here.
    const std::size_t before = faces.size();
    for (const std::string& path : DefaultFontPaths()) {
        Status added = AddFont(path);
        if (!added) errors += (errors.empty() ? "" : "; ") + added.Error();
    }
    if (faces.size() == before) return Fail(errors);
    return {};
}

// Opens sizes on first use and keeps them until the manager is destroyed; callers must not close
// the result. `face` must be a valid index.
TTF_Font* FontManager::FontAt(std::size_t face, int pixelSize) {
    auto& sizes = faces[face].sizes;
    auto found = sizes.find(pixelSize);
    if (found != sizes.end()) return found->second;
    TTF_Font* font = TTF_OpenFont(faces[face].path.c_str(), pixelSize);
    if (!font) {
        Log::Error("text: cannot open {} at {} px: {}", faces[face].path, pixelSize, TTF_GetError());
        return sizes.begin()->second;  // the probe size draws, if at the wrong size
    }
    TTF_SetFontKerning(font, 0);  // so a line's width is the sum of its advances
    sizes[pixelSize] = font;
    return font;
}

// The result indexes `faces`, so callers must make sure at least one font is loaded.
std::size_t FontManager::FaceFor(char32_t codepoint) {
    auto found = faceOf.find(codepoint);
    if (found != faceOf.end()) return found->second;
    std::size_t chosen = 0;  // no font has it: the first font draws its "missing" box
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (TTF_GlyphIsProvided32(FontAt(i, probeSize), codepoint)) {
            chosen = i;
            break;
        }
    }
    faceOf.emplace(codepoint, chosen);
    return chosen;
}

int FontManager::Advance(char32_t codepoint, int pixelSize) {
    // The size fills the upper 32 bits and the character the lower, so no two pairs share a key:
    // size 16 and 'A' give (16 << 32) | 65.
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
    auto found = advances.find(key);
    if (found != advances.end()) return found->second;
    int advance = 0;
    if (!faces.empty()) {
        int minx, maxx, miny, maxy;
        if (TTF_GlyphMetrics32(FontAt(FaceFor(codepoint), pixelSize), codepoint, &minx, &maxx, &miny, &maxy,
                               &advance) != 0)
            advance = 0;
    }
    advances.emplace(key, advance);
    return advance;
}

int FontManager::Ascent(int pixelSize) {
    // Called for its side effect: it fills the metrics entry read on the next line.
    LineHeight(pixelSize);
    return metrics[pixelSize].first;
}

int FontManager::LineHeight(int pixelSize) {
    if (faces.empty() || pixelSize <= 0) return 0;
    auto found = metrics.find(pixelSize);
    if (found == metrics.end()) {
        // Every font of the chain shares one baseline and line height, so mixed lines stay level.
        int ascent = 0, descent = 0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            TTF_Font* font = FontAt(i, pixelSize);
            ascent = std::max(ascent, TTF_FontAscent(font));
            // SDL_ttf reports descent as a negative number. Fonts with ascent 15, descent -4 and
            // ascent 14, descent -6 give 15 + 6 = 21, more than either needs alone.
            descent = std::max(descent, -TTF_FontDescent(font));
        }
        found = metrics.emplace(pixelSize, std::make_pair(ascent, descent)).first;
    }
    return found->second.first + found->second.second;
}

int FontManager::Width(std::u32string_view codepoints, int pixelSize) {
    int width = 0;
    for (char32_t c : codepoints) width += Advance(c, pixelSize);
    return width;
}

TextLayout FontManager::Measure(std::string_view utf8, int pixelSize) {
    // A width of 0 turns wrapping off. The layout is copied out, so it outlives later changes to
    // the cache.
    return Layout(utf8, pixelSize, 0);
}

// Fills lines greedily in one pass. `start` is the line's first character, `width` the sum of
// advances from there up to but not including `k`, and `breakAt` the latest place the line may
// end. On overflow the line is cut there and the rest carries over. `out` is appended to, so
// Layout can call this once per paragraph.
void FontManager::WrapParagraph(std::u32string_view p, int pixelSize, int maxWidth, TextLayout& out) {
    auto emit = [&](std::u32string_view line) {
        line = TrimTrailingSpaces(line);
        out.lines.push_back({Utf8::Encode(line), Width(line, pixelSize)});
    };
    if (maxWidth <= 0) {
        emit(p);
        return;
    }
    std::size_t start = 0;
    std::size_t breakAt = 0;  // last place the line may end (0: none yet)
    int width = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const char32_t c = p[k];
        // A break before `c` needs a space just before it or a CJK character on either side, and
        // `c` must not be closing punctuation. Requiring k > start rules out empty lines.
        if (k > start && !NoBreakBefore(c) && (p[k - 1] == ' ' || IsCjk(c) || IsCjk(p[k - 1]))) breakAt = k;
        const int advance = Advance(c, pixelSize);
        // With 10-pixel characters and a limit of 50, "ab cdef" overflows at 'e': breakAt is 3, so
        // "ab" is emitted and "cd" carries over with width 20. Spaces never overflow, since emit
        // trims them at the end. A line's first character is accepted even if too wide, so each
        // cut makes progress.
        if (c != ' ' && width + advance > maxWidth && k > start) {
            const std::size_t end = breakAt > start ? breakAt : k;  // a word wider than the line breaks anywhere
            out.wordBroken = out.wordBroken || breakAt <= start;
            emit(p.substr(start, end - start));
            start = end;
            while (start < k && p[start] == ' ') ++start;
            breakAt = 0;
            // The carried characters were already visited, so their widths are summed again; `c`
            // itself is added below.
            width = Width(p.substr(start, k - start), pixelSize);
        }
        width += advance;
    }
    // Also runs for an empty paragraph, so a blank line still takes up height.
    emit(p.substr(start));
}

const TextLayout& FontManager::Layout(std::string_view utf8, int pixelSize, int maxWidth) {
    // The text goes last, after two numbers that each end in a slash, so digits or slashes inside
    // it cannot make two requests look alike.
    std::string key = fmt::format("{}/{}/", pixelSize, maxWidth);
    key.append(utf8);
    auto found = layoutIndex.find(key);
    if (found != layoutIndex.end()) {
        // splice moves the entry to the front without invalidating iterators, so the index needs
        // no update.
        layouts.splice(layouts.begin(), layouts, found->second);
        return found->second->layout;
    }
    TextLayout layout;
    layout.lineHeight = LineHeight(pixelSize);
    const std::u32string text = Clean(utf8);
    std::size_t start = 0;
    // Text ending in "\n" gets an empty last line: "a\n" gives two lines, and empty text gives
    // one.
    while (true) {
        const std::size_t end = text.find(U'\n', start);
        const std::u32string_view paragraph(text.data() + start, (end == std::u32string::npos ? text.size() : end) - start);
        WrapParagraph(paragraph, pixelSize, maxWidth, layout);
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    for (const TextLine& line : layout.lines) layout.width = std::max(layout.width, line.width);
    layout.height = static_cast<int>(layout.lines.size()) * layout.lineHeight;

    // The list takes a copy of the key before the next line moves the original into the index.
    layouts.push_front({key, std::move(layout)});
    layoutIndex.emplace(std::move(key), layouts.begin());
    if (layouts.size() > layoutCacheEntries) {
        // The index entry goes first, since its key is read from the list entry about to be
        // removed.
        layoutIndex.erase(layouts.back().key);
        layouts.pop_back();
    }
    return layouts.front().layout;
}

// Splits the line into runs sharing a font, renders each in white, places them on one surface with
// a common baseline, then keeps only the alpha channel as coverage. Returns false when the line
// has no width or height, or the surface cannot be created.
bool FontManager::Compose(const std::u32string& codepoints, int pixelSize, TextMask& out) {
    const int height = LineHeight(pixelSize);
    const int ascent = Ascent(pixelSize);
    struct Run {
        SDL_Surface* surface;
        int x;
        int y;
    };
    std::vector<Run> runs;
    int x = 0;
    int extent = 0;
    std::size_t i = 0;
    while (i < codepoints.size()) {
        const std::size_t face = FaceFor(codepoints[i]);
        std::size_t j = i + 1;
        while (j < codepoints.size() && FaceFor(codepoints[j]) == face) ++j;
        const std::u32string_view run(codepoints.data() + i, j - i);
        TTF_Font* font = FontAt(face, pixelSize);
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, Utf8::Encode(run).c_str(), SDL_Color{255, 255, 255, 255});
        // A run that fails to render leaves a gap, but `x` still advances, so later runs stay
        // where measuring puts them.
        if (surface) {
            // Lowers fonts with a smaller ascent onto the shared baseline: 15 for the line and 14
            // for the font give y = 1.
            runs.push_back({surface, x, ascent - TTF_FontAscent(font)});
            // A glyph's pixels can reach past its advance, so the surface must be wide enough for
            // both.
            extent = std::max(extent, x + surface->w);
        }
        x += Width(run, pixelSize);
        i = j;
    }
    const int width = std::min(std::max(x, extent), 65535);  // run coordinates are 16-bit
    SDL_Surface* line = nullptr;
    if (width > 0 && height > 0) {
        line = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (line) SDL_FillRect(line, nullptr, 0);
    }
    // Runs even without a line surface, because every run's surface has to be freed before
    // returning.
    for (Run& run : runs) {
        if (line) {
            // Copies pixels unblended, so the alpha read below is what the font library produced.
            SDL_SetSurfaceBlendMode(run.surface, SDL_BLENDMODE_NONE);
            SDL_Rect at{run.x, run.y, run.surface->w, run.surface->h};
            SDL_BlitSurface(run.surface, nullptr, line, &at);
        }
        SDL_FreeSurface(run.surface);
    }
    if (!line) return false;
    out.width = line->w;
    out.height = line->h;
    out.coverage.resize(static_cast<std::size_t>(line->w) * line->h);
    for (int y = 0; y < line->h; ++y) {
        // Rows are stepped by pitch, which is in bytes and may exceed four times the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(line->pixels) + y * line->pitch);
        std::uint8_t* coverage = out.coverage.data() + static_cast<std::size_t>(y) * line->w;
        int runStart = -1;
        // Goes one step past the row with zero coverage, which closes a run touching the right
        // edge: in a row 10 wide, pixels 7 to 9 end at px = 10 with length 3.
        for (int px = 0; px <= line->w; ++px) {
            const std::uint8_t c = px < line->w ? static_cast<std::uint8_t>(row[px] >> 24) : 0;
            if (px < line->w) coverage[px] = c;
            if (c != 0 && runStart < 0) runStart = px;
            if (c == 0 && runStart >= 0) {
                TextRun* last = out.runs.empty() ? nullptr : &out.runs.back();
                // A run at x 4 with length 6 ends at 10. If the next covers 15 to 19, the gap is
                // 5, so the first is stretched to length 20 - 4 = 16.
                if (last && last->y == y && runStart - (last->x + last->length) < 8)
                    last->length = static_cast<std::uint16_t>(px - last->x);
                else
                    out.runs.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(runStart),
                                        static_cast<std::uint16_t>(px - runStart)});
                runStart = -1;
            }
        }
    }
    SDL_FreeSurface(line);
    return true;
}

const TextMask* FontManager::RenderLine(const std::string& text, int pixelSize) {
    if (faces.empty()) {
        if (!warnedNoFont) Log::Error("text: no font is loaded; texts are not drawn");
        warnedNoFont = true;
        return nullptr;
    }
    if (text.empty() || pixelSize <= 0) return nullptr;
    std::string key = std::to_string(pixelSize);
    key.push_back('/');
    key.append(text);
    auto found = lineIndex.find(key);
    if (found != lineIndex.end()) {
        ++hits;
        lines.splice(lines.begin(), lines, found->second);
        return &found->second->mask;
    }
    ++misses;
    TextMask mask;
    // A line that cannot be composed is not cached: it counts as a miss and is tried again on the
    // next call.
    if (!Compose(Clean(text), pixelSize, mask)) return nullptr;
    // Computed before the mask is moved into the list, which would leave its vectors without their
    // sizes. The total is an estimate used for the budget.
    const std::size_t size = mask.coverage.size() + mask.runs.size() * sizeof(TextRun) + 2 * key.size() + 128;  // the key is stored twice
    lines.push_front({key, std::move(mask), size});
    lineIndex.emplace(std::move(key), lines.begin());
    bytes += size;
    Evict();
    return &lines.front().mask;
}

void FontManager::Evict() {
    // The newest entry always stays: the caller is about to draw it.
    while (bytes > budget && lines.size() > 1) {
        CachedLine& last = lines.back();
        // Subtracts the same figure RenderLine added, which keeps the total in step with the list.
        bytes -= last.bytes;
        lineIndex.erase(last.key);
        lines.pop_back();
    }
}

void FontManager::SetCacheBudget(std::size_t budgetBytes) {
    budget = budgetBytes;
    // A smaller budget applies at once; the most recently used line survives even if it alone
    // exceeds it.
    Evict();
}

// Invalidates masks from RenderLine and references from Layout. Open fonts and stored advances
// stay, and the hit and miss counts run on.
void FontManager::ClearCache() {
    lines.clear();
    lineIndex.clear();
    layouts.clear();
    layoutIndex.clear();
    bytes = 0;
}

// Entries and bytes describe rendered lines only; cached layouts are not counted.
TextCacheStats FontManager::CacheStats() const { return {hits, misses, lines.size(), bytes}; }
