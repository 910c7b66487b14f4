#pragma once
// Reading protocol records: a member that is missing or null keeps the field's default; a member
// of the wrong type throws nlohmann's type_error, which the transport turns into a failed answer.

#include <nlohmann/json.hpp>

template <class T>
void ReadMember(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (auto found = json.find(name); found != json.end() && !found->is_null()) found->get_to(field);
}
