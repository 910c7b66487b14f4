/*
 * Follows text from UTF-8 bytes to pixels: decoding, the choice of font, line breaking, alignment,
 * colour and the cache of rendered lines. Drawing goes to an offscreen frame whose pixels are then
 * counted or compared, so no reference pictures are needed. Most tests start from WithDefaultFonts
 * and so need both default fonts installed. Wrapping limits are measured with the same fonts that
 * lay the text out, which keeps the cases free of fixed pixel widths.
 */
#include "RenderTestSupport.h"

#include "engine/platform/FontManager.h"
#include "engine/platform/Utf8.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace render_test;

namespace {
// A function that returns a value cannot use ASSERT, so a missing font is reported here and the
// test still goes on with the renderer it gets.
std::unique_ptr<Renderer> WithDefaultFonts() {
    auto r = Renderer::CreateOffscreen();
    Status fonts = r->Fonts().AddDefaultFonts();
    EXPECT_TRUE(fonts.IsOk()) << fonts.Error();
    EXPECT_EQ(r->Fonts().FontCount(), 2u) << "install fonts-dejavu-core and fonts-wqy-microhei";
    return r;
}

// Clears the frame first, so the count covers this text alone, and leaves the picture in place for
// callers that compare pixels afterwards. It relies on the default text colour being dark.
int DarkPixelsOf(Renderer& r, std::string_view text, float fontSize = 40) {
    r.BeginFrame();
    r.Clear(white);
    TextStyle style;
    style.fontSize = fontSize;
    r.DrawText(text, {0, 0, 1280, 720}, style);
    return DarkPixels(r, {0, 0, 1280, 720});
}
}  // namespace

TEST(Utf8, IllFormedSequencesBecomeReplacementCharacters) {
    const std::u32string r(1, Utf8::replacement);
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // A cut-off sequence whose bytes so far could still begin a character gives one mark: E4 BD at
    // the end is one. 80 can never follow E0, so E0 80 80 gives three marks, one for each byte; ED
    // A0 80 and F4 90 80 80 go the same way.
    const Case cases[] = {
        {"ascii", "ab", U"ab"},
        {"empty", "", U""},
        {"written replacement", "\xEF\xBF\xBD", r},
        {"two bytes", "\xC3\xA7", U"\u00E7"},
        {"Hangul", "\xEC\x95\x88", U"\uC548"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"stray continuation", "a\x80" "b", U"a" + r + U"b"},
        {"invalid lead", "\xFF\xFE", r + r},
        {"truncated at end", "a\xE4\xBD", U"a" + r},
        {"truncated before ascii", "\xE4" "a", r + U"a"},
        {"overlong", "\xE0\x80\x80", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"overlong two bytes", "\xC0\xAF", r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8::Decode(c.bytes), c.expected);
        EXPECT_EQ(Utf8::Decode(Utf8::Encode(c.expected)), c.expected);
        // Well-formed exactly when decoding and encoding again gives the same bytes.
        EXPECT_EQ(Utf8::IsValid(c.bytes), Utf8::Encode(c.expected) == c.bytes);
    }
}

TEST(Text, EveryLanguageDrawsGlyphs) {
    auto r = WithDefaultFonts();
    const char* texts[] = {
        "Hello, children!",
        "Bonjour à tous, ça va ?",
        "¡Hola, niños! ¿Qué tal?",
        "안녕하세요",
        "你好",
        "Mix: 你好 안녕 ñ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Boxes for missing glyphs are dark too, so this shows only that something is drawn; the
        // next test tells real CJK glyphs from boxes.
        EXPECT_GT(DarkPixelsOf(*r, text), 100);
        EXPECT_GT(r->Fonts().Measure(text, 40).width, 0);
    }
}

TEST(Text, CjkFallsBackToTheSecondFont) {
    // With DejaVu alone the CJK characters are "missing glyph" boxes; the fall-back font draws the
    // real characters, so the pictures differ. Latin text is drawn by DejaVu in both cases.
    auto both = WithDefaultFonts();
    auto latinOnly = Renderer::CreateOffscreen();
    // The order of the default paths matters: the first must be the Latin font, or this renderer
    // would have the CJK glyphs as well.
    ASSERT_TRUE(latinOnly->Fonts().AddFont(FontManager::DefaultFontPaths()[0]).IsOk());
    // Draws the text with both renderers and counts unequal pixels in the top-left 400x100, where
    // text in the default style begins.
    auto differingPixels = [&](std::string_view text) {
        DarkPixelsOf(*both, text);
        DarkPixelsOf(*latinOnly, text);
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) differing += both->PixelAt(x, y) == latinOnly->PixelAt(x, y) ? 0 : 1;
        return differing;
    };
    EXPECT_GT(differingPixels("你好"), 50);
    EXPECT_GT(differingPixels("안녕하세요"), 50);
    // Zero means that adding the second font does not change a single pixel of Latin text.
    EXPECT_EQ(differingPixels("Hello"), 0);
}

TEST(Text, InvalidUtf8DrawsReplacementMarks) {
    auto r = WithDefaultFonts();
    // Decodes to a, b, two marks, an opening bracket, one mark for E4 BD and three for ED A0 80.
    const std::string broken = "ab\xFF\xC3(\xE4\xBD\xED\xA0\x80";
    EXPECT_GT(DarkPixelsOf(*r, broken), 100);
    // Each bad sequence is one mark as wide as U+FFFD itself.
    const int bad = r->Fonts().Measure("\xFF", 40).width;
    EXPECT_EQ(bad, r->Fonts().Measure("\xEF\xBF\xBD", 40).width);
    EXPECT_GT(bad, 0);
    // The length is given because the text begins with a NUL, which would otherwise end it at
    // once.
    EXPECT_GT(DarkPixelsOf(*r, std::string("\0\x01\x7F", 3)), -1);  // controls: nothing to draw, no failure
}

TEST(Text, WrapsAtSpacesBetweenCjkCharactersAndInsideLongWords) {
    auto r = WithDefaultFonts();
    FontManager& fonts = r->Fonts();
    const int size = 24;
    auto width = [&](std::string_view s) { return fonts.Measure(s, size).width; };
    struct Case {
        std::string text;
        int maxWidth;
        std::vector<std::string> lines;
        // Set only when a word had to be cut inside; a break between CJK characters does not
        // count.
        bool wordBroken = false;
    };
    // A line exactly as wide as the limit still fits, and one pixel less moves its last word down.
    // Spaces at a break are dropped, even a run of three. A long word starts on a new line before
    // it is cut, so "ab" stands alone. With a limit of 0 only the newline breaks, and empty text
    // still gives one empty line.
    const Case cases[] = {
        {"aaa bbb ccc", width("aaa bbb"), {"aaa bbb", "ccc"}},
        {"aaa bbb aaa", width("aaa bbb") - 1, {"aaa", "bbb", "aaa"}},
        {"one   two", width("one"), {"one", "two"}},
        {"abcdefghij", width("abcde"), {"abcde", "fghij"}, true},
        {"ab abcdefghij", width("abcde"), {"ab", "abcde", "fghij"}, true},
        {"你好世界", width("你好") + 1, {"你好", "世界"}},
        {"你好，世界", width("你好"), {"你", "好，", "世界"}},  // the comma stays with its character
        {"안녕하세요 친구들", width("안녕하세요 "), {"안녕하세요", "친구들"}},
        {"first\nsecond", 0, {"first", "second"}},
        {"", 100, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout& layout = fonts.Layout(c.text, size, c.maxWidth);
        std::vector<std::string> got;
        for (const TextLine& line : layout.lines) {
            got.push_back(line.text);
            // size() counts bytes, so a line of one Chinese character, three bytes, is left out:
            // it could not be broken further.
            if (c.maxWidth > 0 && line.text.size() > 3) {
                EXPECT_LE(line.width, c.maxWidth);
            }
        }
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(layout.wordBroken, c.wordBroken);
        EXPECT_EQ(layout.height, static_cast<int>(c.lines.size()) * fonts.LineHeight(size));
    }
}

TEST(Text, AlignsInsideItsRectangle) {
    auto r = WithDefaultFonts();
    // The expected positions below come from this box: x runs from 200 to 800 with its centre at
    // 500, y from 100 to 400 with its middle at 250.
    const RenderRect box{200, 100, 600, 300};
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
    };
    const Case cases[] = {
        {HorizontalAlign::Left, VerticalAlign::Top},
        {HorizontalAlign::Center, VerticalAlign::Middle},
        {HorizontalAlign::Right, VerticalAlign::Bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        r->BeginFrame();
        r->Clear(white);
        TextStyle style;
        style.fontSize = 40;
        style.horizontal = c.h;
        style.vertical = c.v;
        r->DrawText("Hello", box, style);
        // The whole frame is searched, so ink that strays outside the box shifts the bounds and
        // shows up.
        const PixelRect ink = DarkBounds(*r);
        ASSERT_GT(ink.width, 0);
        const int slack = 12;  // side bearings and the space above capitals
        switch (c.h) {
            case HorizontalAlign::Left: EXPECT_NEAR(ink.x, 200, slack); break;
            case HorizontalAlign::Center: EXPECT_NEAR(ink.x + ink.width / 2, 500, slack); break;
            case HorizontalAlign::Right: EXPECT_NEAR(ink.x + ink.width, 800, slack); break;
        }
        switch (c.v) {
            case VerticalAlign::Top: EXPECT_NEAR(ink.y, 100, slack); break;
            case VerticalAlign::Middle: EXPECT_NEAR(ink.y + ink.height / 2, 250, slack); break;
            case VerticalAlign::Bottom: EXPECT_NEAR(ink.y + ink.height, 400, slack); break;
        }
    }
}

TEST(Text, TextColourIsApplied) {
    auto r = WithDefaultFonts();
    r->BeginFrame();
    r->Clear(white);
    TextStyle style;
    style.fontSize = 80;
    style.color = {200, 0, 0, 255};
    r->DrawText("H", {0, 0, 400, 200}, style);
    // Only exact matches count: the smoothed edges of the strokes mix with the white, the solid
    // insides do not.
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) red += r->PixelAt(x, y) == RenderColor{200, 0, 0, 255} ? 1 : 0;
    EXPECT_GT(red, 100);

    // Half-transparent black over white: the solid strokes come out mid-grey, nothing darker.
    r->Clear(white);
    style.color = {0, 0, 0, 128};
    r->DrawText("H", {0, 0, 400, 200}, style);
    // Alpha 128 leaves 127/255 of the white, so 255 becomes 127. A pixel blended twice would drop
    // to about 63 and show up as the darkest.
    int darkest = 255, grey = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const RenderColor p = r->PixelAt(x, y);
            darkest = std::min<int>(darkest, p.r);
            grey += p.r == 127 && p.g == 127 && p.b == 127 ? 1 : 0;
        }
    EXPECT_EQ(darkest, 127);
    EXPECT_GT(grey, 100);
}

TEST(Fonts, MissingOrBrokenFontNamesTheFileAndTheNextFontDraws) {
    TempFolder folder;
    const std::string missing = (folder.Path() / "NoSuchFont.ttf").string();
    const std::string broken = (folder.Path() / "Broken.ttf").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // AddFont reads it.
    std::ofstream(broken) << "not a font";
    auto r = Renderer::CreateOffscreen();
    for (const std::string& path : {missing, broken}) {
        Status added = r->Fonts().AddFont(path);
        ASSERT_FALSE(added.IsOk());
        EXPECT_NE(added.Error().find(path), std::string::npos) << added.Error();
    }
    // A refused font must leave no entry behind.
    EXPECT_EQ(r->Fonts().FontCount(), 0u);
    EXPECT_EQ(DarkPixelsOf(*r, "Hello"), 0);  // no font yet: nothing drawn, nothing fails
    ASSERT_TRUE(r->Fonts().AddFont(FontManager::DefaultFontPaths()[0]).IsOk());
    // The same text as in the draw without fonts, so an empty result kept from then would show
    // here.
    EXPECT_GT(DarkPixelsOf(*r, "Hello"), 100);
}

TEST(Fonts, RenderedLinesAreCachedWithinTheirBudget) {
    auto r = WithDefaultFonts();
    FontManager& fonts = r->Fonts();
    ASSERT_NE(fonts.RenderLine("Twinkle", 24), nullptr);
    ASSERT_NE(fonts.RenderLine("Twinkle", 24), nullptr);
    ASSERT_NE(fonts.RenderLine("Twinkle", 32), nullptr);  // another size is another entry
    // The first call misses, the repeat hits and size 32 misses. This is a copy, so it has to be
    // fetched again after more rendering.
    TextCacheStats stats = fonts.CacheStats();
    EXPECT_EQ(stats.hits, 1u);
    EXPECT_EQ(stats.misses, 2u);

    // Small enough that 200 lines cannot all stay, large enough for several.
    const std::size_t budget = 64 * 1024;
    fonts.SetCacheBudget(budget);
    for (int i = 0; i < 200; ++i) fonts.RenderLine("Song number " + std::to_string(i), 24);
    stats = fonts.CacheStats();
    EXPECT_LE(stats.bytes, budget);
    EXPECT_GT(stats.entries, 1u);
    EXPECT_LT(stats.entries, 200u);
    // The most recent lines survived, the oldest were evicted.
    const auto misses = fonts.CacheStats().misses;
    fonts.RenderLine("Song number 199", 24);
    EXPECT_EQ(fonts.CacheStats().misses, misses);
    fonts.RenderLine("Song number 0", 24);
    EXPECT_EQ(fonts.CacheStats().misses, misses + 1);
}
