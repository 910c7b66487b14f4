#pragma once
// Names that arrive from the network, a manifest or the database (bundle names, file names,
// hashes) become file names inside one folder. A name that could reach outside it is refused.

#include "engine/core/Result.h"

#include <string>
#include <string_view>

// Null when `name` is a plain file name, else why it is not.
inline const char* UnsafeFileNameReason(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.find('\0') != std::string_view::npos) return "the name holds a NUL byte";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "the name holds a path separator";
    if (name.find("..") != std::string_view::npos) return "the name holds \"..\"";
    if (name == ".") return "the name is \".\"";
    return nullptr;
}

inline bool IsSafeFileName(std::string_view name) { return UnsafeFileNameReason(name) == nullptr; }

// A failure naming `what` ("bundle name") and the reason; success for a plain file name.
inline Status CheckSafeFileName(std::string_view name, std::string_view what) {
    const char* reason = UnsafeFileNameReason(name);
    if (!reason) return {};
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return Fail(std::string(what) + " \"" + shown + "\" refused: " + reason);
}
