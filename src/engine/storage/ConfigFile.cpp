/*
 * Finds and reads a hand-written settings file. DefaultPath passes two environment variables to
 * Resolve, which picks the path from its arguments and the application's short name. Load reads
 * the whole file and hands it to Parse, which collects pairs and complaints in the object it
 * returns, so a malformed line does not make Load fail.
 */
#include "engine/storage/ConfigFile.h"

#include "engine/core/AppIdentity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// The result points into `text` and must not outlive it. Dropping '\r' lets CRLF files parse.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}
}  // namespace

Result<std::filesystem::path> ConfigFile::Resolve(std::string_view xdgConfigHome, std::string_view home) {
    const std::string& name = AppIdentity::Current().shortName;
    if (name.empty()) return Fail("no settings file: the application has no short name");
    const std::filesystem::path xdg(xdgConfigHome);
    // An empty value is not absolute either, so it also falls through to `home`.
    if (xdg.is_absolute()) return xdg / name / (name + ".conf");
    if (!home.empty()) return std::filesystem::path(home) / ".config" / name / (name + ".conf");
    return Fail("no settings file: neither XDG_CONFIG_HOME nor HOME is set");
}

Result<std::filesystem::path> ConfigFile::DefaultPath() {
    return Resolve(Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

ConfigFile ConfigFile::Parse(std::string_view text) {
    ConfigFile file;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // Without the npos case, end + 1 would wrap to 0 and an unterminated last line would
        // repeat for ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        // The first '=' splits, so "a = b=c" gives key "a" and value "b=c"; "= 5" has an empty key
        // and is reported.
        const std::string_view key = equals == std::string_view::npos ? std::string_view() : Trimmed(line.substr(0, equals));
        if (key.empty()) {
            file.problems.push_back("line " + std::to_string(number) + ": not \"key = value\"");
            continue;
        }
        file.values[std::string(key)] = std::string(Trimmed(line.substr(equals + 1)));
    }
    return file;
}

Result<ConfigFile> ConfigFile::Load(const std::filesystem::path& path) {
    std::error_code error;
    // Only a definite absence counts as missing; a failed lookup sets `error` and goes on to the
    // next check.
    if (!std::filesystem::exists(path, error) && !error) return ConfigFile();
    if (!std::filesystem::is_regular_file(path, error)) return Fail(path.string() + " is not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail("cannot read " + path.string());
    return Parse(text.str());
}

std::optional<std::string> ConfigFile::Value(const std::string& key) const {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}
