/*
 * Checks the text, size and shuffle helpers, and the macro that turns an accessor into a field
 * name. Lookups and random numbers are injected: the text test installs its own lookup and removes
 * it again, and the shuffle tests pass a scripted source, a seeded generator or the application's
 * own Random. The scripted source makes the exact swaps visible, while the seeded runs check the
 * distribution by counting.
 */
#include "common/CommonExtension.h"

#include "app/MemberInfoGetter.h"
#include "common/GlobalStateData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
// Answers a scripted sequence of numbers and remembers the bounds it was asked for.
struct ScriptedRandom {
    std::vector<int> answers;
    std::vector<int> bounds;
    int Next(int bound) {
        bounds.push_back(bound);
        // Uses at(), so a draw beyond the script throws and fails the test.
        int answer = answers.at(bounds.size() - 1);
        return answer;
    }
};
}  // namespace

TEST(CommonExtension, ToLocalizedTextLooksUpTheUpperCasedKeyAndMakesLineBreaks) {
    std::vector<std::string> asked;
    CommonExtension::SetTextLookup([&](const std::string& key) -> std::string {
        asked.push_back(key);
        // The doubled backslashes are C++ escapes: TWO_LINES holds a backslash and an n, not a
        // line break.
        const std::map<std::string, std::string> table{
            {"TWO_LINES", "first\\nsecond"},
            {"EDGES", "\\nmiddle\\"},
            {"DOUBLE", "a\\\\nb"},
            {"PLAIN", "no breaks"},
        };
        auto found = table.find(key);
        return found == table.end() ? key : found->second;
    });
    struct Case {
        const char* key;
        const char* expected;
    };
    // In DOUBLE the looked-up text is a, two backslashes, n, b; the second backslash pairs with
    // the n, so one backslash stays before the break.
    const Case cases[] = {
        {"two_lines", "first\nsecond"},
        {"Edges", "\nmiddle\\"},
        {"DOUBLE", "a\\\nb"},
        {"plain", "no breaks"},
        {"unknown_key", "UNKNOWN_KEY"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonExtension::ToLocalizedText(c.key), c.expected) << c.key;
    EXPECT_EQ(asked.front(), "TWO_LINES");

    // The lookup captures the local list by reference, so it must go before the test ends; without
    // one the upper-cased key comes back.
    CommonExtension::SetTextLookup(nullptr);
    EXPECT_EQ(CommonExtension::ToLocalizedText("dns_failure"), "DNS_FAILURE");
}

TEST(CommonExtension, MegabytesToBytesIn64Bits) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Results saturate: max / 1048576 is the last count that fits, one more gives max, and min
    // stays min.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {1, 1048576}, {4096, 4096LL * 1048576}, {-2, -2097152},
        {max / 1048576, (max / 1048576) * 1048576}, {max / 1048576 + 1, max}, {max, max}, {min, min},
    };
    for (auto [megabytes, bytes] : cases) EXPECT_EQ(CommonExtension::MegabytesToBytes(megabytes), bytes) << megabytes;
}

TEST(CommonExtension, ShuffleSwapsTheDrawnElementWithTheLastUnshuffledOne) {
    std::vector<char> list{'a', 'b', 'c', 'd'};
    // Draws 0, 1, 0 turn abcd into dbca, then dcba, then cdba; the bound shrinks from 4 to 2 as
    // the tail gets fixed.
    ScriptedRandom random{{0, 1, 0}, {}};
    CommonExtension::Shuffle(list, random);
    EXPECT_EQ(random.bounds, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(list, (std::vector<char>{'c', 'd', 'b', 'a'}));
}

TEST(CommonExtension, ShufflingFewerThanTwoElementsDrawsNothing) {
    for (std::size_t size : {0u, 1u}) {
        std::vector<int> list(size, 7);
        ScriptedRandom random;
        CommonExtension::Shuffle(list, random);
        EXPECT_TRUE(random.bounds.empty());
        EXPECT_EQ(list, std::vector<int>(size, 7));

        // The overloads without a generator use the shared Random, so its draw counter has to
        // stand still.
        auto before = Random::DrawCount();
        CommonExtension::Shuffle(list);
        EXPECT_EQ(CommonExtension::ShuffleAndReturnAsIEnumerable(list), std::vector<int>(size, 7));
        EXPECT_EQ(Random::DrawCount(), before);
    }
}

TEST(CommonExtension, EveryPermutationIsEquallyLikely) {
    auto tally = [](auto shuffle) {
        std::map<std::vector<int>, int> counts;
        for (int i = 0; i < 60000; ++i) {
            std::vector<int> list{1, 2, 3};
            shuffle(list);
            counts[list]++;
        }
        return counts;
    };
    std::mt19937 generator(42);
    Random::Seed(42);
    for (const auto& counts : {tally([&](std::vector<int>& list) { CommonExtension::Shuffle(list, generator); }),
                               tally([](std::vector<int>& list) { CommonExtension::Shuffle(list); })}) {
        ASSERT_EQ(counts.size(), 6u);
        // 60000 runs over 6 orders average 10000 each; the limits allow 5 percent either way, and
        // the fixed seeds keep the counts repeatable.
        for (const auto& [permutation, count] : counts) {
            EXPECT_GT(count, 9500);
            EXPECT_LT(count, 10500);
        }
    }

    std::array<int, 5> fixed{5, 4, 3, 2, 1};
    // The container itself is returned, not a copy.
    auto& same = CommonExtension::ShuffleAndReturnAsIEnumerable(fixed);
    EXPECT_EQ(&same, &fixed);
    std::sort(fixed.begin(), fixed.end());
    EXPECT_EQ(fixed, (std::array<int, 5>{1, 2, 3, 4, 5}));
}

TEST(MemberInfoGetter, NamesTheFieldAnAccessorRefersTo) {
    struct Holder {
        int toggleGroup = 0;
    } holder;
    Holder* pointer = &holder;
    EXPECT_EQ(SONGS_MEMBER_NAME(holder.toggleGroup), "toggleGroup");
    EXPECT_EQ(SONGS_MEMBER_NAME(pointer->toggleGroup), "toggleGroup");
    EXPECT_EQ(SONGS_MEMBER_NAME(GlobalStateData::session), "session");
    // Evaluated at compile time; the closing parenthesis and the space before it are trimmed off
    // the name.
    static_assert(MemberInfoGetter::GetMemberName("(a.b.currProf )") == "currProf");
}
