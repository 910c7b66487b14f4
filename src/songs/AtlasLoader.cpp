/*
 * Loads an atlas at creation and reports its sprite count, or 0 without one.
 */
#include "songs/AtlasLoader.h"

#include "bundles/Resources.h"

#include <nlohmann/json.hpp>

void AtlasLoader::OnCreate() { atlas = Resources::Load<SpriteAtlas>(atlasPath); }

void AtlasLoader::Describe(nlohmann::ordered_json& out) const { out["sprites"] = atlas ? atlas->Sprites().size() : 0; }
