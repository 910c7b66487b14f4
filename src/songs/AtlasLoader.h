#pragma once
// Loads the atlas of song pictures when created, from the "thumbnailatlas" bundle once that is
// loaded, else from the built-in resources. Each song's picture is the sprite named by its file name.

#include "engine/assets/SpriteAtlas.h"
#include "engine/core/Component.h"

#include <optional>

class AtlasLoader : public Component {
public:
    static constexpr const char* atlasPath = "thumbnailatlas/thumbnailatlas";

    std::optional<SpriteAtlas> atlas;

    const SpriteAtlas* Atlas() const { return atlas ? &*atlas : nullptr; }
    void OnCreate() override;
    void Describe(nlohmann::ordered_json& out) const override;
};
