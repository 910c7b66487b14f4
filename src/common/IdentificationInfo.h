#pragma once
// The family's applications and the launcher pages a message can ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Values 0 to 21; the member names equal the keys of the master table of applications.
enum class IdentificationType : std::int32_t {
    Stories = 0,
    Songs = 1,
    Drawing = 2,
    Puzzle = 3,
    Alphabet = 4,
    Numbers = 5,
    Colors = 6,
    Shapes = 7,
    Animals = 8,
    Music = 9,
    Coloring = 10,
    Dance = 11,
    Words = 12,
    Phonics = 13,
    Science = 14,
    Cooking = 15,
    Vehicles = 16,
    Dinosaurs = 17,
    Space = 18,
    Bedtime = 19,
    Quiz = 20,
    Launcher = 21,
};

const char* IdentificationTypeName(IdentificationType type);
// The member with exactly that name (case-sensitive), or none.
std::optional<IdentificationType> ParseIdentificationType(std::string_view name);

enum class SchemeMsgType : std::int32_t {
    None = 0,
    Login = 1,
    Profile = 2,
    Option = 4,
};

const char* SchemeMsgTypeName(SchemeMsgType type);

struct IdentificationInfo {
    IdentificationType identificationType = IdentificationType::Launcher;
    std::string identification;
    std::string googlePlayUri;
    std::string appStoreUri;
    std::int32_t useApp = 0;
};
