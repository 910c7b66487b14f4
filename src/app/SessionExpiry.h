#pragma once
// The session expiry date the launcher hands over: the decimal text of a signed 64-bit count of
// 100-nanosecond ticks since midnight of 1 January of the year 1, UTC. Dates are compared by tick
// count alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class SessionExpiry {
public:
    // The last tick of 31 December 9999, the end of the range of dates.
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
    // Ticks from the year 1 to 1 January 1970, the system clock's epoch.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // The current instant in ticks; tests replace it to stand on an exact instant.
    using Clock = std::function<std::int64_t()>;
    static inline Clock now;
    static std::int64_t NowTicks();

    // The tick count of a date, or none for text that is not decimal digits (an optional leading
    // minus) or a count outside the range of dates.
    static std::optional<std::int64_t> ParseTicks(std::string_view text);
    // True when the text names a date earlier than or equal to the current instant; text that
    // names no date never expires.
    static bool HasExpired(std::string_view text);
};
