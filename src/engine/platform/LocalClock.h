#pragma once
// The device's wall clock in its own time zone: the date and the time of day that people read.
// Tests and automation replace it with a set moment that then runs on with engine time, so a
// fixed step drives it as it drives everything else (no sleeping to cross midnight).

#include <optional>
#include <string>

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;

    // "2024-05-31": the calendar day, in a form that compares and persists as text.
    std::string DateText() const;
    int MinuteOfDay() const { return hour * 60 + minute; }
    bool operator==(const LocalDateTime&) const = default;
};

class LocalClock {
public:
    // The set moment moved on by the engine time since it was set, or the machine's local time.
    static LocalDateTime Now();
    // From now on the clock reads `moment`, running on with engine time.
    static void Set(const LocalDateTime& moment);
    // The machine's clock again.
    static void Reset();

    // "YYYY-MM-DDTHH:MM:SS" (seconds optional) to a moment; none for any other text or an impossible date.
    static std::optional<LocalDateTime> Parse(const std::string& text);
    // Whole seconds since 1970-01-01 00:00:00 of the same calendar, and back (no time zone involved).
    static long long SecondsOf(const LocalDateTime& moment);
    static LocalDateTime FromSeconds(long long seconds);
};
