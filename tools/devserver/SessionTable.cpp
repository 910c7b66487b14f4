/*
 * Makes login tokens and looks up the account behind each. Issue draws random bytes, spells them
 * as hex and records the token in both accountOf and issueOrder; the two hold the same tokens, so
 * the front of the queue names the entry to erase.
 */
#include "devserver/SessionTable.h"

#include <openssl/rand.h>

#include <array>

namespace {
constexpr std::size_t TokenBytes = 32;

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}
}  // namespace

// With a capacity of 0 the loop in Issue would go on to read the front of an empty queue, so the
// least is 1.
SessionTable::SessionTable(std::size_t capacity_) : capacity(capacity_ == 0 ? 1 : capacity_) {}

Result<std::string> SessionTable::Issue(const std::string& accId) {
    std::array<unsigned char, TokenBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return Fail("the system's random generator gave no bytes");
    std::string token = Hex(bytes.data(), bytes.size());
    while (issueOrder.size() >= capacity) {
        accountOf.erase(issueOrder.front());
        issueOrder.pop_front();
    }
    accountOf.emplace(token, accId);
    issueOrder.push_back(token);
    return token;
}

std::optional<std::string> SessionTable::Find(std::string_view token) const {
    if (token.empty()) return std::nullopt;
    auto found = accountOf.find(std::string(token));
    if (found == accountOf.end()) return std::nullopt;
    return found->second;
}
