#include "masterdata/MasterDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// As large as a song record, so 20,000 of them fill the doubling chunks and go on into large ones.
struct Song {
    std::string_view name;
    int number = 0;
    std::array<char, 100> rest{};
};

// Records and their texts are handed out by address: adding more must move neither.
TEST(MasterDictionary, RecordsAndTextsStayPutWhileItGrows) {
    MasterDictionary<std::int32_t, Song> dictionary;
    std::string first = "the first song, long enough to leave the small-string buffer";
    ASSERT_TRUE(dictionary.TryAdd(7, Song{dictionary.Texts().Store(first), 7, {}}));
    const Song* kept = dictionary.Find(7);
    ASSERT_NE(kept, nullptr);
    const char* keptText = kept->name.data();

    // Keys that differ only in high bits, negative keys and 0 all land apart.
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 1; i <= 20000; ++i) keys.push_back(i % 2 ? i << 11 : -i);
    keys.push_back(0);
    for (std::int32_t key : keys)
        ASSERT_TRUE(dictionary.TryAdd(key, Song{dictionary.Texts().Store("song " + std::to_string(key)), key, {'x'}})) << key;

    EXPECT_EQ(dictionary.Find(7), kept);
    EXPECT_EQ(kept->name.data(), keptText);
    EXPECT_EQ(kept->name, first);
    EXPECT_FALSE(dictionary.TryAdd(7, Song{"again", 8, {}}));
    EXPECT_EQ(dictionary.Find(7)->number, 7);
    for (std::int32_t key : keys) {
        const Song* song = dictionary.Find(key);
        ASSERT_NE(song, nullptr) << key;
        EXPECT_EQ(song->number, key);
        EXPECT_EQ(song->name, "song " + std::to_string(key));
        EXPECT_EQ(song->rest[0], 'x');
    }
    EXPECT_EQ(dictionary.Find(3), nullptr);
    EXPECT_EQ(dictionary.Count(), keys.size() + 1);

    std::vector<std::int32_t> order;
    for (const auto& [key, song] : dictionary) order.push_back(key);
    ASSERT_EQ(order.size(), keys.size() + 1);
    EXPECT_EQ(order.front(), 7);
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), order.begin() + 1)) << "enumeration keeps the order of adding";

    dictionary.Clear();
    EXPECT_EQ(dictionary.Count(), 0u);
    EXPECT_EQ(dictionary.Find(7), nullptr);
}

TEST(MasterDictionary, TextKeysAndInternedTexts) {
    MasterDictionary<std::string, int> dictionary;
    EXPECT_EQ(dictionary.Find("HELLO"), nullptr);
    ASSERT_TRUE(dictionary.TryAdd("HELLO", 1));
    ASSERT_TRUE(dictionary.TryAdd("hello", 2));
    EXPECT_EQ(*dictionary.Find("HELLO"), 1);
    EXPECT_EQ(*dictionary.Find("hello"), 2);

    TextPool& texts = dictionary.Texts();
    std::string_view animals = texts.Intern("Animals");
    EXPECT_EQ(texts.Intern(std::string("Animals")).data(), animals.data()) << "an equal text is kept once";
    EXPECT_NE(texts.Store("Animals").data(), animals.data());
    EXPECT_TRUE(texts.Intern("").empty());
    // A text larger than a block gets its own, and the texts before it keep their place.
    std::string huge(200000, 'x');
    std::string_view big = texts.Store(huge);
    EXPECT_EQ(big, huge);
    EXPECT_EQ(texts.Intern("Animals").data(), animals.data());
    EXPECT_EQ(animals, "Animals");
}

}  // namespace
