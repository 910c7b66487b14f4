#pragma once
// Scenes by number; a scene is loaded by the text of its member name.

#include <cstdint>
#include <optional>
#include <string_view>

enum class SceneLevel : std::int32_t {
    AppManagerScene = 0,
    IntroScene = 1,
    Rud_Udi_Songs = 2,
    InGame = 3,
};

std::string_view SceneLevelName(SceneLevel level);
std::optional<SceneLevel> SceneLevelFromName(std::string_view name);
