#pragma once
// The list of master database digests the server publishes beside the database files
// ("master_data_hash.txt"): one entry per line, "<file name> TAB <MD5 text>", lines ending in LF or
// CR LF. Further fields are ignored and a line with fewer than two fields is skipped. A name given
// twice keeps its first entry, like the shipped text table.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MasterDataHashList {
public:
    // Never fails: what cannot be read is skipped, and each skip is described in Warnings().
    static MasterDataHashList Parse(std::string_view body);

    // The digest listed for the file, exactly as written; none when the file is not listed.
    std::optional<std::string> Find(const std::string& fileName) const;
    bool Empty() const { return digests.empty(); }
    const std::vector<std::string>& Warnings() const { return warnings; }

private:
    std::map<std::string, std::string, std::less<>> digests;  // file name -> MD5 text
    std::vector<std::string> warnings;
};
