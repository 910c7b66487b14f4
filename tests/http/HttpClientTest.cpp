/*
 * Drives the shared HTTP client against a local server whose routes answer well, break off, stall
 * or redirect, and checks both what a request reports and what it leaves on disk. The fixture
 * gives each test a new folder and server and registers the routes before the server starts. The
 * client advances only while it is polled, so a test either runs a request to its end through
 * Finished or calls Poll itself to catch it half way. Handlers run on the server's threads; the
 * redirect list and the last Range header that they share with the tests are guarded by mutexes.
 * Downloads are judged by the folder listing, where a name with ".tmp-" is one not yet renamed
 * into place.
 */
#include "engine/assets/Xxh3.h"
#include "engine/http/HttpClient.h"

#include "TestServer.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <fstream>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// The longest wait for one request. It is far above the 1 s stall time the tests set, so reaching
// it means a hang and not a slow transfer.
constexpr auto Limit = 20s;

// The standard fixes the output of mt19937, so a seed gives the same bytes in every run. Bytes
// that must differ from the payload come from another seed.
std::string RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A file that does not exist reads as an empty string, so tests that care about absence check for
// it separately.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line looks at it.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file in a folder, by name.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the client until the request ends and hands the same request back, so a call can be wrapped
// around its creation. A timeout is recorded as a failure without leaving the test, since a fatal
// assertion cannot be used in a function that returns a value.
std::shared_ptr<HttpRequest> Finished(std::shared_ptr<HttpRequest> request) {
    EXPECT_TRUE(HttpClient::Instance().RunUntilDone(request, Limit)) << request->Url() << " did not end in time";
    return request;
}

// Google Test builds a new fixture for each test, so the payload, the folder and the server's
// state never carry over; the client is the one thing all tests share.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps different tests running at the same time out of each
        // other's folders. What a killed run left there is removed before the folder is made.
        folder = fs::temp_directory_path() / ("songs-http-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // 3 MiB, or 3145728 bytes: more than the 1 MiB disk of the disk-full test, less than the 8
        // MiB limits of the cases that must fail for another reason, and divisible by 2 and by 3
        // for the partial transfers.
        payload = RandomBytes(3 << 20);
        auto& http = server.Http();
        http.Get("/file", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(payload, "application/octet-stream");
        });
        // Answers with the content type and the body joined by "|", so one comparison shows that
        // both arrived.
        http.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Content-Type") + "|" + request.body, "text/plain");
        });
        // The payload, answering Range requests with 206 (cpp-httplib applies them); remembers the
        // last Range asked for.
        http.Get("/ranged", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // The lock covers only the header, which the test's thread reads through
                // LastRange; the body is copied after it is released.
                std::lock_guard lock(rangeMutex);
                lastRange = request.get_header_value("Range");
            }
            response.set_content(rangedPayload.empty() ? payload : rangedPayload, "application/octet-stream");
        });
        http.Get("/status/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            // The body matters: a failed download must not leave this text in the target file.
            response.set_content("error page", "text/plain");
        });
        // A redirect with the given status to each address of movedTo, one Location header each.
        http.Get("/moved/(\\d+)", [this](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            std::lock_guard lock(movedMutex);
            // set_header adds a header and does not replace the earlier one, so two addresses give
            // two Location headers and an empty list gives a redirect that names none.
            for (const std::string& location : movedTo) response.set_header("Location", location);
            response.set_content("moved", "text/plain");
        });
        http.Get("/hop", [](const httplib::Request&, httplib::Response& response) {
            response.status = 301;
            // A relative address, and a second step: /moved/308 can lead here and from here to
            // /file, which tests a chain of redirects.
            response.set_header("Location", "/file");
        });
        // Announces the whole payload, sends half, and closes the connection.
        http.Get("/short", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(payload.size(), "application/octet-stream",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // The first call, at offset 0, sends 1572864 of the
                                              // 3145728 bytes announced. The second comes at
                                              // offset 1572864 and returns false, which makes the
                                              // server close the connection.
                                              if (offset >= payload.size() / 2) return false;
                                              return sink.write(payload.data() + offset, payload.size() / 2);
                                          });
        });
        // Chunked (no Content-Length): sends a part, then the server goes away mid-stream.
        http.Get("/gone", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](std::size_t offset, httplib::DataSink& sink) {
                                                      // False without sink.done() leaves out the closing
                                                      // chunk, the only sign by which a client can tell
                                                      // that a chunked body is whole.
                                                      if (offset > 0) return false;
                                                      return sink.write(payload.data(), 64 << 10);
                                                  });
        });
        // Chunked and complete: a body of unknown length.
        http.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](std::size_t offset, httplib::DataSink& sink) {
                                                      if (offset >= payload.size()) {
                                                          // done() sends the closing chunk, so the body counts
                                                          // as complete although no length was announced. The
                                                          // payload goes out in 12 parts of 256 KiB, and the
                                                          // 13th call ends here.
                                                          sink.done();
                                                          return true;
                                                      }
                                                      std::size_t part = std::min<std::size_t>(256 << 10, payload.size() - offset);
                                                      return sink.write(payload.data() + offset, part);
                                                  });
        });
        http.Get("/badlength", [](const httplib::Request&, httplib::Response& response) {
            // The chunked body that follows is complete, so only this header can make the request
            // fail.
            response.set_header("Content-Length", "twelve");
            response.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 0) {
                    sink.done();
                    return true;
                }
                return sink.write("hello", 5);
            });
        });
        // Sends a little, then nothing until the test ends.
        http.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(payload.size(), "application/octet-stream",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // The whole length is announced but 1000 bytes are
                                              // sent, so the client keeps waiting. A request that
                                              // resumes at offset 1000 skips this line and gets no
                                              // data at all.
                                              if (offset == 0) return sink.write(payload.data(), 1000);
                                              while (!stopping) std::this_thread::sleep_for(10ms);
                                              return false;
                                          });
        });
        // Started after the last route: the server's threads look routes up without a lock, so
        // none may be added once it runs.
        server.Start();
    }
    void TearDown() override {
        // Must come before Stop: a /stall handler sleeps until it sees the flag, and a server that
        // waits for its handlers would otherwise never finish stopping.
        stopping = true;
        server.Stop();
        fs::remove_all(folder);
    }

    // Downloads `path` into the folder over an earlier file, and checks the failure left the
    // folder exactly as it was.
    void ExpectFailedDownloadLeavesFolder(const std::string& path, const std::string& errorPart,
                                          HttpOptions options = {}) {
        SCOPED_TRACE(path);
        WriteFile(folder / "bundle", "earlier version");
        // Listed after the earlier file is written, so a leftover temporary file and a lost target
        // both show as a difference.
        auto before = FilesIn(folder);
        auto request = Finished(HttpClient::Instance().Download(server.Url(path), folder / "bundle", options));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error().find(errorPart), std::string::npos) << request->Error();
        EXPECT_EQ(FilesIn(folder), before);
        EXPECT_EQ(ReadFile(folder / "bundle"), "earlier version");
    }

    std::string LastRange() {
        // Returns a copy made under the lock. It is empty when the last request to /ranged carried
        // no Range header.
        std::lock_guard lock(rangeMutex);
        return lastRange;
    }
    // The temporary files in the folder and their contents.
    std::vector<std::string> TemporaryContents() {
        std::vector<std::string> contents;
        for (const auto& name : FilesIn(folder))
            if (name.find(".tmp-") != std::string::npos) contents.push_back(ReadFile(folder / name));
        return contents;
    }

    fs::path folder;
    // Not changed after SetUp, which is why the handlers read it without a lock.
    std::string payload;
    std::string rangedPayload;  // set before the server serves /ranged
    std::mutex rangeMutex;
    std::string lastRange;
    // Atomic because the test's thread sets it while handler threads poll it.
    std::atomic<bool> stopping{false};
    std::mutex movedMutex;
    std::vector<std::string> movedTo;  // the Location headers of /moved
    // Declared last so that it is destroyed first: its handlers use the members above.
    TestServer server;
};
}  // namespace

TEST_F(HttpClientTest, GetPostAndHeadCarryBodiesStatusAndHeaders) {
    // The limit equals the body's size, which pins it as inclusive: 3145728 bytes pass a limit of
    // 3145728.
    auto get = Finished(HttpClient::Instance().Get(server.Url("/file"), {.maxBytes = payload.size()}));
    ASSERT_TRUE(get->Succeeded()) << get->Error();
    EXPECT_EQ(get->StatusCode(), 200);
    EXPECT_EQ(get->Body(), payload);
    EXPECT_EQ(get->ContentLength(), static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(get->Progress(), 1.0f);

    auto post = Finished(HttpClient::Instance().Post(server.Url("/echo"), R"({"msgType":1})", "application/json"));
    ASSERT_TRUE(post->Succeeded()) << post->Error();
    EXPECT_EQ(post->Body(), R"(application/json|{"msgType":1})");

    auto head = Finished(HttpClient::Instance().Head(server.Url("/file")));
    ASSERT_TRUE(head->Succeeded()) << head->Error();
    EXPECT_EQ(head->ContentLength(), static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(head->Header("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(head->Body().empty());
    // An unknown length is an empty optional and not 0, which would mean an empty body.
    auto unknown = Finished(HttpClient::Instance().Head(server.Url("/chunked")));
    ASSERT_TRUE(unknown->Succeeded()) << unknown->Error();
    EXPECT_FALSE(unknown->ContentLength().has_value());
    // The test still holds the requests here, so this shows that the client lets go of a request
    // when it ends and not when its owner drops it.
    EXPECT_EQ(HttpClient::Instance().ActiveCount(), 0u);
}

TEST_F(HttpClientTest, FailuresNameTheirCause) {
    struct Case {
        std::string path;
        std::size_t maxBytes;
        std::string errorPart;
    };
    // The last three causes are libcurl's own wording, so a libcurl that words them differently
    // fails here without any change in the client. Their 8 MiB limit is above the payload, so the
    // size check cannot hide them.
    const Case cases[] = {
        {"/status/404", 1 << 20, "HTTP status 404"},
        {"/status/500", 1 << 20, "HTTP status 500"},
        {"/file", 1000, "larger than the limit of 1000 bytes"},    // announced too large
        {"/chunked", 1000, "larger than the limit of 1000 bytes"},  // found too large while receiving
        {"/short", 8 << 20, "bytes remaining"},
        {"/gone", 8 << 20, "outstanding read data"},
        {"/badlength", 8 << 20, "Invalid Content-Length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Finished(HttpClient::Instance().Get(server.Url(c.path), {.maxBytes = c.maxBytes}));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
    }
    // Nothing is expected to listen on port 1, so no answer arrives and the status stays 0. The
    // error must still name the host.
    auto refused = Finished(HttpClient::Instance().Get("http://127.0.0.1:1/nothing"));
    EXPECT_NE(refused->Error().find("127.0.0.1"), std::string::npos) << refused->Error();
    EXPECT_EQ(refused->StatusCode(), 0);
}

// Every kind of request follows a redirect only where its policy allows, and one it refuses sends
// nothing to the address named: no downloaded file, no body, no request to the other server.
TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhereThePolicyAllows) {
    // Shares the address of the fixture's server and differs only in its port, so following a
    // redirect to it would show in the counter.
    TestServer other;
    std::atomic<int> reached{0};
    other.Http().Get("/file", [&](const httplib::Request&, httplib::Response& response) {
        ++reached;
        response.set_content("from the other server", "text/plain");
    });
    other.Start();
    constexpr auto Safe = HttpRedirects::SecureOrSameOrigin;
    struct Case {
        int status;
        HttpRedirects policy;
        std::vector<std::string> locations;
        const char* errorHas;  // empty: followed to this server's /file
    };
    // The localhost case cuts the scheme and address off the other server's URL, leaving for
    // example ":8080/file", and puts the new host name in front. A case with no locations sends no
    // Location header and must fail even where the policy would follow.
    const Case cases[] = {
        {302, Safe, {"/file"}, ""},
        {307, Safe, {server.Url("/file")}, ""},
        {308, Safe, {"/hop"}, ""},  // and on from there to /file
        {302, HttpRedirects::None, {"/file"}, "redirects to /file, which this request does not follow"},
        {308, Safe, {other.Url("/file")}, "neither https nor"},  // another port is another server
        {302, Safe, {"http://localhost" + other.Url("/file").substr(std::string("http://127.0.0.1").size())},
         "neither https nor"},
        {302, Safe, {other.Url("/file"), "/file"}, "neither https nor"},  // curl would follow the first
        {302, Safe, {}, "HTTP status 302 names no address"},
        {304, Safe, {}, "HTTP status 304 names no address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.locations.empty() ? std::string() : " to " + c.locations[0]));
        {
            // Released before the requests start: the /moved handler takes the same mutex, and
            // holding it while waiting for the answer would block both sides until the time limit.
            std::lock_guard lock(movedMutex);
            movedTo = c.locations;
        }
        const std::string address = server.Url("/moved/" + std::to_string(c.status));
        HttpOptions options;
        options.redirects = c.policy;
        // An empty errorHas has the terminating zero as its first character, so the case is one
        // that is followed.
        const bool follows = !*c.errorHas;
        // A case that was followed leaves the file behind; without this the existence check of the
        // next refused case would fail.
        std::filesystem::remove(folder / "bundle");
        auto get = Finished(HttpClient::Instance().Get(address, options));
        auto download = Finished(HttpClient::Instance().Download(address, folder / "bundle", options));
        auto head = Finished(HttpClient::Instance().Head(address, options));
        for (const auto& request : {get, download, head}) {
            EXPECT_EQ(request->Succeeded(), follows) << request->Error();
            if (!follows) {
                EXPECT_NE(request->Error().find(c.errorHas), std::string::npos) << request->Error();
                // A refusal comes from the policy and the server's answer, so trying again would
                // end the same way.
                EXPECT_FALSE(request->FailedTransiently());
            }
        }
        // On refusal the body is empty, so the redirect's own text "moved" is not passed off as
        // the answer.
        EXPECT_EQ(get->Body(), follows ? payload : "");
        EXPECT_EQ(fs::exists(folder / "bundle"), follows);
        if (follows) {
            EXPECT_EQ(ReadFile(folder / "bundle"), payload);
        }
    }
    EXPECT_EQ(reached.load(), 0);
}

TEST_F(HttpClientTest, StalledTransferIsAborted) {
    HttpOptions options;
    options.stallTime = 1s;
    auto request = Finished(HttpClient::Instance().Get(server.Url("/stall"), options));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("stalled: no data received for 1 s"), std::string::npos) << request->Error();
    // The bytes received before the stall stay counted after the failure.
    EXPECT_EQ(request->DownloadedBytes(), 1000);
}

TEST_F(HttpClientTest, DownloadIsRenamedIntoPlaceOnlyWhenCompleteAndVerified) {
    WriteFile(folder / "bundle", "earlier version");
    auto request = Finished(HttpClient::Instance().Download(server.Url("/file"), folder / "bundle",
                                                            {.expectedXxh3 = Xxh3::Hex(payload)}));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(ReadFile(folder / "bundle"), payload);
    EXPECT_EQ(request->BodyHash(), Xxh3::Hex(payload));
    EXPECT_EQ(request->DownloadedBytes(), static_cast<std::int64_t>(payload.size()));
    // A download's bytes go to the file and are not kept in memory as well.
    EXPECT_TRUE(request->Body().empty());
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"bundle"});

    // A body of unknown length is fine as long as it arrives whole.
    auto chunked = Finished(HttpClient::Instance().Download(server.Url("/chunked"), folder / "chunked"));
    ASSERT_TRUE(chunked->Succeeded()) << chunked->Error();
    // With no length to compare, only the closing chunk shows that the body is whole.
    EXPECT_FALSE(chunked->ContentLength().has_value());
    EXPECT_EQ(ReadFile(folder / "chunked"), payload);
}

TEST_F(HttpClientTest, FailedDownloadsLeaveNoFileAndEarlierFilesUntouched) {
    ExpectFailedDownloadLeavesFolder("/status/404", "HTTP status 404");
    ExpectFailedDownloadLeavesFolder("/status/500", "HTTP status 500");
    ExpectFailedDownloadLeavesFolder("/short", "bytes remaining");
    ExpectFailedDownloadLeavesFolder("/gone", "outstanding read data");
    ExpectFailedDownloadLeavesFolder("/badlength", "Invalid Content-Length");
    // The transfer itself succeeds here, so the failure comes from the hash comparison after the
    // last byte and before the rename.
    ExpectFailedDownloadLeavesFolder("/file", "hash mismatch", {.expectedXxh3 = std::string(32, '0')});
    HttpOptions stall;
    stall.stallTime = 1s;
    ExpectFailedDownloadLeavesFolder("/stall", "stalled", stall);
}

TEST_F(HttpClientTest, AbortedAndDroppedDownloadsLeaveNoFile) {
    auto request = HttpClient::Instance().Download(server.Url("/stall"), folder / "bundle");
    auto until = std::chrono::steady_clock::now() + Limit;
    // Polled by hand because Finished would wait for the end, and this download has to be caught
    // while it is running. The deadline keeps a silent server from blocking the test.
    while (request->DownloadedBytes() == 0 && std::chrono::steady_clock::now() < until) {
        HttpClient::Instance().Poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(request->DownloadedBytes(), 1000);
    EXPECT_FALSE(request->IsDone());
    EXPECT_GT(request->Progress(), 0.0f);
    // Takes effect at once: the request is done and its temporary file gone before the next poll.
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "GET " + server.Url("/stall") + ": aborted");
    EXPECT_TRUE(FilesIn(folder).empty());

    // Nobody holds the second one: the next poll ends it.
    std::weak_ptr<HttpRequest> dropped = HttpClient::Instance().Download(server.Url("/stall"), folder / "other");
    // The weak_ptr owns nothing, so the caller's handle was already gone after the statement
    // above. An expired pointer after this poll shows that the client kept none either.
    HttpClient::Instance().Poll();
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(HttpClient::Instance().ActiveCount(), 0u);
    EXPECT_TRUE(FilesIn(folder).empty());
}

// A small file system that fills up during the write: a 1 MB tmpfs when this process may mount
// one, else a file-size limit on this process.
TEST_F(HttpClientTest, DiskFullDuringTheWriteLeavesNoFile) {
    fs::path small = folder / "small";
    // Declared outside the block because the disk goes away at its end; the results are gathered
    // inside and checked afterwards.
    std::shared_ptr<HttpRequest> request;
    std::vector<std::string> files;
    std::string earlier, full;
    {
        SmallDisk disk(small, 1 << 20);
        if (!disk.Available()) GTEST_SKIP() << "cannot mount a tmpfs nor limit file sizes here";
        // The expected text is asked of the disk, since a full file system and a file-size limit
        // fail with different system errors.
        full = disk.FullError();
        WriteFile(small / "bundle", "earlier version");
        request = Finished(HttpClient::Instance().Download(server.Url("/file"), small / "bundle"));
        // Read while the disk is still there: files on a tmpfs vanish when it is unmounted.
        files = FilesIn(small);
        earlier = ReadFile(small / "bundle");
    }

    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find(full), std::string::npos) << request->Error();
    EXPECT_EQ(files, std::vector<std::string>{"bundle"});
    EXPECT_EQ(earlier, "earlier version");
}

TEST_F(HttpClientTest, FailuresSayWhetherTryingAgainMayHelp) {
    struct Case {
        std::string path;
        bool transient;
    };
    // Timeouts, rate limits, server errors and broken connections may pass. Other 4xx answers and
    // a malformed header would come back the same, so a caller should not retry them.
    const Case cases[] = {
        {"/status/404", false}, {"/status/403", false}, {"/status/408", true}, {"/status/429", true},
        {"/status/500", true},  {"/status/503", true},  {"/short", true},      {"/gone", true},
        {"/badlength", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Finished(HttpClient::Instance().Download(server.Url(c.path), folder / "bundle"));
        ASSERT_FALSE(request->Succeeded());
        EXPECT_EQ(request->FailedTransiently(), c.transient) << request->Error();
    }
    auto wrong = Finished(HttpClient::Instance().Download(server.Url("/file"), folder / "bundle",
                                                          {.expectedXxh3 = std::string(32, '0'), .resume = true}));
    EXPECT_FALSE(wrong->FailedTransiently()) << wrong->Error();
    EXPECT_TRUE(TemporaryContents().empty());  // wrong bytes are never resumed
}

// An interrupted resumable download keeps its bytes; the next one asks for the rest. Whatever the
// server answers, the file ends whole and verified.
TEST_F(HttpClientTest, InterruptedDownloadIsResumedWithARangeRequest) {
    // The short stall time lets the /stall case end by itself; the hash is what lets a file joined
    // from two attempts be verified.
    const HttpOptions resumable{.stallTime = 1s, .expectedXxh3 = Xxh3::Hex(payload), .resume = true};
    struct Case {
        std::string name;
        std::string interruptedAt;  // the route that breaks off; empty: a file kill -9 left
        std::string resumeFrom;     // the route of the second attempt
        std::string served;         // what /ranged serves (empty: the payload)
        std::int64_t resumedBytes;  // as the second attempt reports
        bool tornFile = false;      // the file kill -9 left holds wrong bytes (a power cut)
    };
    // 1000 bytes are fewer than the 1572864 kept from /short, so the range asked for starts beyond
    // the end of this file and the server answers 416.
    const std::string other = RandomBytes(1000, 3);
    const Case cases[] = {
        {"cut connection", "/short", "/ranged", "", static_cast<std::int64_t>(payload.size() / 2)},
        {"stall", "/stall", "/ranged", "", 1000},
        {"killed process", "", "/ranged", "", static_cast<std::int64_t>(payload.size() / 3)},
        {"server ignores the range", "/short", "/chunked", "", 0},
        {"file shorter than the kept bytes (416)", "/short", "/ranged", other, 0},
        {"kept bytes that are wrong", "", "/ranged", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed without a lock, which holds because no request to /ranged is running between
        // cases.
        rangedPayload = c.served;
        if (c.interruptedAt.empty()) {
            const std::size_t length = payload.size() / 3;
            // Imitates a temporary file of the client by name, so the next download has to find it
            // in the folder and not remember it. The torn variant has the right length and the
            // wrong bytes, which only the hash can reveal.
            WriteFile(folder / "bundle.tmp-Kill9x", c.tornFile ? RandomBytes(length, 5) : payload.substr(0, length));
        } else {
            auto broken = Finished(HttpClient::Instance().Download(server.Url(c.interruptedAt), folder / "bundle", resumable));
            ASSERT_FALSE(broken->Succeeded());
            EXPECT_TRUE(broken->FailedTransiently()) << broken->Error();
        }
        auto kept = TemporaryContents();
        // Fatal because the lines below index the first entry.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0] == payload.substr(0, kept[0].size()), !c.tornFile);
        EXPECT_FALSE(fs::exists(folder / "bundle"));

        HttpOptions again = resumable;
        // The expected hash follows what the second attempt is served, as if the file on the
        // server had been replaced by a shorter one since the interruption.
        if (!c.served.empty()) again.expectedXxh3 = Xxh3::Hex(c.served);
        auto resumed = Finished(HttpClient::Instance().Download(server.Url(c.resumeFrom), folder / "bundle", again));
        ASSERT_TRUE(resumed->Succeeded()) << resumed->Error();
        // The header is compared only where the kept bytes are really used: 1000 kept bytes must
        // give "bytes=1000-". In the other cases the file comes from the start or from a route
        // that records no header.
        if (c.resumeFrom == "/ranged" && c.served.empty() && !c.tornFile) {
            EXPECT_EQ(LastRange(), "bytes=" + std::to_string(kept[0].size()) + "-");
        }
        EXPECT_EQ(resumed->ResumedBytes(), c.resumedBytes);
        EXPECT_EQ(ReadFile(folder / "bundle"), c.served.empty() ? payload : c.served);
        EXPECT_EQ(resumed->Progress(), 1.0f);
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"bundle"});
        // The next case expects no finished file and exactly one temporary one, so it must start
        // from an empty folder.
        fs::remove(folder / "bundle");
    }
}

// A resumable download that nobody waits for any more was interrupted: its bytes stay for the next
// attempt. One that is aborted was refused: its bytes go.
TEST_F(HttpClientTest, ADroppedResumableDownloadKeepsItsBytesAndAnAbortedOneDoesNot) {
    // No short stall time here: the download must still be running when it is dropped or aborted.
    const HttpOptions resumable{.expectedXxh3 = Xxh3::Hex(payload), .resume = true};
    auto until = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + Limit;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            HttpClient::Instance().Poll();
            std::this_thread::sleep_for(1ms);
        }
        // Asked once more after the loop, so a condition met by the last poll before the deadline
        // still counts.
        return condition();
    };
    auto dropped = HttpClient::Instance().Download(server.Url("/stall"), folder / "bundle", resumable);
    ASSERT_TRUE(until([&] { return dropped->DownloadedBytes() == 1000; }));
    dropped.reset();
    // Dropping the handle does nothing by itself; this poll notices that no owner is left and ends
    // the transfer.
    HttpClient::Instance().Poll();
    EXPECT_EQ(TemporaryContents(), std::vector<std::string>{payload.substr(0, 1000)});

    auto aborted = HttpClient::Instance().Download(server.Url("/stall"), folder / "bundle", resumable);
    // Waits until the second attempt has taken up the 1000 kept bytes, so the abort has to delete
    // bytes that an earlier attempt wrote.
    ASSERT_TRUE(until([&] { return aborted->ResumedBytes() == 1000; }));
    aborted->Abort();
    EXPECT_TRUE(FilesIn(folder).empty());
}
