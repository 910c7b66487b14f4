/*
 * Turns an application identification into a started program. Launch asks Find for the entry,
 * which walks the folders and parses the first match with Read, then has Arguments build the
 * argument vector for DetachedProcess. The Exec text is decoded in a fixed order: Read undoes the
 * general string escapes, ExecWords then resolves quotes, and field codes are replaced last.
 * Because replacement follows the split, blanks in a name, path or argument cannot create extra
 * words.
 */
#include "engine/platform/DesktopEntries.h"

#include "engine/platform/DetachedProcess.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {
std::filesystem::path Environment(const char* name) {
    // An unset variable and an empty one both give an empty path, so callers test only for that.
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

// A name from elsewhere never leaves the applications folders.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string Trimmed(std::string_view text) {
    // Stripping \r lets files with CRLF line ends parse like others. Text made only of blanks
    // gives an empty string.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The general escapes of a string value: \s \n \t \r \\.
std::string Unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 's': text.push_back(' '); break;
            case 'n': text.push_back('\n'); break;
            case 't': text.push_back('\t'); break;
            case 'r': text.push_back('\r'); break;
            // Also covers the escaped backslash: the first one is dropped and the second is kept.
            default: text.push_back(value[i]);
        }
    }
    return text;
}

// Splits an Exec value into words: blanks separate, double quotes group, and inside quotes a
// backslash keeps the next of " ` $ \ literally.
Result<std::vector<std::string>> ExecWords(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: a "" b gives three words, the middle one
    // empty, while extra blanks add none.
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // The moved-from string has an unspecified value; clearing makes it usable for the
            // next word.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            inWord = true;
            // Starts behind the opening quote and stops on the closing one, which the outer loop
            // then steps over. The word stays open, so a"b c"d becomes the single word ab cd.
            for (++i;; ++i) {
                if (i == exec.size()) return Fail("Exec has an unterminated quote");
                if (exec[i] == '"') break;
                // Skipping the backslash takes the next character as it is, so an escaped quote
                // does not end the group.
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                word.push_back(exec[i]);
            }
        } else {
            inWord = true;
            word.push_back(c);
        }
    }
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) return Fail("Exec names no program");
    return words;
}
}  // namespace

std::vector<std::filesystem::path> DesktopEntries::ApplicationFolders() {
    std::vector<std::filesystem::path> folders;
    std::filesystem::path home = Environment("XDG_DATA_HOME");
    // With neither variable set there is no user folder, and only the system folders are searched.
    if (home.empty() && !Environment("HOME").empty()) home = Environment("HOME") / ".local" / "share";
    if (!home.empty()) folders.push_back(home / "applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    // Empty items are skipped: /a::/b gives two folders. The list order is kept, since Find lets
    // the earliest folder win.
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) folders.push_back(std::filesystem::path(dir) / "applications");
    return folders;
}

std::optional<DesktopEntry> DesktopEntries::Find(std::string_view identification) {
    if (!IsPlainName(identification)) return std::nullopt;
    const std::string fileName = std::string(identification) + ".desktop";
    for (const auto& folder : ApplicationFolders()) {
        std::error_code error;
        const auto file = folder / fileName;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // The first folder that has the entry decides, also when it hides the entry.
        auto entry = Read(file);
        // An entry that cannot be read ends the search too, instead of falling through to a later
        // folder.
        if (!entry || entry->hidden) return std::nullopt;
        return std::move(entry.Value());
    }
    return std::nullopt;
}

Result<DesktopEntry> DesktopEntries::Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return Fail("cannot read " + file.string());
    DesktopEntry entry;
    entry.file = file;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = Trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Other groups, such as those for additional actions, can have their own Name and
            // Exec; leaving them out keeps them from overwriting the main ones.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        // Only the first equals sign separates, so Exec=env A=1 app keeps the value env A=1 app.
        const auto equals = text.find('=');
        if (!inMainGroup || equals == std::string::npos) continue;
        const std::string key = Trimmed(std::string_view(text).substr(0, equals));
        const std::string value = Trimmed(std::string_view(text).substr(equals + 1));
        // Keys must match exactly, so a translated Name[de] is ignored. If a key is repeated in
        // the main group, the last one counts.
        if (key == "Name") entry.name = Unescaped(value);
        if (key == "Exec") entry.exec = Unescaped(value);
        if (key == "Hidden") entry.hidden = value == "true";
    }
    return entry;
}

Result<std::vector<std::string>> DesktopEntries::Arguments(const DesktopEntry& entry, std::string_view argument) {
    auto words = ExecWords(entry.exec);
    if (!words) return words.TakeFailure();
    std::vector<std::string> arguments;
    // Records whether a field code has taken the argument. With the argument x, app %u --new gives
    // app, x, --new, while app --new gives app, --new, x through the fallback after the loop.
    bool placed = false;
    for (const std::string& word : words.Value()) {
        if (word == "%u" || word == "%U" || word == "%f" || word == "%F") {
            // One argument, once: a second field code for it stays empty.
            if (!placed) arguments.emplace_back(argument);
            placed = true;
            continue;
        }
        if (word == "%i") continue;
        std::string expanded;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // A percent sign at the end of a word has no code after it and is kept.
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded.push_back(word[i]);
                continue;
            }
            switch (word[++i]) {
                case '%': expanded.push_back('%'); break;
                // The name goes in whole, so one with blanks still stays inside a single argument.
                case 'c': expanded += entry.name; break;
                case 'k': expanded += entry.file.string(); break;
                default: break;  // deprecated or misplaced codes are removed
            }
        }
        // A word made only of removed codes is no argument at all.
        if (!expanded.empty()) arguments.push_back(std::move(expanded));
    }
    if (!placed) arguments.emplace_back(argument);
    return arguments;
}

Status DesktopEntries::Launch(std::string_view identification, std::string_view argument) {
    // Nothing is started until the entry has been found and its whole Exec text has parsed; a
    // failure in either step is returned with the identification or the entry's file in its text.
    auto entry = Find(identification);
    if (!entry) return Fail("no desktop entry for " + std::string(identification));
    auto arguments = Arguments(*entry, argument);
    if (!arguments) return Fail(entry->file.string() + ": " + arguments.Error());
    return DetachedProcess::Start(arguments.Value());
}
