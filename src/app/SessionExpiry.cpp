/*
 * Decides whether a session date has passed by parsing its tick count and comparing it with the
 * clock, which a replacement function can override.
 */
#include "app/SessionExpiry.h"

#include <charconv>
#include <chrono>

std::int64_t SessionExpiry::NowTicks() {
    if (now) return now();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // A tick is 100 nanoseconds, so one second, 1,000,000,000 ns, adds 10,000,000 ticks.
    return UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
}

std::optional<std::int64_t> SessionExpiry::ParseTicks(std::string_view text) {
    std::int64_t ticks = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, ticks);
    // Parsing must consume the whole text: "12x" stops at the x and gives none.
    if (error != std::errc() || stop != end) return std::nullopt;
    if (ticks < 0 || ticks > MaxTicks) return std::nullopt;
    return ticks;
}

bool SessionExpiry::HasExpired(std::string_view text) {
    const std::optional<std::int64_t> ticks = ParseTicks(text);
    return ticks && *ticks <= NowTicks();
}
