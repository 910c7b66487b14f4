/*
 * Converts between scene levels and their texts through one table, searched in both directions. A
 * new scene needs a row here, or its level yields an empty text and its text yields no level.
 */
#include "app/SceneLevel.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<SceneLevel, std::string_view>, 4> names{{
    {SceneLevel::AppManagerScene, "AppManagerScene"},
    {SceneLevel::IntroScene, "IntroScene"},
    {SceneLevel::Rud_Udi_Songs, "Rud_Udi_Songs"},
    {SceneLevel::InGame, "InGame"},
}};
}  // namespace

std::string_view SceneLevelName(SceneLevel level) {
    for (const auto& [member, name] : names)
        if (member == level) return name;
    return "";
}

std::optional<SceneLevel> SceneLevelFromName(std::string_view name) {
    for (const auto& [member, text] : names)
        if (text == name) return member;
    return std::nullopt;
}
