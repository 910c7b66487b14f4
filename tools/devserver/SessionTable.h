#pragma once
// Login tokens the development server hands out and accepts. A token is 32 bytes from the system's
// cryptographic generator, written as 64 lower-case hex digits; tokens live in memory only, so a
// restarted server asks every client to log in again. The table keeps the newest `capacity`
// tokens; the oldest one goes when a new one would pass it. Not thread-safe: the protocol
// serializes its calls. Tokens are secrets: nothing here logs them.

#include "engine/core/Result.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class SessionTable {
public:
    static constexpr std::size_t DefaultCapacity = 4096;

    explicit SessionTable(std::size_t capacity = DefaultCapacity);

    // A new token for the account; a failure when the generator has nothing to give.
    Result<std::string> Issue(const std::string& accId);
    // The account a token was issued for; none for an unknown, dropped or empty token.
    std::optional<std::string> Find(std::string_view token) const;

private:
    std::size_t capacity;
    std::unordered_map<std::string, std::string> accountOf;
    std::deque<std::string> issueOrder;  // oldest first
};
