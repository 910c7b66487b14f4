/*
 * Keeps the two switches behind the logger and prints to stderr. Diagnostics arrive already
 * formatted and past the header's IsEnabled() check, while notices skip that check.
 */
#include "engine/core/Log.h"

#include "engine/core/AppIdentity.h"

#include <cstdio>

namespace {
bool enabled = true;
bool forced = false;
}  // namespace

void Log::SetEnabled(bool value) { enabled = value || forced; }
bool Log::IsEnabled() { return enabled; }
// Lifting the force leaves logging on until SetEnabled(false) is called.
void Log::SetForced(bool value) {
    forced = value;
    if (forced) enabled = true;
}

void Log::Write(Level level, std::string_view text) {
    const char* tag = level == Level::Info ? "info" : level == Level::Warning ? "warning" : "error";
    // The precision bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

void Log::WriteNotice(std::string_view text) {
    const std::string& program = AppIdentity::Current().shortName;
    if (program.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    else
        std::fprintf(stderr, "%s: %.*s\n", program.c_str(), static_cast<int>(text.size()), text.data());
}
