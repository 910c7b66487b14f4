/*
 * Turns the two enumerations into their names, and an application's name back into its value. Both
 * directions for applications use one table in which a name's position is its value, so the
 * table's order must follow the enumeration.
 */
#include "common/IdentificationInfo.h"

#include <array>

namespace {
// Indexed by value: the enumeration is dense from 0 to 21.
constexpr std::array<const char*, 22> identificationNames = {
    "Stories", "Songs",  "Drawing", "Puzzle",   "Alphabet", "Numbers",   "Colors", "Shapes",
    "Animals", "Music",  "Coloring", "Dance",   "Words",    "Phonics",   "Science", "Cooking",
    "Vehicles", "Dinosaurs", "Space", "Bedtime", "Quiz",    "Launcher",
};
}  // namespace

const char* IdentificationTypeName(IdentificationType type) {
    // A negative value becomes a huge unsigned one, so this single comparison covers both ends of
    // the range.
    const auto index = static_cast<std::size_t>(type);
    return index < identificationNames.size() ? identificationNames[index] : "";
}

std::optional<IdentificationType> ParseIdentificationType(std::string_view name) {
    for (std::size_t i = 0; i < identificationNames.size(); ++i)
        if (name == identificationNames[i]) return static_cast<IdentificationType>(i);
    return std::nullopt;
}

const char* SchemeMsgTypeName(SchemeMsgType type) {
    switch (type) {
        case SchemeMsgType::None: return "None";
        case SchemeMsgType::Login: return "Login";
        case SchemeMsgType::Profile: return "Profile";
        case SchemeMsgType::Option: return "Option";
    }
    // Reached by a number without a member, such as 3, since Option is 4.
    return "None";
}
