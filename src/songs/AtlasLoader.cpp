#include "songs/AtlasLoader.h"

#include "bundles/Resources.h"

void AtlasLoader::OnCreate() { atlas = Resources::Load<SpriteAtlas>(atlasPath); }
