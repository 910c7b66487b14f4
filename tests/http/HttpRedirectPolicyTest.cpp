#include "engine/http/HttpRedirectPolicy.h"

#include <gtest/gtest.h>

// Where a redirect may lead: to https, or back to the request's own scheme, host and port, judged
// on the address as curl resolves it (relative forms, letter case, default ports, user names).
TEST(HttpRedirectPolicyTest, FollowsOnlyToHttpsOrTheRequestsOwnOrigin) {
    constexpr auto Safe = HttpRedirects::SecureOrSameOrigin;
    struct Case {
        HttpRedirects policy;
        const char* request;
        const char* from;  // the hop that answered; empty: the request itself
        const char* location;
        const char* target;    // followed to this address
        const char* errorHas;  // or refused with this
    };
    const Case cases[] = {
        {Safe, "http://127.0.0.1:8000/a/b", "", "/c", "http://127.0.0.1:8000/c", ""},
        {Safe, "http://127.0.0.1:8000/a/b", "", "c?x=1", "http://127.0.0.1:8000/a/c?x=1", ""},
        {Safe, "http://Files.Example/a", "", "HTTP://files.example:80/b", "http://files.example:80/b", ""},
        {Safe, "http://files.example/a", "", "https://cdn.example/b", "https://cdn.example/b", ""},
        {Safe, "https://files.example/a", "", "/b", "https://files.example/b", ""},
        {Safe, "https://files.example/a", "", "https://files.example:443/b", "https://files.example:443/b", ""},
        {Safe, "http://files.example/a", "https://cdn.example/x", "http://files.example/b", "http://files.example/b", ""},
        {Safe, "http://127.0.0.1:8000/a", "", "http://127.0.0.1:8001/a", "", "neither https nor"},
        {Safe, "http://127.0.0.1:8000/a", "", "http://localhost:8000/a", "", "neither https nor"},
        {Safe, "http://127.0.0.1:8000/a", "", "http://127.0.0.1:8000@evil.example/a", "", "neither https nor"},
        {Safe, "http://127.0.0.1:8000/a", "", "//evil.example/a", "", "neither https nor"},
        {Safe, "https://files.example/a", "", "http://files.example/a", "", "neither https nor"},
        {Safe, "https://files.example/a", "", "http://files.example:443/a", "", "neither https nor"},
        {Safe, "http://files.example/a", "https://cdn.example/x", "http://cdn.example/b", "", "neither https nor"},
        {Safe, "http://files.example/a", "", "file:///etc/passwd", "", "redirects to file:///etc/passwd"},
        {Safe, "http://files.example/a", "", "ftp://files.example/a", "", "redirects to ftp://"},
        {Safe, "http://files.example/a", "", "http://[::1/a", "", "which is not an address"},
        {Safe, "http://files.example/a", "", "", "", "names no address"},
        {HttpRedirects::None, "http://files.example/a", "", "/b", "", "redirects to /b, which this request does not follow"},
        {HttpRedirects::None, "https://files.example/a", "", "https://files.example/b", "", "does not follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " -> " + c.location);
        const HttpRedirectPolicy policy(c.policy, c.request);
        const auto followed = policy.Follow(307, *c.from ? c.from : c.request, c.location);
        if (*c.target) {
            ASSERT_TRUE(followed) << followed.Error();
            EXPECT_EQ(followed.Value(), c.target);
            EXPECT_TRUE(policy.Allows(followed.Value()));
        } else {
            ASSERT_FALSE(followed);
            EXPECT_NE(followed.Error().find("HTTP status 307"), std::string::npos) << followed.Error();
            EXPECT_NE(followed.Error().find(c.errorHas), std::string::npos) << followed.Error();
        }
    }
    // curl itself never takes an https request back to http.
    EXPECT_STREQ(HttpRedirectPolicy(Safe, "https://files.example/a").Protocols(), "https");
    EXPECT_STREQ(HttpRedirectPolicy(Safe, "http://files.example/a").Protocols(), "http,https");
}
