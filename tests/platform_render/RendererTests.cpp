#include "RenderTestSupport.h"

#include "engine/platform/ImageLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

using namespace render_test;

// The scale is the smaller of width/1280 and height/720, and the space left over is split evenly.
// For 1000x1000 that is min(0.78125, 1.39) = 0.78125, so the picture is 562.5 high and starts at
// (1000 - 562.5) / 2 = 218.75; for 2000x720 the bars are at the sides, (2000 - 1280) / 2 = 360
// wide.
TEST(ReferenceToScreen, LetterBoxesAndInverts) {
    struct Case {
        int width, height;
        float scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 0, 0},
        {1920, 1080, 1.5f, 0, 0},
        {1000, 1000, 0.78125f, 0, 218.75f},
        {2000, 720, 1.0f, 360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto t = ReferenceToScreen::ForScreen(c.width, c.height);
        EXPECT_FLOAT_EQ(t.scale, c.scale);
        EXPECT_FLOAT_EQ(t.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(t.offsetY, c.offsetY);
        const RenderPoint back = t.ToReference(t.ToScreen({640, 100}));
        EXPECT_NEAR(back.x, 640, 1e-3);
        EXPECT_NEAR(back.y, 100, 1e-3);
    }
}

TEST(Renderer, FilledRectangleCoversExactlyItsPixels) {
    auto r = Renderer::CreateOffscreen();
    r->BeginFrame();
    r->Clear(white);
    r->FillRect({100, 100, 200, 50}, {255, 0, 0, 255});
    const RenderColor red{255, 0, 0, 255};
    // The far edge is exclusive: x runs from 100 to 100 + 200 - 1 = 299 and y from 100 to 149, so
    // columns 99 and 300 and row 150 keep the white of Clear.
    EXPECT_EQ(r->PixelAt(100, 100), red);
    EXPECT_EQ(r->PixelAt(299, 149), red);
    EXPECT_EQ(r->PixelAt(99, 100), white);
    EXPECT_EQ(r->PixelAt(300, 120), white);
    EXPECT_EQ(r->PixelAt(150, 150), white);

    // Half-transparent black over white gives mid-grey; the frame stays opaque.
    r->FillRect({400, 400, 10, 10}, {0, 0, 0, 128});
    // 255 * (255 - 128) / 255 = 127 in each colour channel, compared exactly, so a change of
    // rounding in the blend shows up here.
    EXPECT_EQ(r->PixelAt(405, 405), (RenderColor{127, 127, 127, 255}));
}

TEST(Renderer, ScalesAndLetterBoxesToTheScreen) {
    auto r = Renderer::CreateOffscreen(1920, 1080);
    r->BeginFrame();
    r->Clear(white);
    r->FillRect({100, 100, 200, 50}, black);
    EXPECT_EQ(r->PixelAt(0, 0), white);  // no bars at 16:9
    EXPECT_EQ(r->PixelAt(1919, 1079), white);
    // At 1920x1080 the scale is 1.5: x 100 to 300 becomes 150 to 450 and y 100 to 150 becomes 150
    // to 225, far edges excluded, which makes (449, 224) the last covered pixel.
    EXPECT_EQ(r->PixelAt(150, 150), black);
    EXPECT_EQ(r->PixelAt(449, 224), black);
    EXPECT_EQ(r->PixelAt(450, 224), white);
    EXPECT_EQ(r->PixelAt(449, 225), white);

    r->SetOffscreenSize(1000, 1000);  // 1280x720 becomes 1000x562.5, bars above and below
    r->BeginFrame();
    r->Clear(white);
    r->FillRect({-100, -100, 2000, 2000}, {0, 0, 255, 255});  // clipped to the reference area
    const RenderColor blue{0, 0, 255, 255};
    // The bars stay black although the frame was cleared to white and the fill reaches beyond the
    // reference area. The picture covers y from 218.75 to 781.25; the upper edge rounds to 219,
    // and row 781, which the lower edge cuts, is left unchecked.
    EXPECT_EQ(r->PixelAt(500, 100), black);
    EXPECT_EQ(r->PixelAt(500, 218), black);
    EXPECT_EQ(r->PixelAt(500, 219), blue);
    EXPECT_EQ(r->PixelAt(500, 780), blue);
    EXPECT_EQ(r->PixelAt(500, 782), black);
    EXPECT_EQ(r->PixelAt(500, 900), black);
}

// Every frame starts black, and cleared to the screen's colour where it is cleared; a picture
// written straight into the frame over all of it is the one case where neither is needed, and
// only then are they left out.
TEST(Renderer, AFrameStartsBlackOrClearedUnderWhatItDoesNotCover) {
    const RenderColor blue{0, 0, 255, 255};
    const RenderColor grey{90, 90, 90, 255};
    const struct {
        const char* name;
        std::optional<RenderColor> cleared;
        std::optional<RenderRect> written;  // an opaque picture written there, in blue
        RenderColor inside, outside;
    } cases[] = {
        {"nothing drawn", std::nullopt, std::nullopt, black, black},
        {"a picture over part of the frame", std::nullopt, RenderRect{0, 0, 640, 360}, blue, black},
        {"a picture over the whole frame", std::nullopt, RenderRect{0, 0, 1280, 720}, blue, blue},
        {"cleared, nothing drawn", grey, std::nullopt, grey, grey},
        {"cleared, a picture over part of the frame", grey, RenderRect{0, 0, 640, 360}, blue, grey},
        {"cleared, a picture over the whole frame", grey, RenderRect{0, 0, 1280, 720}, blue, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Renderer::CreateOffscreen();
        r->BeginFrame();
        r->Clear(white);  // the last frame's pixels, which must not show through
        ASSERT_TRUE(r->Present());
        r->BeginFrame();
        if (c.cleared) r->Clear(*c.cleared);
        if (c.written) {
            const std::optional<PixelTarget> target = r->OpaqueTarget(*c.written, 1);
            ASSERT_TRUE(target.has_value());
            for (int y = 0; y < target->height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(target->pixels + static_cast<std::ptrdiff_t>(y) * target->pitchBytes);
                std::fill(row, row + target->width, 0xFF0000FFu);
            }
        }
        EXPECT_EQ(r->PixelAt(10, 10), c.inside);
        EXPECT_EQ(r->PixelAt(1000, 600), c.outside);
        EXPECT_EQ(r->PixelAt(1279, 719), c.outside);
    }
}

TEST(Renderer, ClipLimitsDrawing) {
    auto r = Renderer::CreateOffscreen();
    r->BeginFrame();
    r->Clear(white);
    r->SetClip(RenderRect{0, 0, 50, 50});
    r->FillRect({0, 0, 100, 100}, black);
    r->SetClip(std::nullopt);
    EXPECT_EQ(r->PixelAt(49, 49), black);
    EXPECT_EQ(r->PixelAt(50, 10), white);
}

TEST(Renderer, FillAmountShowsTheRightPartOfTheImage) {
    const RenderColor green{0, 200, 0, 255};
    // Pixels are packed as alpha, red, green, blue from the top byte down: 0xFF00C800 is opaque
    // with green 0xC8 = 200.
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF00C800u);
    auto texture = Texture::FromPixels(64, 64, pixels);
    struct Case {
        FillFrom from;
        int shownX, shownY, hiddenX, hiddenY;  // a pixel in each half of the 200x200 image at (100,100)
    };
    const Case cases[] = {
        {FillFrom::Left, 110, 200, 290, 200},
        {FillFrom::Right, 290, 200, 110, 200},
        {FillFrom::Top, 200, 110, 200, 290},
        {FillFrom::Bottom, 200, 290, 200, 110},
    };
    auto r = Renderer::CreateOffscreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        r->BeginFrame();
        r->Clear(white);
        ImageStyle style;
        style.fillFrom = c.from;
        style.fillAmount = 0.5f;
        r->DrawImage(*texture, {100, 100, 200, 200}, style);
        EXPECT_EQ(r->PixelAt(c.shownX, c.shownY), green);
        EXPECT_EQ(r->PixelAt(c.hiddenX, c.hiddenY), white);
        // Exactly half: the edge between the halves lies at the centre line.
        const bool horizontal = c.from == FillFrom::Left || c.from == FillFrom::Right;
        const int before = horizontal ? 199 : 199, after = 200;
        const bool shownFirst = c.from == FillFrom::Left || c.from == FillFrom::Top;
        // The image spans 100 to 299, so half of it ends between pixels 199 and 200. Left and Top
        // show 199 and hide 200; Right and Bottom do the reverse. The other coordinate, 150, just
        // lies inside the image.
        const RenderColor a = horizontal ? r->PixelAt(before, 150) : r->PixelAt(150, before);
        const RenderColor b = horizontal ? r->PixelAt(after, 150) : r->PixelAt(150, after);
        EXPECT_EQ(a, shownFirst ? green : white);
        EXPECT_EQ(b, shownFirst ? white : green);
    }
    r->BeginFrame();
    r->Clear(white);
    ImageStyle none;
    none.fillAmount = 0;
    r->DrawImage(*texture, {100, 100, 200, 200}, none);
    EXPECT_EQ(r->PixelAt(200, 200), white);
}

TEST(Renderer, SpriteRectangleAndTint) {
    // Left half red, right half blue, a transparent column at the far right.
    std::vector<std::uint32_t> pixels = {0xFFFF0000u, 0xFF0000FFu, 0x00000000u};
    auto texture = Texture::FromPixels(3, 1, pixels);
    auto r = Renderer::CreateOffscreen();
    r->BeginFrame();
    r->Clear(white);
    ImageStyle blueOnly;
    // The sprite rectangle is in texture pixels: this one picks the second column alone and
    // stretches it to 10x10.
    blueOnly.sprite = PixelRect{1, 0, 1, 1};
    r->DrawImage(*texture, {0, 0, 10, 10}, blueOnly);
    EXPECT_EQ(r->PixelAt(5, 5), (RenderColor{0, 0, 255, 255}));

    ImageStyle transparent;
    transparent.sprite = PixelRect{2, 0, 1, 1};
    r->DrawImage(*texture, {20, 0, 10, 10}, transparent);
    EXPECT_EQ(r->PixelAt(25, 5), white);

    ImageStyle halfRed;
    halfRed.sprite = PixelRect{0, 0, 1, 1};
    halfRed.tint = {255, 255, 255, 128};
    r->DrawImage(*texture, {40, 0, 10, 10}, halfRed);
    const RenderColor blended = r->PixelAt(45, 5);
    EXPECT_EQ(blended.r, 255);
    EXPECT_NEAR(blended.g, 127, 1);
    EXPECT_NEAR(blended.b, 127, 1);

    // Tinting multiplies: a white picture tinted green is green, and the tint does not stick to
    // the texture's scaled copy for later plain draws.
    auto whiteTexture = Texture::FromPixels(1, 1, std::vector<std::uint32_t>{0xFFFFFFFFu});
    ImageStyle green;
    green.tint = {0, 255, 0, 255};
    // The background turns black because the second, untinted draw must come out white, which
    // would not show on white.
    r->Clear({0, 0, 0, 255});
    r->DrawImage(*whiteTexture, {60, 0, 10, 10}, green);
    r->DrawImage(*whiteTexture, {80, 0, 10, 10});
    EXPECT_EQ(r->PixelAt(65, 5), (RenderColor{0, 255, 0, 255}));
    EXPECT_EQ(r->PixelAt(85, 5), white);
}

// Blending goes four pixels at a time with the rest one by one: the same picture pixel must come
// out the same wherever it falls in a row, under each tint, and clipped at the screen's edge.
TEST(Renderer, PicturesBlendByTheirAlphaAndTintAlikeAcrossTheRow) {
    const std::uint32_t halfRed = 0x80FF0000u, clear = 0x00000000u, green = 0xFF00FF00u;
    // Columns 0 and 3 blend in a group of four, column 6 alone; the others are clear or solid.
    std::vector<std::uint32_t> pixels = {halfRed, clear, green, halfRed, clear, green, halfRed};
    auto texture = Texture::FromPixels(7, 1, pixels);
    struct Case {
        const char* tint;
        ImageStyle style;
        RenderColor halfRedOverWhite, greenOverWhite;
    };
    ImageStyle plain, faded, blue, opaqueFaded;
    faded.tint = {255, 255, 255, 128};
    blue.tint = {0, 0, 255, 255};
    opaqueFaded.tint = {255, 255, 255, 128};
    opaqueFaded.opaque = true;  // its alpha is not looked at: half red weighs as much as green
    // Over white, alpha 128 leaves 127 of a channel the picture lacks. With half alpha on top the
    // weight is 128 * 128 / 255, about 64, which leaves 191. The blue tint multiplies red and
    // green to zero, so half red becomes half-transparent black (127 grey) and green solid black.
    const std::vector<Case> cases = {
        {"none", plain, {255, 127, 127, 255}, {0, 255, 0, 255}},
        {"half alpha", faded, {255, 191, 191, 255}, {127, 255, 127, 255}},
        {"blue", blue, {127, 127, 127, 255}, {0, 0, 0, 255}},
        {"half alpha, opaque picture", opaqueFaded, {255, 127, 127, 255}, {127, 255, 127, 255}},
    };
    auto r = Renderer::CreateOffscreen();
    for (const Case& c : cases) {
        r->BeginFrame();
        r->Clear(white);
        r->DrawImage(*texture, {10, 10, 7, 1}, c.style);
        for (int column : {0, 3, 6}) {
            EXPECT_EQ(r->PixelAt(10 + column, 10), c.halfRedOverWhite) << c.tint << " " << column;
        }
        for (int column : {2, 5}) {
            EXPECT_EQ(r->PixelAt(10 + column, 10), c.greenOverWhite) << c.tint << " " << column;
        }
        // An opaque picture's clear pixels are drawn too, as their alpha is ignored, so column 1
        // shows the background only in the other cases.
        if (!c.style.opaque) {
            EXPECT_EQ(r->PixelAt(11, 10), white) << c.tint;
        }
        // Off the left edge by two: the screen's first pixel is the picture's third.
        r->DrawImage(*texture, {-2, 20, 7, 1}, c.style);
        EXPECT_EQ(r->PixelAt(0, 20), c.greenOverWhite) << c.tint;
        // Column 3, fourth in its row above, is now second, so it is blended from a different
        // place in the row.
        EXPECT_EQ(r->PixelAt(1, 20), c.halfRedOverWhite) << c.tint;
    }
}

TEST(Renderer, ScreenshotIsWrittenAsReadablePng) {
    TempFolder folder;
    auto r = Renderer::CreateOffscreen(640, 360);
    r->BeginFrame();
    r->Clear(white);
    // At 640x360 the scale is 0.5, so this fills 320x180 pixels: the saved picture has the colour
    // at (10, 10) and white at (330, 10).
    r->FillRect({0, 0, 640, 360}, {10, 20, 30, 255});
    const auto path = folder.Path() / "shot.png";
    ASSERT_TRUE(r->Screenshot(path).IsOk());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "shot.png.partial"));
    auto loaded = ImageLoader::Load(path);
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error();
    EXPECT_EQ(loaded.Value()->Width(), 640);
    EXPECT_EQ(loaded.Value()->Height(), 360);
    EXPECT_EQ(loaded.Value()->PixelAt(10, 10), (RenderColor{10, 20, 30, 255}));
    EXPECT_EQ(loaded.Value()->PixelAt(330, 10), white);

    auto refused = r->Screenshot(folder.Path() / "missing-folder" / "shot.png");
    ASSERT_FALSE(refused.IsOk());
    EXPECT_NE(refused.Error().find("shot.png"), std::string::npos);
}

TEST(ImageLoader, MissingOrBrokenPicturesNameTheFile) {
    TempFolder folder;
    const auto broken = folder.Path() / "broken.png";
    std::ofstream(broken) << "this is not a picture";
    const std::filesystem::path missing = folder.Path() / "nowhere.jpg";
    for (const auto& path : {missing, broken}) {
        auto loaded = ImageLoader::Load(path);
        ASSERT_FALSE(loaded.IsOk());
        EXPECT_NE(loaded.Error().find(path.string()), std::string::npos) << loaded.Error();
    }
    const std::string garbage = "garbage";
    // Data in memory has no path, so the name passed along is what the error must carry.
    auto fromMemory = ImageLoader::LoadFromMemory(
        std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()), "thumb_twinkle");
    ASSERT_FALSE(fromMemory.IsOk());
    EXPECT_NE(fromMemory.Error().find("thumb_twinkle"), std::string::npos);
}
