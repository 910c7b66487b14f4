#include "engine/core/Log.h"

#include <cstdio>

namespace {
bool enabled = true;
bool forced = false;
}  // namespace

void Log::SetEnabled(bool value) { enabled = value || forced; }
bool Log::IsEnabled() { return enabled; }
void Log::SetForced(bool value) {
    forced = value;
    if (forced) enabled = true;
}

void Log::Write(Level level, std::string_view text) {
    const char* tag = level == Level::Info ? "info" : level == Level::Warning ? "warning" : "error";
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

void Log::WriteNotice(std::string_view text) {
    std::fprintf(stderr, "songs: %.*s\n", static_cast<int>(text.size()), text.data());
}
