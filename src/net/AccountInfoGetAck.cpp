/*
 * Converts the account answer to and from JSON, leaving the nested account to the functions of its
 * own type.
 */
#include "net/AccountInfoGetAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const AccountInfoGetAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    // This assignment calls Account's to_json, which nlohmann finds by argument-dependent lookup,
    // so that function must stay in Account's namespace.
    json["account"] = record.account;
}

Result<AccountInfoGetAck> AccountInfoGetAck::Read(const nlohmann::ordered_json& json) {
    AccountInfoGetAck record;
    JsonReader reader(json, "AccountInfoGetAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode)
        .Read("account", record.account, &ReadAccount);
    return reader.Finish(std::move(record));
}
