/*
 * Turns the text of a digest list into a map from file name to digest, and answers look-ups from
 * it. Parse cuts one line at a time off the front of its view and copies only stored fields, so
 * the body need not outlive the call.
 */
#include "masterdata/MasterDataHashList.h"

#include <fmt/format.h>

namespace {
// The line's fields split at every TAB, at most the first two (the rest are ignored).
std::vector<std::string_view> FirstTwoFields(std::string_view line) {
    // The fields view the caller's line: "a TAB b TAB c" gives "a" and "b", "a" gives one field,
    // and "a TAB" gives two, the second empty.
    std::vector<std::string_view> fields;
    while (fields.size() < 2) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}
}  // namespace

MasterDataHashList MasterDataHashList::Parse(std::string_view body) {
    MasterDataHashList list;
    int lineNumber = 0;
    while (!body.empty()) {
        ++lineNumber;
        const std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        // A last line without LF needs its own case: npos + 1 wraps to 0, which would remove
        // nothing and loop forever.
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are passed over without a warning but still counted.
        if (line.empty()) continue;

        const auto fields = FirstTwoFields(line);
        if (fields.size() < 2) {
            list.warnings.push_back(fmt::format("line {}: no TAB between a file name and its digest, skipped", lineNumber));
            continue;
        }
        // emplace leaves an existing entry alone, so the first digest stays.
        if (!list.digests.emplace(std::string(fields[0]), std::string(fields[1])).second)
            list.warnings.push_back(fmt::format("line {}: {} was listed before, line skipped", lineNumber, fields[0]));
    }
    return list;
}

std::optional<std::string> MasterDataHashList::Find(const std::string& fileName) const {
    const auto found = digests.find(fileName);
    if (found == digests.end()) return std::nullopt;
    return found->second;
}
