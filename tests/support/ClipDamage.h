#pragma once
// Damage done to a clip's bytes on purpose, to test what a player makes of a broken file.

#include <cstddef>
#include <string>

// Sets the sample size and the sample count of an MP4 file's first sample-size table ("stsz") to
// 0xffffffff, as a damaged file may have them. False when the file has no such table.
inline bool DamageSampleSizes(std::string& bytes) {
    const std::size_t at = bytes.find("stsz");
    if (at == std::string::npos || at + 16 > bytes.size()) return false;
    // After the box type: version and flags (4 bytes), the sample size, the sample count.
    for (std::size_t i = at + 8; i < at + 16; ++i) bytes[i] = '\xff';
    return true;
}
