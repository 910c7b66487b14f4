#pragma once
// The family's applications and the launcher pages a message can ask for.

#include <cstdint>
#include <string>

// Values 0 to 21; the member names equal the keys of the master table of applications.
enum class IdentificationType : std::int32_t {
    Songs = 1,
    Launcher = 21,
};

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
