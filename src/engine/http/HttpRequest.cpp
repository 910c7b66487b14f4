/*
 * Answers questions about a request from the fields the client has filled in, and passes an abort
 * on to the client.
 */
#include "engine/http/HttpRequest.h"

#include "engine/http/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <charconv>

std::optional<std::string> HttpRequest::Header(const std::string& name) const {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = headers.find(key);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int64_t> HttpRequest::ParseLength(const HttpHeaders& headers) {
    auto found = headers.find("content-length");
    if (found == headers.end() || found->second.empty()) return std::nullopt;
    const std::string* text = &found->second;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    auto [next, code] = std::from_chars(text->data(), end, value);
    // The whole text must be a number: "12abc" stops early at 'a', and a value beyond 64 bits sets
    // an error code.
    if (code != std::errc() || next != end || value < 0) return std::nullopt;
    return value;
}

float HttpRequest::Progress() const {
    if (Succeeded()) return 1.0f;
    auto length = ContentLength();
    if (!length || *length <= 0 || method == HttpMethod::Head) return 0.0f;
    // Content-Length of a resumed answer covers only the rest: with 600 bytes kept, 400 announced
    // and 100 received, progress is 700 / 1000 = 0.7.
    const double whole = static_cast<double>(resumedBytes + *length);
    return std::min(1.0f, static_cast<float>(static_cast<double>(resumedBytes + downloadedBytes) / whole));
}

void HttpRequest::Abort() {
    if (!done && transferId != 0) HttpClient::Instance().Abort(*this, "aborted");
}

HttpRequest::~HttpRequest() = default;
