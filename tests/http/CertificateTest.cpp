/*
 * Runs a local HTTPS server with a certificate made on the spot by the openssl command, then sends
 * it a plain GET and a download to a file. Both must end with an error that mentions the
 * certificate, the GET with an empty body and the download with neither a target nor a temporary
 * file.
 */
#include "engine/http/HttpClient.h"

#include "TestServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

// An HTTPS server whose certificate nobody vouches for must not be talked to: the request fails
// with the transport's certificate error and nothing it sent is kept.
TEST(CertificateTest, SelfSignedServerIsRefused) {
    TempFolder folder;
    const auto key = folder / "key.pem";
    const auto cert = folder / "cert.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                             key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a test certificate";

    TestServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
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
