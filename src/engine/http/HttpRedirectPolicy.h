#pragma once
// Which redirects a request follows, judged at every hop before curl follows it. A redirect is a
// request the server chooses: a 307 or 308 posts the same body again, whatever it carries, to the
// address the answer names, and any redirect may turn https into http. So a request follows either
// none, or only those that keep it safe: to https, or back to its own scheme, host and port.

#include "engine/core/Result.h"

#include <optional>
#include <string>

enum class HttpRedirects {
    // A 3xx answer fails the request; the error names its Location.
    None,
    // Redirects (at most five) to an https address, or to the scheme, host and port of the
    // request's own address; a redirect elsewhere (plain http to another host, https to http)
    // fails the request before anything is sent there.
    SecureOrSameOrigin,
};

class HttpRedirectPolicy {
public:
    HttpRedirectPolicy(HttpRedirects kind, const std::string& requestUrl);

    HttpRedirects Kind() const { return kind; }
    // The address that a `status` answer from `fromUrl` with this Location header leads to, when
    // it may be followed; otherwise why not. `location` empty: the answer names no address.
    Result<std::string> Follow(long status, const std::string& fromUrl, const std::string& location) const;
    // Whether an answer that came from `url` (where the redirects led) may be taken.
    bool Allows(const std::string& url) const;
    // The protocols curl may follow a redirect to (a request to https never goes back to http).
    const char* Protocols() const;

    // `location` resolved against `fromUrl` the way curl resolves it; none when it is no address.
    static std::optional<std::string> Resolve(const std::string& fromUrl, const std::string& location);

private:
    struct Origin {
        std::string scheme;
        std::string host;
        std::string port;
        bool operator==(const Origin&) const = default;
    };
    static std::optional<Origin> OriginOf(const std::string& url);

    HttpRedirects kind;
    std::optional<Origin> own;
};
