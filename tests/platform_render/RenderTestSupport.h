#pragma once
// Shared set-up of the drawing tests: no display and no sound card are needed.

#include "engine/platform/Renderer.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace render_test {

inline const bool headless = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

constexpr RenderColor white{255, 255, 255, 255};
constexpr RenderColor black{0, 0, 0, 255};

inline bool IsDark(RenderColor c) { return c.r < 128 && c.g < 128 && c.b < 128; }

// Pixels of the frame darker than mid-grey inside an area.
inline int DarkPixels(const Renderer& r, PixelRect area) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) count += IsDark(r.PixelAt(x, y)) ? 1 : 0;
    return count;
}

// Bounding box of the dark pixels of the whole frame (width 0 when there are none).
inline PixelRect DarkBounds(const Renderer& r) {
    int left = r.PixelWidth(), top = r.PixelHeight(), right = -1, bottom = -1;
    for (int y = 0; y < r.PixelHeight(); ++y)
        for (int x = 0; x < r.PixelWidth(); ++x)
            if (IsDark(r.PixelAt(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("songs-render-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

}  // namespace render_test
