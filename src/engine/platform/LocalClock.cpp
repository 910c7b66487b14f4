/*
 * Gives the local date and time, either from the machine or from a set moment that advances with
 * engine time. One file-wide optional holds that moment beside the engine time at which it was
 * set; while it is empty, each reading goes to the system. Arithmetic on moments goes through a
 * plain count of seconds, which the two day-count helpers turn into calendar dates and back.
 * Parsing uses the same round trip to reject days that do not exist.
 */
#include "engine/platform/LocalClock.h"

#include "engine/core/Time.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>

namespace {
struct Replacement {
    long long seconds = 0;    // the moment set
    double engineTime = 0;    // the engine time when it was set
};
std::optional<Replacement> replacement;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March here, so a leap day falls at the end and January and February
    // belong to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    // Division truncates toward zero, so a negative count is shifted first to round down and keep
    // doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

LocalDateTime MachineNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local conversion the reading falls back to UTC.
    if (!localtime_r(&now, &local)) return LocalClock::FromSeconds(static_cast<long long>(now));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}
}  // namespace

std::string LocalDateTime::DateText() const { return fmt::format("{:04}-{:02}-{:02}", year, month, day); }

LocalDateTime LocalClock::Now() {
    if (!replacement) return MachineNow();
    const auto passed = static_cast<long long>(Time::Now() - replacement->engineTime);
    // Engine time behind the stored one counts as no time passed, so the clock never reads earlier
    // than the set moment.
    return FromSeconds(replacement->seconds + (passed > 0 ? passed : 0));
}

void LocalClock::Set(const LocalDateTime& moment) { replacement = Replacement{SecondsOf(moment), Time::Now()}; }

void LocalClock::Reset() { replacement.reset(); }

std::optional<LocalDateTime> LocalClock::Parse(const std::string& text) {
    LocalDateTime moment;
    char separator = 0;
    int consumed = 0;
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &moment.year, &moment.month, &moment.day, &separator,
                                 &moment.hour, &moment.minute, &consumed);
    // %n is not counted, so six means everything up to the minutes was read.
    if (read != 6 || separator != 'T') return std::nullopt;
    std::size_t at = static_cast<std::size_t>(consumed);
    if (at < text.size()) {
        int more = 0;
        if (std::sscanf(text.c_str() + at, ":%2d%n", &moment.second, &more) != 1) return std::nullopt;
        at += static_cast<std::size_t>(more);
    }
    if (at != text.size()) return std::nullopt;
    if (moment.hour > 23 || moment.minute > 59 || moment.second > 59 || moment.hour < 0 || moment.minute < 0 ||
        moment.second < 0)
        return std::nullopt;
    // An impossible day (April 31st) does not come back the same.
    const LocalDateTime normal = FromSeconds(SecondsOf(moment));
    // April 31st comes back as May 1st, and 1 differs from 31.
    if (moment.month < 1 || moment.month > 12 || moment.day < 1 || normal.day != moment.day) return std::nullopt;
    return moment;
}

long long LocalClock::SecondsOf(const LocalDateTime& moment) {
    const long long days = DaysFromCivil(moment.year, static_cast<unsigned>(moment.month), static_cast<unsigned>(moment.day));
    return days * 86400 + moment.hour * 3600LL + moment.minute * 60LL + moment.second;
}

LocalDateTime LocalClock::FromSeconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Moments before 1970 leave a negative remainder: -1 becomes day -1 with 86399 seconds, which
    // is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    LocalDateTime moment;
    CivilFromDays(days, moment.year, moment.month, moment.day);
    moment.hour = static_cast<int>(rest / 3600);
    moment.minute = static_cast<int>(rest / 60 % 60);
    moment.second = static_cast<int>(rest % 60);
    return moment;
}
