#include "MasterFixture.h"

#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Text.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterTableUiText.h"
#include "masterdata/TextLocalizer.h"
#include "masterdata/UITextDisplayer.h"

namespace {

// A complete row has six fields, the key and five languages. SHORT_LINE has five and is dropped,
// EMPTY_KO has an empty Korean field and a seventh field, and the first DNS_FAILURE row ends in CR
// LF. The repeated key stands before AFTER_REPEAT, so a parser that gave up at the repeat would
// lose that last row.
const std::string shippedTable =
    "key\tko_kr\ten_us\tfr_fr\tes_es\tzh_cn\n"
    "DNS_FAILURE\t연결 실패\tConnection failed\tÉchec\tFallo\t连接失败\r\n"
    "TWO_LINES\t한\\n둘\tOne\\nTwo\tUn\\nDeux\tUno\\nDos\t一\\n二\n"
    "SHORT_LINE\tko\ten\tfr\tes\n"
    "EMPTY_KO\t\tEnglish only\tfr\tes\tzh\textra field\n"
    "DNS_FAILURE\tx\tRepeated\tx\tx\tx\n"
    "AFTER_REPEAT\tko\tStill read\tfr\tes\tzh\n";

class LocalizedTextTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        // The loaded table, the chosen language and the ui_text rows are static, so what an
        // earlier test left would otherwise answer here.
        LocalizedTextManager::Reset();
        MasterTableUiText::Clear();
        WriteFile("resources/Table/UI_LOCAL_MSG.txt", shippedTable);
        Resources::SetBuiltInFolder(folder / "resources");
    }
    void TearDown() override {
        LocalizedTextManager::Reset();
        MasterTableUiText::Clear();
        MasterFixture::TearDown();
    }
    // DNS_FAILURE is in both sources, which shows their order, while SHORT_LINE can come from here
    // alone because its table row is dropped. The columns run the other way round than in the
    // table file, with the key last. A failed assertion leaves this helper only, not the test that
    // called it.
    void LoadMaster() {
        auto path = MakeDatabase("m.bytes", std::string(masterSchema) +
                                                "INSERT INTO ui_text VALUES ('zh', 'es', 'fr', 'From master', 'ko', 'DNS_FAILURE');"
                                                "INSERT INTO ui_text VALUES ('zh', 'es', 'fr', 'Master short', 'ko', 'SHORT_LINE');");
        ASSERT_TRUE(MasterData::LoadFile(path));
    }
};

TEST_F(LocalizedTextTest, LanguageChoosesTheColumnAndOthersGiveEnglish) {
    EXPECT_EQ(LocalizedTextManager::GetText("DNS_FAILURE"), "Connection failed") << "English until a language is set";
    // Languages 41 and 22 have no column of their own and so share the English text with 10.
    const std::pair<int, const char*> cases[] = {
        {23, "연결 실패"}, {14, "Échec"}, {34, "Fallo"}, {40, "连接失败"}, {10, "Connection failed"},
        {41, "Connection failed"}, {22, "Connection failed"},
    };
    for (auto [language, text] : cases) {
        LocalizedTextManager::SetLanguage(language);
        EXPECT_EQ(LocalizedTextManager::GetText("DNS_FAILURE"), text) << language;
    }
    LocalizedTextManager::SetLanguage(LocalizedTextManager::Korean);
    EXPECT_EQ(LocalizedTextManager::GetText("EMPTY_KO"), "") << "an empty text does not fall back to English";
}

TEST_F(LocalizedTextTest, ShippedTableWinsThenMasterThenTheKey) {
    // This lookup already reads the table, yet the master data loaded next still counts: its rows
    // are looked up at the time of asking.
    EXPECT_EQ(LocalizedTextManager::GetText("SHORT_LINE"), "SHORT_LINE") << "before the master data, only the table serves";
    LoadMaster();
    EXPECT_EQ(LocalizedTextManager::GetText("DNS_FAILURE"), "Connection failed");
    EXPECT_EQ(LocalizedTextManager::GetText("SHORT_LINE"), "Master short") << "a short line is skipped";
    EXPECT_EQ(LocalizedTextManager::GetText("NOWHERE"), "NOWHERE");
    // The key is upper-cased before the lookup, so a key that nothing knows comes back in upper
    // case.
    EXPECT_EQ(CommonExtension::ToLocalizedText("nowhere"), "NOWHERE");
}

TEST_F(LocalizedTextTest, ToLocalizedTextBreaksLinesGetTextDoesNot) {
    EXPECT_EQ(LocalizedTextManager::GetText("TWO_LINES"), "One\\nTwo");
    EXPECT_EQ(CommonExtension::ToLocalizedText("two_lines"), "One\nTwo");
}

TEST_F(LocalizedTextTest, RepeatedKeyKeepsTheFirstAndTheRestOfTheTable) {
    LocalizedTextManager::ParseReport report;
    // Six lines follow the header; one is short and one repeats a key, which leaves four rows.
    auto table = LocalizedTextManager::ParseTable(shippedTable, &report);
    EXPECT_EQ(report.shortLines, 1u);
    EXPECT_EQ(report.repeatedKeys, 1u);
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Find("DNS_FAILURE")->EnUs, "Connection failed");
    // This is the sixth field, the one a leftover CR would stick to.
    EXPECT_EQ(table.Find("DNS_FAILURE")->ZhCn, "连接失败") << "CR of a CR LF line end is not part of the text";
    EXPECT_EQ(table.Find("EMPTY_KO")->ZhCn, "zh") << "fields beyond the sixth are ignored";
    EXPECT_NE(table.Find("AFTER_REPEAT"), nullptr);
    EXPECT_EQ(table.Find("key"), nullptr) << "the header is not a row";
}

TEST_F(LocalizedTextTest, MissingTableLeavesTheMasterDatabase) {
    // Has to come before the first lookup, which would otherwise keep the full table for the rest
    // of the test.
    fs::remove(folder / "resources/Table/UI_LOCAL_MSG.txt");
    LoadMaster();
    EXPECT_EQ(LocalizedTextManager::GetText("DNS_FAILURE"), "From master");
    ASSERT_NE(LocalizedTextManager::Table(), nullptr) << "the table exists, empty, after the first lookup";
    EXPECT_TRUE(LocalizedTextManager::Table()->Empty());
    // Read once: a table appearing later is not picked up.
    WriteFile("resources/Table/UI_LOCAL_MSG.txt", shippedTable);
    EXPECT_EQ(LocalizedTextManager::GetText("DNS_FAILURE"), "From master");
}

}  // namespace

TEST_F(LocalizedTextTest, LabelsShowTheirKeyedTextFromTheFirstFrame) {
    Engine::Reset();
    LocalizedTextManager::Install();
    auto& withLabel = SceneObject::Create("Title");
    auto& label = withLabel.AddComponent<Text>();
    // The key is set after the component is added, which works because the label is filled when
    // the frame runs.
    withLabel.AddComponent<TextLocalizer>().key = "two_lines";
    auto& other = SceneObject::Create("Hint");
    auto& otherLabel = other.AddComponent<Text>();
    other.AddComponent<UITextDisplayer>().uiTextKey = "DNS_FAILURE";
    auto& bare = SceneObject::Create("NoLabel");
    // There is no Text on this object, so the frame has to get through a localizer with nothing to
    // write to.
    bare.AddComponent<TextLocalizer>().key = "DNS_FAILURE";

    EXPECT_EQ(label.text, "") << "nothing before the first frame";
    Engine::RunFrame();
    EXPECT_EQ(label.text, "One\nTwo") << "keys are upper-cased and \\n becomes a line break";
    EXPECT_EQ(otherLabel.text, "Connection failed");
    Engine::Reset();
}
