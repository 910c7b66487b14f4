/*
 * Checks that a picture made from in-memory bytes is decoded once and shared while those bytes
 * live, and is dropped after they are gone.
 */
#include "engine/widgets/SpriteTextures.h"

#include "engine/platform/Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// A 1x1 PNG.
const std::string OnePixelPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80"
    "\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

Sprite FromBytes(std::shared_ptr<const std::string> bytes) { return Sprite{"dot", {}, std::move(bytes), {}}; }
}  // namespace

// The cache outlives a single test, so it is cleared at both ends.
TEST(SpriteTexturesTest, PictureFromBytesIsSharedWhileTheBytesLiveAndLetGoAfter) {
    SpriteTextures::Clear();
    auto first = std::make_shared<const std::string>(OnePixelPng);
    auto second = std::make_shared<const std::string>(OnePixelPng);  // alive at once: another address
    std::shared_ptr<Texture> texture = SpriteTextures::For(FromBytes(first));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 1);
    EXPECT_EQ(SpriteTextures::For(FromBytes(first)), texture) << "decoded once for the same bytes";

    // Bundles hand out fresh bytes at every load; a picture whose bytes are gone must not stay.
    std::weak_ptr<Texture> released = texture;
    // The test's own reference has to go too, or the weak pointer could not expire whatever the
    // cache does.
    texture.reset();
    first.reset();
    // A request for other bytes is the moment by which the dead entry must have been let go.
    ASSERT_NE(SpriteTextures::For(FromBytes(second)), nullptr);
    EXPECT_TRUE(released.expired());
    SpriteTextures::Clear();
}
