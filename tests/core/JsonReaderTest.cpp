/*
 * Feeds JSON text to two small readers built on JsonReader and checks either the filled struct or
 * the error text. ReadAnswer passes ReadItem to the reader for its nested member and its list, so
 * a failure inside an item comes back with the path that led to it. Each struct starts with
 * defaults, which stay in place where the JSON has no value.
 */
#include "engine/core/JsonReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
using Json = JsonReader::Json;

enum class Code : std::int32_t { None = 0, Unknown = 1 };

struct Item {
    std::string name;
    std::int32_t size = 0;
};

Result<Item> ReadItem(const Json& json) {
    Item item;
    return JsonReader(json, "Item").Read("name", item.name).Read("size", item.size).Finish(item);
}

struct Answer {
    // A non-zero start lets the test tell a kept default from a zero written by the reader.
    Code code = Code::Unknown;
    std::uint8_t small = 0;
    double ratio = 0;
    bool flag = false;
    Item item;
    std::vector<Item> items;
};

Result<Answer> ReadAnswer(const Json& json) {
    Answer answer;
    return JsonReader(json, "Answer")
        .Read("code", answer.code)
        .Read("small", answer.small)
        .Read("ratio", answer.ratio)
        .Read("flag", answer.flag)
        .Read("item", answer.item, ReadItem)
        .Read("items", answer.items, ReadItem)
        .Finish(answer);
}
}  // namespace

TEST(JsonReaderTest, ReadsWhatTheFieldsHoldAndKeepsDefaultsForAbsentOrNull) {
    // The numbers sit on the edges of their types: 255 for the unsigned byte, -2147483648 for the
    // 32-bit size. Each list entry leaves out one field, and "extra", which no Read asks for, is
    // no error.
    const auto answer = ReadAnswer(Json::parse(
        R"({"code":0,"small":255,"ratio":-1e300,"flag":true,"item":{"name":"a","size":-2147483648},)"
        R"("items":[{"name":"b"},{"size":3}],"extra":[1]})"));
    ASSERT_TRUE(answer) << answer.Error();
    EXPECT_EQ(answer->code, Code::None);
    EXPECT_EQ(answer->small, 255);
    EXPECT_EQ(answer->ratio, -1e300);
    EXPECT_TRUE(answer->flag);
    EXPECT_EQ(answer->item.size, INT32_MIN);
    ASSERT_EQ(answer->items.size(), 2u);
    EXPECT_EQ(answer->items[0].name, "b");
    EXPECT_EQ(answer->items[1].size, 3);

    const auto defaults = ReadAnswer(Json::parse(R"({"code":null,"item":null})"));
    ASSERT_TRUE(defaults) << defaults.Error();
    EXPECT_EQ(defaults->code, Code::Unknown) << "an absent code is never success";
}

TEST(JsonReaderTest, RefusesWhatAFieldCannotHoldNamingTheMember) {
    // Each error is a part to look for, so an entry may give just the piece it is about.
    // 4294967296 is 2^32, whose low 32 bits are zero: cut to 32 bits it would pass for Code::None.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"code":4294967296})", R"(Answer: member "code" must be an integer from -2147483648 to 2147483647)"},
        {R"({"code":true})", R"(member "code" must be an integer)"},
        {R"({"small":256})", R"(member "small" must be an integer from 0 to 255)"},
        {R"({"small":-1})", R"(member "small")"},
        {R"({"small":1.0})", R"(member "small")"},
        {R"({"ratio":"1"})", R"(member "ratio" must be a finite number)"},
        {R"({"flag":1})", R"(member "flag" must be true or false)"},
        {R"({"item":{"size":"big"}})", R"(Answer: member "item": Item: member "size" must be an integer)"},
        {R"({"item":[]})", R"(member "item": Item: not a JSON object)"},
        {R"({"items":{}})", R"(member "items" must be a list)"},
        {R"({"items":[{},{"name":5}]})", R"(member "items"[1]: Item: member "name" must be a string)"},
        {R"("text")", "Answer: not a JSON object"},
    };
    for (const auto& c : cases) {
        const auto answer = ReadAnswer(Json::parse(c.json));
        ASSERT_FALSE(answer) << c.json;
        EXPECT_NE(answer.Error().find(c.error), std::string::npos) << c.json << " gave: " << answer.Error();
    }
}
