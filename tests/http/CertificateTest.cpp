#include "engine/http/HttpClient.h"

#include "TestServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {
// A self-signed certificate for 127.0.0.1 in the folder, as key.pem and cert.pem.
::testing::AssertionResult MakeCertificate(const TempFolder& folder) {
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                             (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) return ::testing::AssertionFailure() << "openssl could not make a test certificate";
    return ::testing::AssertionSuccess();
}

std::unique_ptr<httplib::SSLServer> SecureServer(const TempFolder& folder) {
    return std::make_unique<httplib::SSLServer>((folder / "cert.pem").c_str(), (folder / "key.pem").c_str());
}
}  // namespace

// An HTTPS server whose certificate nobody vouches for must not be talked to: the request fails
// with the transport's certificate error and nothing it sent is kept.
TEST(CertificateTest, SelfSignedServerIsRefused) {
    TempFolder folder;
    ASSERT_TRUE(MakeCertificate(folder));
    TestServer server(SecureServer(folder));
    server.Http().Get("/secret", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("should never arrive", "text/plain");
    });
    server.Start();

    auto get = HttpClient::Instance().Get(server.Url("/secret", "https"));
    const auto target = folder / "downloaded";
    auto download = HttpClient::Instance().Download(server.Url("/secret", "https"), target);
    ASSERT_TRUE(HttpClient::Instance().RunUntilDone(get, 20s));
    ASSERT_TRUE(HttpClient::Instance().RunUntilDone(download, 20s));

    for (const auto& request : {get, download}) {
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    }
    EXPECT_TRUE(get->Body().empty());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cert.pem", "key.pem"})) << "no temporary file is left";
}

// A redirect from http to https is followed where downloads may follow one, and the https server's
// certificate is still checked (this one is refused for it, not for the redirect).
TEST(CertificateTest, RedirectToHttpsIsFollowedAndStillVerified) {
    TempFolder folder;
    ASSERT_TRUE(MakeCertificate(folder));
    TestServer secure(SecureServer(folder));
    secure.Http().Get("/file", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("should never arrive", "text/plain");
    });
    secure.Start();
    TestServer plain;
    plain.Http().Get("/file", [&secure](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", secure.Url("/file", "https"));
    });
    plain.Start();

    for (const HttpRedirects policy : {HttpRedirects::SecureOrSameOrigin, HttpRedirects::None}) {
        HttpOptions options;
        options.redirects = policy;
        auto get = HttpClient::Instance().Get(plain.Url("/file"), options);
        ASSERT_TRUE(HttpClient::Instance().RunUntilDone(get, 20s));
        EXPECT_FALSE(get->Succeeded());
        const char* cause = policy == HttpRedirects::None ? "does not follow" : "certificate";
        EXPECT_NE(get->Error().find(cause), std::string::npos) << get->Error();
    }
}
