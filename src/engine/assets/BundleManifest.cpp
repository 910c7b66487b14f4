/*
 * Turns the JSON text of a manifest into a lookup table of bundles and back. Parse checks the
 * whole text and passes the entries through Add, the same method the publishing side uses before
 * ToJson. Two members stay in step: `records` keeps the order of the list, and `byName` maps a
 * lower-case name to an index in it. The queries go through Find, so a name is lowered in one
 * place before it is compared.
 */
#include "engine/assets/BundleManifest.h"

#include "engine/assets/Bundle.h"
#include "engine/assets/Xxh3.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {
// The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
// UTF-8 byte can be.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The only format is 1. The number is compared whole: narrowed first, 4294967297 would read as 1.
Status CheckFormat(const nlohmann::ordered_json& document) {
    auto format = document.find("format");
    if (format == document.end() || !format->is_number_integer())
        return Fail("bundle manifest: \"format\" must be a whole number (1)");
    // The parser stores a non-negative number as unsigned and a negative one as signed, so the
    // value is read in the type it was stored in and -1 cannot wrap into a large number.
    if (format->is_number_unsigned() ? format->get<std::uint64_t>() != 1 : format->get<std::int64_t>() != 1)
        return Fail("bundle manifest: \"format\" is " + format->dump() + "; only 1 is known");
    return {};
}
}  // namespace

Result<BundleManifest> BundleManifest::Parse(std::string_view json) {
    // With the last argument false a syntax error gives a discarded value instead of an exception.
    auto document = nlohmann::ordered_json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Fail("bundle manifest: not a JSON object");
    if (Status known = CheckFormat(document); !known) return known.TakeFailure();
    auto list = document.find("bundles");
    if (list == document.end() || !list->is_array()) return Fail("bundle manifest: \"bundles\" must be an array");
    BundleManifest manifest;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& entry = (*list)[i];
        std::string where = "bundle manifest, entry " + std::to_string(i);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("hash") ||
            !entry["hash"].is_string())
            return Fail(where + ": needs a \"name\" and a \"hash\" text");
        // Lowered before the checks below, so "Twinkle" and "twinkle" in one list count as a
        // repeated name.
        std::string name = Lower(entry["name"].get<std::string>());
        std::string hash = Lower(entry["hash"].get<std::string>());
        if (name.empty()) return Fail(where + ": empty name");
        if (!Xxh3::IsHashText(hash)) return Fail(where + " (" + name + "): the hash must be 32 hex digits");
        if (manifest.Contains(name)) return Fail(where + ": \"" + name + "\" is listed twice");
        std::vector<std::string> dependencies;
        if (auto found = entry.find("dependencies"); found != entry.end()) {
            if (!found->is_array()) return Fail(where + " (" + name + "): \"dependencies\" must be an array");
            for (const auto& dependency : *found) {
                if (!dependency.is_string()) return Fail(where + " (" + name + "): a dependency must be a text");
                dependencies.push_back(Lower(dependency.get<std::string>()));
            }
        }
        manifest.Add(name, hash, std::move(dependencies));
    }
    // A second pass, since an entry may depend on a bundle listed after it; checked inside the
    // first loop, that would be refused.
    for (const Record& record : manifest.records)
        for (const std::string& dependency : record.dependencies)
            if (!manifest.Contains(dependency))
                return Fail("bundle manifest: \"" + record.name + "\" depends on \"" + dependency +
                            "\", which is not listed");
    return manifest;
}

Result<BundleManifest> BundleManifest::FromBundle(const Bundle& bundle) {
    auto text = bundle.LoadTextAsset(AssetName);
    if (!text) return text.TakeFailure();
    return Parse(text->Text());
}

// The name must not be in the manifest yet; Parse and PublishBundles check that before calling.
// Dependencies are kept as given, so callers lower them first. The index is taken before
// push_back, while records.size() is still the new record's position.
void BundleManifest::Add(std::string name, std::string hash, std::vector<std::string> dependencies) {
    name = Lower(name);
    byName[name] = records.size();
    records.push_back(Record{std::move(name), Lower(hash), std::move(dependencies)});
}

// An ordered_json keeps members in the order written here, so equal records give equal text.
std::string BundleManifest::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Record& record : records)
        list.push_back({{"name", record.name}, {"hash", record.hash}, {"dependencies", record.dependencies}});
    nlohmann::ordered_json document = {{"format", 1}, {"bundles", list}};
    return document.dump(2) + "\n";
}

// The pointer leads into `records`, so a later Add may invalidate it.
const BundleManifest::Record* BundleManifest::Find(std::string_view name) const {
    auto found = byName.find(Lower(name));
    return found == byName.end() ? nullptr : &records[found->second];
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const Record& record : records) names.push_back(record.name);
    return names;
}

std::string BundleManifest::GetAssetBundleHash(std::string_view name) const {
    const Record* record = Find(name);
    return record ? record->hash : std::string();
}

// An unlisted name and a bundle without dependencies both give an empty list; Contains tells them
// apart.
std::vector<std::string> BundleManifest::GetAllDependencies(std::string_view name) const {
    const Record* record = Find(name);
    return record ? record->dependencies : std::vector<std::string>();
}

bool BundleManifest::Contains(std::string_view name) const { return Find(name) != nullptr; }
