/*
 * Sets the application's name, fetches a route that answers with the User-Agent it received, and
 * compares: the name itself when one is set, no such header when it is empty.
 */
#include "engine/core/AppIdentity.h"
#include "engine/http/HttpClient.h"

#include "TestServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(UserAgentTest, RequestsCarryTheApplicationsNameOrNone) {
    TestServer server;
    server.Http().Get("/agent", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.has_header("User-Agent") ? request.get_header_value("User-Agent") : "(none)",
                             "text/plain");
    });
    server.Start();
    for (const auto& [name, expected] : {std::pair{"Rhymes", "Rhymes"}, std::pair{"", "(none)"}}) {
        AppIdentity::Set({name, "rhymes"});
        auto request = HttpClient::Instance().Get(server.Url("/agent"));
        ASSERT_TRUE(HttpClient::Instance().RunUntilDone(request, 20s));
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        EXPECT_EQ(request->Body(), expected);
    }
    // The identity is shared by the whole process, so it is emptied again for the tests that
    // follow.
    AppIdentity::Set({});
}
