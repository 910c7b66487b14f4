/*
 * Judges one redirect hop at a time: Follow turns the Location into an absolute address with
 * Resolve, and Allows compares that address's origin with the one stored at construction.
 * HttpTransfer asks Follow when a 3xx answer's headers are in, and asks Allows again about the
 * address the final answer came from. Parsing is left to libcurl's URL API, and a failed parse
 * leads to refusal.
 */
#include "engine/http/HttpRedirectPolicy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {
// A Location is the server's text: long enough to recognise, short enough for one log line.
constexpr std::size_t shownLocationLength = 200;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Copies the part out before freeing curl's string; a missing part and a curl error both give
// nullopt.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Shown(const std::string& location) {
    if (location.size() <= shownLocationLength) return location;
    return location.substr(0, shownLocationLength) + "...";
}
}  // namespace

HttpRedirectPolicy::HttpRedirectPolicy(HttpRedirects policy, const std::string& requestUrl)
    : kind(policy), own(OriginOf(requestUrl)) {}

std::optional<std::string> HttpRedirectPolicy::Resolve(const std::string& fromUrl, const std::string& location) {
    Url url(curl_url());
    // The handle must hold `fromUrl` first, so that setting a relative `location` resolves against
    // it: from path /a/b, "c" leads to /a/c.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, fromUrl.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // The flags curl follows a redirect with, so this is the address it would go to.
    if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    return Part(url.get(), CURLUPART_URL);
}

std::optional<HttpRedirectPolicy::Origin> HttpRedirectPolicy::OriginOf(const std::string& address) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = Part(url.get(), CURLUPART_SCHEME);
    auto host = Part(url.get(), CURLUPART_HOST);
    // Fills in the scheme's default port, so https without a port equals https with :443.
    auto port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return Origin{Lower(*scheme), Lower(*host), *port};
}

// Under None only the request's own origin passes. If the request's address did not parse, `own`
// is empty and only the https rule can accept.
bool HttpRedirectPolicy::Allows(const std::string& url) const {
    const auto origin = OriginOf(url);
    if (!origin) return false;
    if (own && *origin == *own) return true;
    return kind == HttpRedirects::SecureOrSameOrigin && origin->scheme == "https";
}

Result<std::string> HttpRedirectPolicy::Follow(long status, const std::string& fromUrl,
                                               const std::string& location) const {
    const std::string answer = "HTTP status " + std::to_string(status);
    if (location.empty()) return Fail(answer + " names no address to go on to");
    const std::string shown = answer + " redirects to " + Shown(location);
    if (kind == HttpRedirects::None) return Fail(shown + ", which this request does not follow");
    const auto target = Resolve(fromUrl, location);
    if (!target) return Fail(shown + ", which is not an address");
    if (!Allows(*target)) return Fail(shown + ", which is neither https nor the request's own scheme and host");
    return *target;
}

// Plain http stays possible for an http request because its own origin needs it; Follow still
// judges each such hop.
const char* HttpRedirectPolicy::Protocols() const { return own && own->scheme == "http" ? "http,https" : "https"; }
