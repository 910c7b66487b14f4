#pragma once
// Where a video's bytes are: a range of a file on disk, so a player reads in place (a stored,
// uncompressed bundle entry is a range of the bundle file; a built-in video is a whole file).

#include <cstdint>
#include <filesystem>
#include <string>

struct VideoClip {
    std::string name;
    std::filesystem::path filePath;  // the file holding the video
    std::uint64_t offset = 0;        // first byte of the video inside that file
    std::uint64_t size = 0;          // length in bytes
};
