/*
 * Reads typed members from a JSON object through chained calls that share one failure. Once a
 * failure is set, Member finds nothing, so the remaining reads do nothing and Finish reports the
 * first problem. Absent and null members leave their field as it was, which lets callers preset
 * defaults.
 */
#include "engine/core/JsonReader.h"

JsonReader::JsonReader(const Json& json, std::string name) : object(json), what(std::move(name)) {
    // A non-object fails at once, which also keeps Member from searching it.
    if (!object.is_object()) failure = Failure{(what.empty() ? std::string() : what + ": ") + "not a JSON object"};
}

const JsonReader::Json* JsonReader::Member(const char* name) const {
    if (failure) return nullptr;
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

JsonReader& JsonReader::Refuse(const char* name, const std::string& reason, Separator separator) {
    const char* between = separator == Separator::Space ? " " : separator == Separator::Colon ? ": " : "";
    // With the name "config", a wrongly typed "title" gives: config: member "title" must be a
    // string.
    failure = Failure{(what.empty() ? std::string() : what + ": ") + "member \"" + name + "\"" + between + reason};
    return *this;
}

JsonReader& JsonReader::Read(const char* name, std::string& field) {
    if (const Json* value = Member(name)) {
        if (value->is_string())
            field = value->get<std::string>();
        else
            Refuse(name, "must be a string");
    }
    return *this;
}

JsonReader& JsonReader::Read(const char* name, bool& field) {
    if (const Json* value = Member(name)) {
        if (value->is_boolean())
            field = value->get<bool>();
        else
            Refuse(name, "must be true or false");
    }
    return *this;
}

JsonReader& JsonReader::Read(const char* name, std::vector<std::string>& field) {
    const Json* value = Member(name);
    if (!value) return *this;
    if (!value->is_array()) return Refuse(name, "must be a list of strings");
    // Gathered aside first, so a list with one wrong element leaves the field untouched instead of
    // half filled.
    std::vector<std::string> texts;
    for (const auto& element : *value) {
        if (!element.is_string()) return Refuse(name, "must be a list of strings");
        texts.push_back(element.get<std::string>());
    }
    field = std::move(texts);
    return *this;
}

// On failure, fields read before the faulty member keep their new values.
Status JsonReader::Finish() const {
    if (failure) return *failure;
    return {};
}
