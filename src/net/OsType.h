#pragma once
// The operating system named in the version check. There is no member 0: a platform that is
// neither sends 0.

#include <cstdint>

enum class OsType : std::int32_t {
    iOS = 1,
    Android = 2,
};

// Android or iOS on those platforms; 0 on the desktop.
OsType RunningOsType();
