/*
 * A test fills a map of bundles with Serve, publishes a manifest over them and initializes the
 * manager against the server's address. Each request then passes through Route, which counts it
 * and copies the entry, and Answer, which turns the entry's settings into an HTTP reply. The
 * server runs on its own threads, so one mutex guards the maps and two atomic flags end the
 * waiting answers. The client side is moved on by running frames, which is what RunUntil does
 * while it waits. SetUp has the server listening before the test body starts, and TearDown resets
 * the engine before it stops the server.
 */
#pragma once
// A bundle server on 127.0.0.1 (a free port) serving bundles held in memory, each with an optional
// fault, and a fresh engine, data folder and bundle manager for every test.

#include "bundles/AssetDownloader.h"
#include "bundles/AssetbundleManager.h"
#include "bundles/BundleMessages.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/StoredBundleOpening.h"
#include "engine/assets/Xxh3.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/storage/DataPaths.h"
#include "masterdata/AssetBundleManagerInitializer.h"

#include <algorithm>
#include <httplib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answer looks at silent, hold and headLength before it reaches the fault. On a held GET only
// WrongBytes still has an effect, because it changes the body itself.
enum class Fault {
    None,
    Gone,        // no Content-Length; part of the body, then the connection drops
    Short,       // announces the whole body, sends half, closes
    Stall,       // sends a little, then nothing
    Status404,
    Status500,
    NoLength,    // complete body without Content-Length (chunked)
    BadLength,   // "Content-Length: twelve"
    WrongBytes,  // other bytes than the manifest's hash names
};

struct Served {
    // The constructor is implicit and its arguments have defaults, so tests can write {bytes} or
    // {bytes, fault} where a Served is expected.
    Served(std::string content = {}, Fault served = Fault::None) : bytes(std::move(content)), fault(served) {}
    std::string bytes;
    Fault fault = Fault::None;
    std::optional<std::size_t> headLength;  // what HEAD announces instead of the real size
    std::vector<std::string> dependencies;
    // When false, the server still answers for the bundle but PublishManifest leaves it out.
    bool inManifest = true;
    bool hold = false;  // GET waits until the test releases held answers
    // Capped at one byte less than the body, so some of it is still to come after the first write.
    std::size_t heldAfter = 0;  // with hold: bytes sent at once before the trickle
    bool silent = false;  // every request is taken and never answered
};

// The same size and seed give the same bytes on every run, because the standard fixes the output
// of mt19937. Bundle hashes therefore do not depend on chance.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a missing folder yields an empty list instead of an exception.
    // Subfolders are listed by name as well.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified, so the names are sorted to let tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

class BundleFixture : public ::testing::Test {
protected:
    // The manifest bundle is served under this name, and the settings record gives the same name
    // to the manager. The two have to agree.
    static constexpr const char* ManifestName = "Linux";

    void SetUp() override {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(RuntimePlatform::LinuxPlayer);
        // That is 1,048,576 megabytes, so a test does not depend on how full the machine's disk
        // is.
        DeviceOverrides::SetFreeMegabytes(1 << 20);
        root = fs::temp_directory_path() /
               ("songs-bundles-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device()()));  // each run its own, beside other checkouts' runs
        fs::remove_all(root);
        data = root / "data";
        ASSERT_TRUE(DataPaths::SetDataFolder(data));
        Device::SetStorageFolder(data);
        // The state cleared from here on is static and would otherwise carry over from one test to
        // the next.
        AssetDownloader::ResetForTesting();
        AssetBundleManagerInitializer::ResetForTesting();
        StoredBundleOpening::ForgetVerified();
        AssetbundleManager::OnFinished = nullptr;
        AssetbundleManager::OnFailedDownload = nullptr;
        AssetbundleManager::OnInitialize.Clear();
        // Short enough for a stalled download to fail well within the 15 seconds RunUntil waits by
        // default.
        AssetbundleManager::stallTime = 1s;
        // This hook and the restart hook capture the fixture, so TearDown replaces both before the
        // object is destroyed.
        BundleMessages::SetShowMessageBox([this](const std::string& message, BundleMessages::Action onYes) {
            boxes.push_back(message);
            boxActions.push_back(std::move(onYes));
        });
        BundleMessages::SetReStartApplication([this] { ++restarts; });
        // The handlers are registered before the server thread starts, so no request can arrive
        // without a route.
        Route();
        // One request per connection: no server worker is left waiting on an idle connection when
        // the server is stopped.
        server.set_keep_alive_max_count(1);
        // Binding happens on the test thread, so the port is known before any address is built.
        // Only the blocking accept loop moves to the other thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the loop runs would be lost, and the join would wait for ever.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server.is_running());
    }

    void TearDown() override {
        // The engine is reset while the server and the hooks are still in place.
        Engine::Reset();
        StopServer();
        AssetDownloader::ResetForTesting();
        BundleMessages::SetShowMessageBox({});
        BundleMessages::SetReStartApplication({});
        DeviceOverrides::Reset();
        std::error_code error;
        // The error code keeps a file that cannot be deleted from throwing out of TearDown.
        fs::remove_all(root, error);
    }

    void StopServer() {
        // Set before stop and join, because silent and stalled answers loop until they see this
        // flag and the join would wait for them. A held answer sends its remaining bytes at once.
        stopping = true;
        // The thread is not joinable if SetUp failed early or if a test has already stopped the
        // server, so a second call does nothing more.
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
    }

    // ---- content ----

    // A real bundle: a zip with one asset per entry.
    std::string MakeBundle(const std::vector<BundleEntrySource>& entries) {
        // The counter gives each bundle its own file, which stays under root until TearDown
        // removes the folder.
        const fs::path file = root / ("made-" + std::to_string(made++));
        fs::create_directories(root);
        EXPECT_TRUE(BundleWriter::Write(file, entries));
        return ReadFile(file);
    }
    // A song bundle: the clip named after the song (stored, read in place) and a text.
    std::string SongBundle(const std::string& name, std::size_t videoBytes = 64 << 10) {
        // The seed is the length of the name, so "first" and "third" (both 5) get equal clip bytes
        // at equal size. Their bundles still differ, through the entry name and the text.
        return MakeBundle({{name + ".mp4", {}, RandomBytes(videoBytes, static_cast<unsigned>(name.size()))},
                           {"about.txt", {}, "song " + name}});
    }
    void Serve(const std::string& name, std::string bytes, Fault fault) { Serve(name, Served(std::move(bytes), fault)); }
    // Serving a name again replaces its entry for later requests, while an answer under way keeps
    // its copy. A manifest already published keeps the old hash until PublishManifest runs again.
    void Serve(const std::string& name, Served served) {
        std::lock_guard lock(mutex);
        files[name] = std::move(served);
    }
    std::string HashOf(const std::string& name) {
        // The mutex is not recursive, so this must not be called with the lock held. A name that
        // was not served makes at() throw.
        std::lock_guard lock(mutex);
        return Xxh3::Hex(files.at(name).bytes);
    }
    // The manifest bundle of everything served (the manifest's hash is of the true bytes).
    void PublishManifest() {
        BundleManifest manifest;
        {
            // The block ends the lock before Serve takes the same mutex below; holding it longer
            // would deadlock.
            std::lock_guard lock(mutex);
            for (const auto& [name, served] : files)
                if (served.inManifest && name != ManifestName)
                    manifest.Add(name, Xxh3::Hex(served.bytes), served.dependencies);
        }
        Served served(MakeBundle({{"AssetBundleManifest.json", {}, manifest.ToJson()}}));
        // Together with the name check in the loop above, this keeps a second publish from listing
        // the manifest bundle in itself.
        served.inManifest = false;
        Serve(ManifestName, std::move(served));
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Has to match the pattern in Route: with this base, "song" is requested as /b/song.
    std::string BundleUri() const { return Url("/b"); }

    // ---- the manager ----

    AssetbundleManager& CreateManager(bool useAssetbundle = true) {
        auto& object = SceneObject::Create("AssetBundleManagaer");
        auto& created = object.AddComponent<AssetbundleManager>();
        // Set before Initialize is called, since a test may initialize straight away without
        // running a frame.
        created.useAssetbundle = useAssetbundle;
        created.useCacheStorage = false;
        return created;
    }
    AssetbundleSettings Settings(const std::string& uri) const {
        AssetbundleSettings settings;
        // One record, for the platform that SetUp chooses. With another platform Initialize would
        // find no match.
        settings.settingsInfos.push_back({RuntimePlatform::LinuxPlayer, uri, ManifestName});
        return settings;
    }
    // A manager initialized against the test server, ready.
    AssetbundleManager& ReadyManager() {
        // Bundles served after this point are not in the manifest unless the test publishes again.
        PublishManifest();
        AssetbundleManager& created = CreateManager();
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        // A manager that does not become ready is recorded as a failure with its error text, but
        // the test goes on.
        EXPECT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); })) << AssetbundleManager::ErrorMessage();
        return created;
    }

    // Runs frames until the condition holds; false after the time limit.
    static bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is checked before the first frame, so one that already holds runs no
        // frame. It is also checked before the deadline, so a result that arrives late but is
        // there still counts.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine::RunFrame();
            // The limit is real time, not engine time. The pause leaves the server threads room to
            // work between frames.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Requests one file after another, each once the one before is queued (size checks end in
    // any order).
    static bool RequestInOrder(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            AssetDownloader::DownloadOrEnqueue(name);
            // Stops at the first name that does not reach the queue in time; the names after it
            // are not requested.
            if (!RunUntil([&name] { return AssetDownloader::IsInQueue(name); })) return false;
        }
        return true;
    }
    // The queue has loaded the file and has nothing left to do.
    static bool LoadedAndIdle(const std::string& name) {
        return RunUntil([&name] { return AssetbundleManager::IsLoadedBundle(name) && QueueIdle(); });
    }
    // The queue has nothing left to do.
    static bool QueueIdle() { return !AssetDownloader::IsDownloading() && AssetDownloader::QueueList().empty(); }

    int Requests(const std::string& method, const std::string& name) {
        std::lock_guard lock(mutex);
        // A name that was not asked for reads as 0. The count uses the spelling in the address and
        // includes requests answered with 404.
        return requests[method + " " + name];
    }
    // The "Range" header of the last GET of the file; empty when it had none.
    std::string LastRange(const std::string& name) {
        std::lock_guard lock(mutex);
        return ranges[name];
    }

    fs::path AssetData() const { return data / "AssetData"; }
    // Stored versions are named after the bundle in lower case.
    std::string VersionFile(const std::string& name) {
        std::string lower = name;
        // The cast to unsigned char matters because tolower is undefined for negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Only the file name is lowered. HashOf looks up the name as passed, so it has to be
        // spelled as it was in Serve.
        return lower + "_" + HashOf(name);
    }

    fs::path root, data;
    // Read by server threads while the test sets it. Once true, held answers send all they have
    // left in one write.
    std::atomic<bool> released{false};
    std::vector<std::string> boxes;
    // Runs parallel to boxes: boxActions[0] is the yes action of boxes[0].
    std::vector<BundleMessages::Action> boxActions;
    int restarts = 0;

private:
    void Route() {
        // The library sends HEAD requests to Get handlers too, which is why the method is part of
        // the count's key and is tested again in Answer.
        server.Get("/b/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string name = request.matches[1];
            Served served;
            {
                std::lock_guard lock(mutex);
                ++requests[request.method + " " + name];
                // A GET without the header stores an empty string, so the value of an earlier
                // request does not linger.
                if (request.method == "GET") ranges[name] = request.get_header_value("Range");
                auto found = files.find(name);
                if (found == files.end()) {
                    response.status = 404;
                    return;
                }
                // The entry is copied under the lock and answered after it is released. An answer
                // can wait until the server stops, and would otherwise block Serve, Requests and
                // the other answers.
                served = found->second;
            }
            Answer(request, response, served);
        });
    }

    void Answer(const httplib::Request& request, httplib::Response& response, const Served& served) {
        if (served.silent) {
            while (!stopping) std::this_thread::sleep_for(5ms);
            return;
        }
        // The content providers run after Answer has returned, so each shares ownership of the
        // body. WrongBytes keeps the true length, so only the hash gives it away.
        auto body = std::make_shared<std::string>(served.fault == Fault::WrongBytes ? RandomBytes(served.bytes.size(), 99)
                                                                                    : served.bytes);
        if (served.hold && request.method == "GET") {
            // A held answer trickles one byte every 100 ms until released, so the client's stall
            // limit never fires however slowly a loaded machine runs the rest of the test.
            const std::size_t heldAfter = std::min(served.heldAfter, body->size() - 1);
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [this, body, heldAfter](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // With 1000 bytes and heldAfter 400, the first call
                                              // sends bytes 0 to 399. Then single bytes follow,
                                              // and a release at offset 410 sends the other 590 in
                                              // one write.
                                              if (offset < heldAfter) return sink.write(body->data() + offset, heldAfter - offset);
                                              // The last byte does not trickle; it goes out
                                              // through the final write below.
                                              if (!released && !stopping && offset + 1 < body->size()) {
                                                  std::this_thread::sleep_for(100ms);
                                                  return sink.write(body->data() + offset, 1);
                                              }
                                              return sink.write(body->data() + offset, body->size() - offset);
                                          });
            return;
        }
        if (request.method == "HEAD" && served.headLength) {
            // A HEAD reply carries no body, so the provider is there only to set the announced
            // length.
            response.set_content_provider(*served.headLength, "application/octet-stream",
                                          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        switch (served.fault) {
            case Fault::Status404: response.status = 404; return;
            case Fault::Status500:
                response.status = 500;
                response.set_content("server error", "text/plain");
                return;
            case Fault::Gone:
                // Chunked, so no length is announced. The first call sends half, and the false
                // from the second drops the connection without the closing chunk.
                response.set_chunked_content_provider("application/octet-stream",
                                                      [body](std::size_t offset, httplib::DataSink& sink) {
                                                          if (offset > 0) return false;
                                                          return sink.write(body->data(), body->size() / 2);
                                                      });
                return;
            case Fault::Short:
                response.set_content_provider(body->size(), "application/octet-stream",
                                              [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  // For 1000 bytes the first call sends 500, and the
                                                  // call at offset 500 returns false while 500
                                                  // announced bytes are still owed.
                                                  if (offset >= body->size() / 2) return false;
                                                  return sink.write(body->data() + offset, body->size() / 2 - offset);
                                              });
                return;
            case Fault::Stall:
                response.set_content_provider(body->size(), "application/octet-stream",
                                              [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  // The 1000 bytes are sent whatever the body's size,
                                                  // so a stalled bundle has to be at least that long.
                                                  // A call at a later offset sends nothing.
                                                  if (offset == 0) return sink.write(body->data(), 1000);
                                                  while (!stopping) std::this_thread::sleep_for(5ms);
                                                  return false;
                                              });
                return;
            case Fault::NoLength:
            case Fault::BadLength:
                if (served.fault == Fault::BadLength) response.set_header("Content-Length", "twelve");
                response.set_chunked_content_provider("application/octet-stream",
                                                      [body](std::size_t offset, httplib::DataSink& sink) {
                                                          if (offset >= body->size()) {
                                                              // This writes the closing chunk and so marks the
                                                              // body as complete. Returning false here would look
                                                              // like a dropped connection.
                                                              sink.done();
                                                              return true;
                                                          }
                                                          // Pieces of 16,384 bytes at most: a body of 40,000
                                                          // goes out as 16,384, 16,384 and 7,232.
                                                          std::size_t part = std::min<std::size_t>(16 << 10, body->size() - offset);
                                                          return sink.write(body->data() + offset, part);
                                                      });
                return;
            case Fault::None:
            case Fault::WrongBytes:
                // WrongBytes needs no branch of its own, because the body was already swapped
                // above.
                response.set_content(*body, "application/octet-stream");
                return;
        }
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Not set back to false; a test that stops its server has none until the next fixture object.
    std::atomic<bool> stopping{false};
    // Guards the three maps below, which the test thread and the server threads both use.
    std::mutex mutex;
    std::map<std::string, Served> files;
    std::map<std::string, int> requests;
    std::map<std::string, std::string> ranges;
    int made = 0;
};
