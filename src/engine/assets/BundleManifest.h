#pragma once
// The list of published bundles: the asset "AssetBundleManifest" of the manifest bundle, a JSON
// document (see docs/formats.md):
//   {"format": 1, "bundles": [{"name": "twinkle", "hash": "<32 hex>", "dependencies": ["shared"]}, ...]}
// Every bundle's hash is XXH3-128 of its file; "dependencies" is the full list (direct and
// indirect), in loading order. Names are kept and compared in lower case, as bundles are published
// under lower-case names; a query in another case finds the same bundle. Names are not checked
// here: whoever turns one into a file name refuses an unsafe one (IsSafeFileName).

#include "engine/core/Result.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class Bundle;

class BundleManifest {
public:
    static constexpr const char* AssetName = "AssetBundleManifest";

    // Refuses a document that is not of this form, a hash that is not 32 hex digits, a repeated
    // name, and a dependency that names no listed bundle.
    static Result<BundleManifest> Parse(std::string_view json);
    // Reads the asset "AssetBundleManifest" of an opened manifest bundle.
    static Result<BundleManifest> FromBundle(const Bundle& bundle);

    // For the publishing side; `dependencies` must already be the full list.
    void Add(std::string name, std::string hash, std::vector<std::string> dependencies);
    std::string ToJson() const;

    // Every bundle's name, in the manifest's order.
    std::vector<std::string> GetAllAssetBundles() const;
    // The hash text, or empty for a name the manifest does not list.
    std::string GetAssetBundleHash(std::string_view name) const;
    // The full dependency list, or empty.
    std::vector<std::string> GetAllDependencies(std::string_view name) const;
    bool Contains(std::string_view name) const;

private:
    struct Record {
        std::string name;
        std::string hash;
        std::vector<std::string> dependencies;
    };
    const Record* Find(std::string_view name) const;
    std::vector<Record> records;
    std::map<std::string, std::size_t, std::less<>> byName;
};
