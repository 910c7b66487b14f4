/*
 * Reads an atlas table from JSON into a list of named rectangles that share one picture. Parse
 * stops at the first bad value, so a caller gets a complete atlas or a failure. `byName` holds
 * indexes into `sprites`, which GetSprite uses for its lookup. The picture itself is neither
 * opened nor decoded here; its path or bytes are just handed on to the sprites.
 */
#include "engine/assets/SpriteAtlas.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {
Result<int> ReadInt(const nlohmann::json& object, const char* member, const std::string& where) {
    auto found = object.find(member);
    if (found == object.end() || !found->is_number_integer())
        return Fail(fmt::format("{}: \"{}\" must be an integer", where, member));
    // Read wide and checked before narrowing: as an int, 4294967297 could turn into 1.
    long long value = found->get<long long>();
    // The limit of 1048576 also keeps the sums in Parse small: two such values make 2097152, well
    // within an int.
    if (value < 0 || value > 1 << 20) return Fail(fmt::format("{}: \"{}\" is out of range", where, member));
    return static_cast<int>(value);
}
}  // namespace

Result<SpriteAtlas> SpriteAtlas::Parse(std::string name, std::string_view json, std::filesystem::path imagePath,
                                       std::shared_ptr<const std::string> imageBytes) {
    auto document = nlohmann::json::parse(json, nullptr, false);
    // Built before `name` is moved from below.
    std::string where = fmt::format("sprite atlas {}", name);
    if (document.is_discarded() || !document.is_object()) return Fail(where + ": the table is not a JSON object");

    SpriteAtlas atlas;
    atlas.name = std::move(name);
    // Optional: a missing or non-text "image" leaves the name empty, which ResourceFolder replaces
    // with a default.
    if (auto image = document.find("image"); image != document.end() && image->is_string())
        atlas.imageName = image->get<std::string>();
    auto width = ReadInt(document, "width", where);
    if (!width) return width.TakeFailure();
    auto height = ReadInt(document, "height", where);
    if (!height) return height.TakeFailure();
    atlas.width = width.Value();
    atlas.height = height.Value();

    auto list = document.find("sprites");
    if (list == document.end() || !list->is_array()) return Fail(where + ": \"sprites\" must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& entry = (*list)[i];
        std::string at = fmt::format("{}, sprite {}", where, i);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            return Fail(at + ": a sprite needs a \"name\" text");
        Sprite sprite;
        sprite.name = entry["name"].get<std::string>();
        sprite.imagePath = imagePath;
        sprite.imageBytes = imageBytes;
        // The two arrays run in parallel, so their order must match.
        int* fields[] = {&sprite.rect.x, &sprite.rect.y, &sprite.rect.width, &sprite.rect.height};
        const char* members[] = {"x", "y", "width", "height"};
        for (int f = 0; f < 4; ++f) {
            auto value = ReadInt(entry, members[f], at);
            if (!value) return value.TakeFailure();
            *fields[f] = value.Value();
        }
        const SpriteRect& r = sprite.rect;
        // Touching the edge is allowed: in a picture 128 wide, x 96 with width 32 ends at 128 and
        // passes, while x 97 fails.
        if (r.x + r.width > atlas.width || r.y + r.height > atlas.height)
            return Fail(fmt::format("{} ({}): the rectangle leaves the {}x{} picture", at, sprite.name, atlas.width,
                                    atlas.height));
        // The size before push_back is the index this sprite is about to get. The name is copied
        // into the map before the sprite is moved.
        if (!atlas.byName.emplace(sprite.name, atlas.sprites.size()).second)
            return Fail(fmt::format("{}: the name {} is used twice", at, sprite.name));
        atlas.sprites.push_back(std::move(sprite));
    }
    return atlas;
}

// The name must match exactly, case included; an unknown one gives null. The pointer leads into
// the atlas and must not outlive it.
const Sprite* SpriteAtlas::GetSprite(std::string_view spriteName) const {
    auto found = byName.find(std::string(spriteName));
    return found == byName.end() ? nullptr : &sprites[found->second];
}
