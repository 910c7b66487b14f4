#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <fstream>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // request can ask for them.
    std::ofstream(path, std::ios::binary) << bytes;
}

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart when they run in parallel;
        // leftovers of an aborted run are removed next.
        base = fs::temp_directory_path() /
               ("songs-devserver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(base);
        root = base / "publish";
        WriteFile(root / "Desktop" / "twinkle", "bundle bytes");
        WriteFile(base / "outside" / "secret.txt", "secret");
        // A relative target counts from the folder of the link, so this one leads to
        // base/outside/secret.txt. The next link leads out through a folder, and "alias" stays
        // inside the root.
        fs::create_symlink("../outside/secret.txt", root / "escape");
        fs::create_symlink(base / "outside", root / "escapedir");
        fs::create_symlink("Desktop/twinkle", root / "alias");
        WriteFile(root / "large", "");
        fs::resize_file(root / "large", 200u << 20);  // sparse: only its length matters here
        ASSERT_TRUE(server.RegisterFileRoutes(root));
        // A short deadline keeps the test with slow headers short.
        server.SetHeaderDeadline(std::chrono::seconds(1));
        auto bound = server.Bind(0);
        ASSERT_TRUE(bound) << bound.Error();
        port = bound.Value();
        thread = std::thread([this] { server.Run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_connection_timeout(5);
        client->set_read_timeout(10);
    }
    void TearDown() override {
        client.reset();
        server.Stop();
        // When an assertion in SetUp fails before the thread starts, there is nothing to join, and
        // joining anyway would throw.
        if (thread.joinable()) thread.join();
        fs::remove_all(base);
    }

    fs::path base;
    fs::path root;
    DevServer server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};
}  // namespace

// A stop may come at any moment of the start, also before the serving loop runs.
TEST(DevServerStopTest, AStopRightAfterTheStartEndsTheServer) {
    // Whether Stop comes before or after the start of the serving loop is up to the scheduler, so
    // many rounds give both orders a chance.
    for (int round = 0; round < 50; ++round) {
        DevServer server;
        ASSERT_TRUE(server.Bind(0));
        std::thread serving([&server] { server.Run(); });
        server.Stop();
        // A std::thread has no join with a time limit, so another thread joins and the future is
        // waited for. That future's destructor would block too, which is why a failure leaves
        // through _Exit.
        auto joined = std::async(std::launch::async, [&serving] { serving.join(); });
        if (joined.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the server still serves after Stop (round " << round << ")";
            std::_Exit(1);  // the serving thread cannot be joined
        }
    }
}

TEST_F(DevServerTest, ServesFilesWithTheirLengthForGetAndHead) {
    auto get = client->Get("/Desktop/twinkle");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "bundle bytes");
    // "bundle bytes" has 12 characters.
    EXPECT_EQ(get->get_header_value("Content-Length"), "12");

    // HEAD must report the full 209715200 bytes without sending them.
    auto head = client->Head("/large");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(200u << 20));
    EXPECT_TRUE(head->body.empty());

    auto alias = client->Get("/alias");  // a link that stays inside is served
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->body, "bundle bytes");
}

TEST_F(DevServerTest, NeverServesAPathOutsideTheRoot) {
    // This path begins with a slash itself, so the requests built from it start with two and three
    // slashes.
    const std::string absolute = (base / "outside" / "secret.txt").string();
    const std::vector<std::string> paths = {"/missing", "/Desktop", "/", "/../outside/secret.txt", "/Desktop/../../outside/secret.txt",
                                   "/%2e%2e/outside/secret.txt", "/%2E%2E%2Foutside%2Fsecret.txt",
                                   "/Desktop/%2e%2e/%2e%2e/outside/secret.txt", "/" + absolute, "/" + std::string("/") + absolute,
                                   "/escape", "/escapedir/secret.txt", "/Desktop/twinkle%00.txt", "/..%5coutside%5csecret.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto response = client->Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404);
        // Catches a 404 page that carries the file's content, and also one that repeats a
        // requested path with this word in it.
        EXPECT_EQ(response->body.find("secret"), std::string::npos);
    }
}

namespace {
// A client that sends a request line and then one header line every 200 ms, never ending its
// headers. Returns true when the server closed the connection (or answered) before `giveUp`.
bool TrickleHeaders(int port, std::chrono::steady_clock::time_point giveUp) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // A failed connection counts as not cut, so the test's total comes out too low and fails.
        return false;
    }
    std::string line = "GET /Desktop/twinkle HTTP/1.1\r\n";
    bool closedByServer = false;
    while (!closedByServer && std::chrono::steady_clock::now() < giveUp) {
        // Without MSG_NOSIGNAL, sending on a connection the server has closed would raise SIGPIPE
        // and end the whole test program.
        if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) closedByServer = true;
        line = "X-Slow: 1\r\n";
        // A closed connection is readable too, so one poll notices both an answer and the end. Its
        // timeout also sets the pace of the header lines.
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 200) > 0) closedByServer = true;  // an answer or the end
    }
    ::close(fd);
    return closedByServer;
}
}  // namespace

// More half-open connections than the server has workers, each sending a header line now and then.
TEST_F(DevServerTest, SlowHeadersAreCutAtTheDeadlineAndOthersAreServedMeanwhile) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // With 4 cores this gives 8 + 4 = 12 connections, with 16 cores 20. hardware_concurrency may
    // return 0, and then the 8 holds.
    const unsigned slowCount = std::max(8u, std::thread::hardware_concurrency()) + 4;
    std::vector<std::future<bool>> slow;
    for (unsigned i = 0; i < slowCount; ++i) slow.push_back(std::async(std::launch::async, TrickleHeaders, port, giveUp));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them take their connections

    auto get = client->Get("/Desktop/twinkle");
    // More than 5 of the 15 seconds must be left, so the answer has to come within about 10
    // seconds of the start.
    const bool answeredWhileTrickling = std::chrono::steady_clock::now() < giveUp - std::chrono::seconds(5);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->body, "bundle bytes");
    EXPECT_TRUE(answeredWhileTrickling);
    int cut = 0;
    // get waits for each client to finish, at the latest shortly after giveUp.
    for (auto& connection : slow) cut += connection.get() ? 1 : 0;
    EXPECT_EQ(cut, static_cast<int>(slowCount));
}

namespace {
// A connection that has sent a request line and keeps sending a header line every 100 ms from its
// own thread, never ending its headers, until it is dropped.
class HalfOpenConnection {
public:
    // Starts connecting without waiting, so that many connections reach the server at once.
    explicit HalfOpenConnection(int port) : fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        started = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS;
    }
    // Waits for the connection, then sends the request line and starts trickling.
    void Trickle() {
        pollfd writable{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected = started && ::poll(&writable, 1, 5000) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                    Send("GET /Desktop/twinkle HTTP/1.1\r\n");
        if (connected) trickle = std::thread([this] {
            std::unique_lock lock(mutex);
            while (!stop.wait_for(lock, std::chrono::milliseconds(100), [this] { return dropping; }))
                if (!Send("X-Slow: 1\r\n")) closedByServer = true;
        });
    }
    ~HalfOpenConnection() {
        {
            std::lock_guard lock(mutex);
            dropping = true;
        }
        stop.notify_all();
        if (trickle.joinable()) trickle.join();
        ::close(fd);
    }
    bool Connected() const { return connected; }
    // True while the server has neither answered nor closed the connection.
    bool StillOpen() {
        std::lock_guard lock(mutex);
        pollfd readable{fd, POLLIN, 0};
        return !closedByServer && ::poll(&readable, 1, 0) == 0;
    }

private:
    bool Send(std::string_view line) { return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size()); }

    int fd;
    bool started = false;
    bool connected = false;
    bool closedByServer = false;
    bool dropping = false;
    std::mutex mutex;
    std::condition_variable stop;
    std::thread trickle;
};
}  // namespace

// A burst of slow connections right after a served request (when a worker is idle) must each get a
// worker of their own instead of queueing behind that one worker, where a later request would wait
// for the whole header deadline.
TEST(DevServerBurstTest, AGetIsAnsweredWhileABurstOfHalfOpenConnectionsTrickles) {
    const fs::path root = fs::temp_directory_path() / "songs-devserver-burst";
    fs::remove_all(root);
    WriteFile(root / "master_data_hash.txt", "master_data_dev.bytes\t0123\n");
    DevServer server;
    server.SetHeaderDeadline(std::chrono::seconds(60));
    ASSERT_TRUE(server.RegisterFileRoutes(root));
    auto bound = server.Bind(0);
    ASSERT_TRUE(bound) << bound.Error();
    std::thread serving([&server] { server.Run(); });
    httplib::Client client("127.0.0.1", bound.Value());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);  // far below the header deadline: a queued request fails here

    auto first = client.Get("/master_data_hash.txt");
    // In groups of four, which arrive together (more would overflow the listening queue); after each
    // group the request that ends it leaves its worker idle again for the next group.
    std::vector<std::unique_ptr<HalfOpenConnection>> slow;
    int answered = 0;
    for (int group = 0; group < 5; ++group) {
        for (int i = 0; i < 4; ++i) slow.push_back(std::make_unique<HalfOpenConnection>(bound.Value()));
        for (auto it = slow.end() - 4; it != slow.end(); ++it) (*it)->Trickle();
        auto get = client.Get("/master_data_hash.txt");
        if (!get || get->body != "master_data_dev.bytes\t0123\n") break;
        ++answered;
    }
    int stillOpen = 0;
    for (auto& connection : slow) stillOpen += connection->Connected() && connection->StillOpen() ? 1 : 0;
    slow.clear();
    server.Stop();
    serving.join();
    fs::remove_all(root);

    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(answered, 5) << "a request waited behind the half-open connections";
    EXPECT_EQ(stillOpen, 20) << "the slow connections were meant to be trickling all along";
}

TEST(DevServerResolveTest, MapsRequestPathsInsideTheRootOnly) {
    fs::path root = fs::temp_directory_path() / "songs-devserver-resolve";
    fs::remove_all(root);
    WriteFile(root / "a" / "b.txt", "b");
    // The temporary folder may itself lie behind a link, so both the root and the expected paths
    // use the resolved form.
    fs::path canonical = fs::canonical(root);
    EXPECT_EQ(DevServer::Resolve(canonical, "/a/b.txt").Value(), canonical / "a" / "b.txt");
    EXPECT_EQ(DevServer::Resolve(canonical, "//a/./b.txt").Value(), canonical / "a" / "b.txt");
    // This path would end inside the root, but ".." is refused all the same.
    EXPECT_FALSE(DevServer::Resolve(canonical, "/a/../a/b.txt"));
    // The explicit length of 9 keeps the zero byte after the 8 characters of the path; without it
    // the string would end before that byte.
    EXPECT_FALSE(DevServer::Resolve(canonical, std::string("/a/b.txt\0", 9)));
    fs::remove_all(root);
}

// A paced server spreads a file over the time its rate gives, so a client's progress can be watched
// on the loopback; the bytes arrive whole.
TEST(DevServerRateTest, APacedFileTakesTheTimeItsRateGivesAndArrivesWhole) {
    const fs::path root = fs::temp_directory_path() / "songs-devserver-rate";
    fs::remove_all(root);
    std::string bytes(64u << 10, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(root / "bundle", bytes);
    DevServer server;
    server.SetFileRate(256u << 10);
    ASSERT_TRUE(server.RegisterFileRoutes(root));
    auto bound = server.Bind(0);
    ASSERT_TRUE(bound) << bound.Error();
    std::thread serving([&server] { server.Run(); });
    httplib::Client client("127.0.0.1", bound.Value());
    client.set_read_timeout(10);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::chrono::steady_clock::duration> arrivals;
    std::string body;
    auto get = client.Get("/bundle", [&](const char* data, std::size_t length) {
        body.append(data, length);
        arrivals.push_back(std::chrono::steady_clock::now() - start);
        return true;
    });
    server.Stop();
    serving.join();
    fs::remove_all(root);

    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_TRUE(body == bytes) << "the paced body differs from the file";
    // A quarter of a second for 64 KiB at 256 KiB/s, the first piece at once and the last one late.
    EXPECT_GE(arrivals.size(), 4u);
    ASSERT_FALSE(arrivals.empty());
    EXPECT_GE(arrivals.back(), std::chrono::milliseconds(180));
}

// A resumed download (a Range request) is paced from its own first byte: the bytes before the
// range were sent in an earlier request, so they take none of this one's time. Here the range
// would be due after more than a quarter of an hour if the file's start counted.
TEST(DevServerRateTest, ARangeIsPacedFromItsFirstByte) {
    const fs::path root = fs::temp_directory_path() / "songs-devserver-range-rate";
    fs::remove_all(root);
    std::string bytes(4u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(root / "bundle", bytes);
    DevServer server;
    server.SetFileRate(4u << 10);
    ASSERT_TRUE(server.RegisterFileRoutes(root));
    auto bound = server.Bind(0);
    ASSERT_TRUE(bound) << bound.Error();
    std::thread serving([&server] { server.Run(); });
    httplib::Client client("127.0.0.1", bound.Value());
    client.set_read_timeout(5);  // the 2 KiB asked for take half a second at this rate

    const std::size_t from = bytes.size() - (2u << 10);
    auto range = client.Get("/bundle", {{"Range", "bytes=" + std::to_string(from) + "-"}});
    server.Stop();
    serving.join();
    fs::remove_all(root);

    ASSERT_TRUE(range) << "the range did not arrive within the time limit";
    EXPECT_EQ(range->status, 206);
    EXPECT_TRUE(range->body == bytes.substr(from)) << "the range holds other bytes than the file's end";
}
