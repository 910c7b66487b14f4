#pragma once
// A user-interface text in the five languages, as stored (row) and as used (record). The shipped
// text table holds the same records.

#include "engine/db/RowMapper.h"

#include <optional>
#include <string>
#include <tuple>

struct master_info_ui_text_tmp {
    std::string ui_text_mid;  // the key, upper case: NULL ends the load
    std::optional<std::string> ko_kr = std::string();
    std::optional<std::string> en_us = std::string();
    std::optional<std::string> fr_fr = std::string();
    std::optional<std::string> es_es = std::string();
    std::optional<std::string> zh_cn = std::string();

    static constexpr std::string_view TableName = "ui_text";
    static constexpr std::string_view KeyColumn = "ui_text_mid";
    static constexpr auto Columns() {
        using R = master_info_ui_text_tmp;
        return std::make_tuple(DbColumn("ui_text_mid", &R::ui_text_mid), DbColumn("ko_kr", &R::ko_kr),
                               DbColumn("en_us", &R::en_us), DbColumn("fr_fr", &R::fr_fr),
                               DbColumn("es_es", &R::es_es), DbColumn("zh_cn", &R::zh_cn));
    }
};

struct MasterInfoUiText {
    std::string UiTextMid;
    std::string KoKr;
    std::string EnUs;
    std::string FrFr;
    std::string EsEs;
    std::string ZhCn;
};
