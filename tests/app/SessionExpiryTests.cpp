/*
 * Checks how session expiry text is parsed into ticks and compared with the clock. The fixture
 * replaces the clock through the static hook SessionExpiry::now, so the boundary cases are exact.
 * The last test runs outside the fixture and compares NowTicks with the system clock.
 */
#include "app/SessionExpiry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {
constexpr std::int64_t instant = 638'000'000'000'000'000;  // a day in 2022

class SessionExpiryTest : public ::testing::Test {
protected:
    void SetUp() override { SessionExpiry::now = [] { return instant; }; }
    // The hook is static and outlives the fixture; left set, it would freeze the clock for the
    // tests that follow.
    void TearDown() override { SessionExpiry::now = nullptr; }
};
}  // namespace

TEST_F(SessionExpiryTest, TextToTicks) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ticks;
    };
    const Case cases[] = {
        {"638000000000000000", instant},
        {"0", 0},
        {"3155378975999999999", SessionExpiry::MaxTicks},
        {"3155378976000000000", std::nullopt},   // the year 10000
        {"9223372036854775808", std::nullopt},   // beyond 64 bits
        {"-1", std::nullopt},                    // before the year 1
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"638000000000000000x", std::nullopt},
        {" 638000000000000000", std::nullopt},
        {"6.38e17", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionExpiry::ParseTicks(c.text), c.ticks) << '"' << c.text << '"';
}

// The bound is inclusive: a session ending at this very tick has expired, one tick later it has
// not. Text that does not parse, including a number too large, counts as not expired.
TEST_F(SessionExpiryTest, NowCountsAsExpired) {
    struct Case {
        std::string text;
        bool expired;
    };
    const Case cases[] = {
        {std::to_string(instant - 1), true},
        {std::to_string(instant), true},
        {std::to_string(instant + 1), false},
        {"not a date", false},
        {"", false},
        {"99999999999999999999", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionExpiry::HasExpired(c.text), c.expired) << c.text;
}

TEST(SessionExpiryClock, SystemClockInTicksSinceTheYearOne) {
    // 1 January 2000 00:00 UTC is 630822816000000000 ticks; the clock is past it and before 9999.
    const std::int64_t now = SessionExpiry::NowTicks();
    EXPECT_GT(now, 630'822'816'000'000'000);
    EXPECT_LT(now, SessionExpiry::MaxTicks);
    const auto unixNow = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
    // A tick is 100 ns, so 10,000,000 make a second. The five seconds allow for the time between
    // the two clock readings.
    EXPECT_NEAR(static_cast<double>((now - SessionExpiry::UnixEpochTicks) / 10'000'000), static_cast<double>(unixNow), 5);
}
