/*
 * Builds protocol records in memory, turns them into JSON and back, and compares texts and values,
 * with no server and no frames. Wire gives the text a record goes out as; the static Read of an
 * answer is the way back, and its error text has to name the member at fault. The last test takes
 * both directions over the examples in docs/protocol.md, through RequestAgain for requests and
 * AnswerAgain for answers, so a change to a record has to be made in the description too.
 */
#include "net/AccountInfoGetReq.h"
#include "net/AccountLoginAppleReq.h"
#include "net/AccountLoginGoogleReq.h"
#include "net/ProfileListReq.h"
#include "net/SongsAddFavoritesReq.h"
#include "net/SongsListFavoritesReq.h"
#include "net/SongsRemoveFavoritesReq.h"
#include "net/VersionCheckReq.h"

#include "engine/platform/DeviceOverrides.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

using nlohmann::ordered_json;

namespace {
template <class Record>
std::string Wire(const Record& record) {
    // ordered_json keeps members in the order they were inserted, where plain nlohmann::json would
    // sort them by name, so the text shows the order in which the record writes them.
    return ordered_json(record).dump();
}

// The values are positional, in wire order: 3 is earnedStar, 1 spentStar, 14 sysLang and the last
// 1 useCellular. Earned and spent differ so that swapping them would show.
Account SomeAccount() { return Account{"acc-1", "a@example.test", "Mina", 3, 1, "2024-01-02", 14, 1}; }

// Sets name and avatar only. The rest stays as constructed, which the expected text below shows as
// birthYear 0, gender 0 and an empty createTm.
Profile SomeProfile(std::string name, std::int32_t avatar = 0) {
    Profile profile;
    profile.profName = std::move(name);
    profile.avatar = avatar;
    return profile;
}
}  // namespace

// Every record as it goes on the wire, built as the application builds it. docs/protocol.md shows
// the same texts.
TEST(ProtocolRecords, EveryRecordGoesOutInFieldOrderWithEnvelopeFirst) {
    VersionCheckReq version;
    version.appIdentificationMid = "Songs";
    version.identification = "org.example.songs";
    version.version = "v1.0.0";
    VersionCheckAck versionAck;
    // A fresh answer starts as UNKNOWN, 1 on the wire, so success has to be set. googleAck below
    // leaves the code alone and goes out with errCode 1.
    versionAck.errCode = ErrCode::NONE;
    versionAck.phase = "dev";
    AccountLoginGoogleReq google;
    google.accId = "demo";
    AccountLoginGoogleAck googleAck;
    googleAck.session = "s1";
    AccountLoginAppleReq apple;
    apple.accId = "demo";
    AccountInfoGetReq info;
    info.session = "s1";
    AccountInfoGetAck infoAck;
    infoAck.errCode = ErrCode::NONE;
    infoAck.account = SomeAccount();
    ProfileListReq profiles;
    profiles.session = "s1";
    ProfileListAck profilesAck;
    profilesAck.errCode = ErrCode::NONE;
    profilesAck.profiles = {SomeProfile("Mina", 10)};
    SongsAddFavoritesReq add;
    add.session = "s1";
    add.songsMid = 42;
    SongsListFavoritesReq list;
    list.session = "s1";
    SongsListFavoritesAck listAck;
    listAck.errCode = ErrCode::NONE;
    // The list is optional. Assigning a vector gives it a value, while the untouched
    // SongsListFavoritesAck{} in the table goes out with no favorites member at all, neither null
    // nor [].
    listAck.favorites = std::vector<std::int32_t>{42, 7};
    SongsRemoveFavoritesReq remove;
    remove.session = "s1";
    remove.songsMid = 7;

    // Whole texts are compared, so an added, missing, renamed or moved member fails. A profile
    // carries a msgType of its own, 1304, the same as the list around it.
    const std::pair<std::string, const char*> cases[] = {
        {Wire(version), R"({"msgType":1101,"appIdentificationMid":"Songs","identification":"org.example.songs",)"
                        R"("version":"v1.0.0","osType":0})"},
        {Wire(versionAck), R"({"msgType":1102,"errCode":0,"phase":"dev"})"},
        {Wire(google), R"({"msgType":1203,"accId":"demo"})"},
        {Wire(googleAck), R"({"msgType":1204,"errCode":1,"email":"","session":"s1"})"},
        {Wire(apple), R"({"msgType":1201,"accId":"demo"})"},
        {Wire(AccountLoginAppleAck{}), R"({"msgType":1202,"errCode":1,"email":"","session":""})"},
        {Wire(info), R"({"msgType":1205,"session":"s1"})"},
        {Wire(infoAck), R"({"msgType":1206,"errCode":0,"account":{"accId":"acc-1","email":"a@example.test",)"
                        R"("currProf":"Mina","earnedStar":3,"spentStar":1,"createTm":"2024-01-02","sysLang":14,)"
                        R"("useCellular":1}})"},
        {Wire(profiles), R"({"msgType":1303,"session":"s1"})"},
        {Wire(profilesAck), R"({"msgType":1304,"errCode":0,"profiles":[{"msgType":1304,"profName":"Mina",)"
                            R"("birthYear":0,"gender":0,"avatar":10,"createTm":""}]})"},
        {Wire(add), R"({"msgType":1701,"session":"s1","songsMid":42})"},
        {Wire(SongsAddFavoritesAck{}), R"({"msgType":1702,"errCode":1})"},
        {Wire(list), R"({"msgType":1703,"session":"s1"})"},
        {Wire(listAck), R"({"msgType":1704,"errCode":0,"favorites":[42,7]})"},
        {Wire(SongsListFavoritesAck{}), R"({"msgType":1704,"errCode":1})"},
        {Wire(remove), R"({"msgType":1705,"session":"s1","songsMid":7})"},
        {Wire(SongsRemoveFavoritesAck{}), R"({"msgType":1706,"errCode":1})"},
    };
    for (const auto& [wire, expected] : cases) EXPECT_EQ(wire, expected);

    // Answers read back what they wrote.
    EXPECT_EQ(AccountInfoGetAck::Read(ordered_json(infoAck)).ValueOr({}), infoAck);
    // A failed Read falls back to a constructed record through ValueOr. That differs from the
    // filled one, so the failure shows as a mismatch.
    EXPECT_EQ(ProfileListAck::Read(ordered_json(profilesAck)).ValueOr({}), profilesAck);
    EXPECT_EQ(SongsListFavoritesAck::Read(ordered_json(listAck)).ValueOr({}), listAck);
}

TEST(ProtocolRecords, AnswersKeepConstructorValuesForAbsentMembers) {
    // "later" is not a member of the record and must be passed over, so a server can add members
    // without breaking this reader.
    const auto login = AccountLoginGoogleAck::Read(ordered_json::parse(R"({"session":"s2","later":1})"));
    ASSERT_TRUE(login) << login.Error();
    EXPECT_EQ(login->msgType, MsgType::ACCOUNT_LOGIN_GOOGLE_ACK);
    EXPECT_EQ(login->errCode, ErrCode::UNKNOWN);
    EXPECT_EQ(login->session, "s2");

    // No list and an empty list are different answers.
    const auto noList = SongsListFavoritesAck::Read(ordered_json::parse(R"({"errCode":0})"));
    const auto nullList = SongsListFavoritesAck::Read(ordered_json::parse(R"({"errCode":0,"favorites":null})"));
    const auto emptyList = SongsListFavoritesAck::Read(ordered_json::parse(R"({"errCode":0,"favorites":[]})"));
    // Asserted, not expected, because the lines below dereference all three results.
    ASSERT_TRUE(noList && nullList && emptyList);
    EXPECT_FALSE(noList->favorites.has_value());
    EXPECT_FALSE(nullList->favorites.has_value());
    EXPECT_EQ(emptyList->favorites, std::vector<std::int32_t>{});

    // Each text spoils one member. 2147483648 is one more than a std::int32_t can hold and must be
    // refused, not wrapped to a negative number; 1.5 must not be cut to 1; and a code is accepted
    // as a number only, not by its name.
    const struct {
        const char* json;
        const char* member;
    } bad[] = {
        {R"({"favorites":[1,"2"]})", "favorites"},
        {R"({"favorites":[2147483648]})", "favorites"},
        {R"({"favorites":{"a":1}})", "favorites"},
        {R"({"errCode":"NONE"})", "errCode"},
        {R"({"msgType":1.5})", "msgType"},
    };
    for (const auto& c : bad) {
        const auto read = SongsListFavoritesAck::Read(ordered_json::parse(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_NE(read.Error().find(c.member), std::string::npos) << read.Error();
    }
    // The first profile is fine although most of its members are absent; the second has text where
    // avatar needs a number. Indexes count from zero, so the error must point at [1].
    const auto badProfiles = ProfileListAck::Read(ordered_json::parse(R"({"profiles":[{"profName":"A"},{"avatar":"x"}]})"));
    ASSERT_FALSE(badProfiles);
    EXPECT_NE(badProfiles.Error().find("profiles\"[1]"), std::string::npos) << badProfiles.Error();
}

TEST(ProtocolRecords, CodesPassOnAsMemberNamesAndDigitsOutsideTheEnumeration) {
    const struct {
        ErrCode code;
        const char* text;
    } cases[] = {
        {ErrCode::NONE, "NONE"},
        {ErrCode::UNKNOWN, "UNKNOWN"},
        {ErrCode::SYS_VERSION_UPGRADE_REQUIRED, "SYS_VERSION_UPGRADE_REQUIRED"},
        {ErrCode::ACCOUNT_OS_DELETE_ITEM_FAILED, "ACCOUNT_OS_DELETE_ITEM_FAILED"},
        {ErrCode::PROFILE_NOT_FOUND, "PROFILE_NOT_FOUND"},
        {ErrCode::USER_DELETE_ITEM_FAILED, "USER_DELETE_ITEM_FAILED"},
        {ErrCode::END, "END"},
        {static_cast<ErrCode>(4242), "4242"},
        {static_cast<ErrCode>(-3), "-3"},
    };
    // Name and parser must be inverses: 4242 becomes "4242" and reads back as 4242, and -3 keeps
    // its sign. A code the enumeration does not know is thus passed on without loss.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrCodeName(c.code), c.text);
        EXPECT_EQ(ParseErrCode(c.text), c.code) << c.text;
    }
    // A name has to match in case, and digits must fill the whole text with no space before and no
    // letter after. 4294967296 is 2 to the power 32: cut to 32 bits it would read as 0, which is
    // NONE. "Error" is the result the server calls raise for a transport failure, so it must not
    // parse as a code.
    for (const char* notACode : {"", "none", "Error", "12x", "4294967296", " 0"})
        EXPECT_EQ(ParseErrCode(notACode), std::nullopt) << notACode;

    EXPECT_EQ(MsgTypeName(MsgType::PROFILE_LIST_REQ), "PROFILE_LIST_REQ");
    EXPECT_EQ(MsgTypeName(static_cast<MsgType>(2101)), "2101");
}

// The platform override is static state and this test has no fixture to restore it, so it enables
// the override first and resets it last. The checks in between do not leave the test on failure,
// so the reset is still reached.
TEST(ProtocolRecords, OsTypeIsZeroOffTheTwoPhonePlatforms) {
    DeviceOverrides::Enable();
    const struct {
        RuntimePlatform platform;
        int osType;
    } cases[] = {{RuntimePlatform::Android, 2}, {RuntimePlatform::IPhonePlayer, 1}, {RuntimePlatform::LinuxPlayer, 0}};
    for (const auto& c : cases) {
        DeviceOverrides::SetPlatform(c.platform);
        EXPECT_EQ(static_cast<int>(RunningOsType()), c.osType);
    }
    DeviceOverrides::Reset();
}

TEST(ProtocolRecords, CurrentProfileIsTheOneNamedElseTheFirst) {
    ProfileListAck answer;
    // The avatar tells the profiles apart: both named Jun differ only there, so avatar 2 proves
    // that the first match wins over the one with 3.
    answer.profiles = {SomeProfile("Mina", 1), SomeProfile("Jun", 2), SomeProfile("Jun", 3)};
    const struct {
        const char* currProf;
        std::optional<std::int32_t> avatar;  // of the profile chosen
    } cases[] = {
        {"Jun", 2},     // the first of that name
        {"Mina", 1},
        {"jun", 1},     // names compare exactly; no match falls back to the first
        {"", 1},
        {"Gone", 1},
    };
    for (const auto& c : cases) {
        const auto chosen = answer.CurrentProfileFor(c.currProf);
        ASSERT_TRUE(chosen.has_value()) << c.currProf;
        EXPECT_EQ(chosen->avatar, c.avatar) << c.currProf;
    }
    // With no profiles there is nothing to fall back to, and the result is empty, not a
    // constructed profile.
    EXPECT_EQ(ProfileListAck{}.CurrentProfileFor("Mina"), std::nullopt);
}

namespace {
// Reads an answer into its record and writes it back: the same text when the example has every
// member of the record, in order, with the right types.
template <class Answer>
std::string AnswerAgain(const ordered_json& example) {
    const auto read = Answer::Read(example);
    // A failed read returns its error text in place of the JSON, so the comparison in the test
    // fails and prints the reason.
    return read ? ordered_json(read.Value()).dump() : read.Error();
}

// A request's members in order with the example's values put in; JSON types must agree.
template <class Request>
std::string RequestAgain(const ordered_json& example) {
    // Walks the members of a constructed request, not those of the example. A member that only the
    // example has, or one in another place, is therefore missing or moved in the result and shows
    // when the texts are compared.
    ordered_json record = Request{};
    for (auto& [name, value] : record.items()) {
        if (!example.contains(name)) return "no member " + name;
        // Numbers count as one type here, because the library keeps signed and unsigned apart: a
        // parsed 1101 is unsigned, while the same value converted from an int is signed.
        const bool sameType = example[name].is_number() ? value.is_number() : example[name].type() == value.type();
        if (!sameType) return "member " + name + " of another type";
        value = example[name];
    }
    return record.dump();
}
}  // namespace

// docs/protocol.md shows one example of each record; each must be what the code sends and reads.
TEST(ProtocolRecords, EveryExampleOfTheProtocolDescriptionIsItsRecord) {
    std::ifstream file(std::string(SONGS_SOURCE_DIR) + "/docs/protocol.md");
    ASSERT_TRUE(file) << "docs/protocol.md";
    // A new record needs an entry here: without one its example stops the test, and an entry whose
    // example is missing fails the count at the end.
    const std::map<int, std::function<std::string(const ordered_json&)>> again = {
        {1101, RequestAgain<VersionCheckReq>},         {1102, AnswerAgain<VersionCheckAck>},
        {1201, RequestAgain<AccountLoginAppleReq>},    {1202, AnswerAgain<AccountLoginAppleAck>},
        {1203, RequestAgain<AccountLoginGoogleReq>},   {1204, AnswerAgain<AccountLoginGoogleAck>},
        {1205, RequestAgain<AccountInfoGetReq>},       {1206, AnswerAgain<AccountInfoGetAck>},
        {1303, RequestAgain<ProfileListReq>},          {1304, AnswerAgain<ProfileListAck>},
        {1701, RequestAgain<SongsAddFavoritesReq>},    {1702, AnswerAgain<SongsAddFavoritesAck>},
        {1703, RequestAgain<SongsListFavoritesReq>},   {1704, AnswerAgain<SongsListFavoritesAck>},
        {1705, RequestAgain<SongsRemoveFavoritesReq>}, {1706, AnswerAgain<SongsRemoveFavoritesAck>},
    };
    std::set<int> shown;
    std::string line;
    bool inExample = false;
    while (std::getline(file, line)) {
        // Only a fence marked exactly as json opens an example. Other blocks are passed over, and
        // their closing fence just sets the flag to false again.
        if (line == "```json") {
            inExample = true;
        } else if (line == "```") {
            inExample = false;
        } else if (inExample) {
            // Each line of a block is parsed alone, so an example must stand on one line. With
            // exceptions off, a broken line gives a discarded value, which is not an object, and
            // the assertion prints the line.
            const auto example = ordered_json::parse(line, nullptr, false);
            ASSERT_TRUE(example.is_object()) << line;
            // An example without msgType reads as 0, which has no entry, and so fails in the next
            // line.
            const int type = example.value("msgType", 0);
            ASSERT_TRUE(again.count(type)) << line;
            // The result is compared with the line as written. dump() puts no spaces between
            // members, so an example with a space after a colon fails too.
            EXPECT_EQ(again.at(type)(example), line);
            shown.insert(type);
        }
    }
    // The set holds each type once, so several examples of one record are allowed but cannot make
    // up for a missing one.
    EXPECT_EQ(shown.size(), again.size()) << "an example of every record";
}
