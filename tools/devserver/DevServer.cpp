#include "devserver/DevServer.h"

#include "devserver/DevProtocol.h"
#include "devserver/GuardedHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr std::size_t ChunkBytes = 256u << 10;

// Compares whole path components, so with root /srv/pub the path /srv/public/a is outside although
// the text begins alike. Both paths must already be resolved, since ".." is not interpreted here.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

std::chrono::steady_clock::duration TimeToSend(std::size_t bytes, std::size_t bytesPerSecond) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(bytesPerSecond)));
}

std::string ContentTypeOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (extension == ".json") return "application/json";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}
}  // namespace

DevServer::DevServer() : server(std::make_unique<GuardedHttpServer>()) {}
DevServer::~DevServer() = default;

// Rebuilds the path from its segments, then resolves links and tests the result against the root.
// Empty and "." segments are dropped, so "/a//./b" becomes a/b; ".." is refused even where it
// would stay inside. The root must be canonical, or the containment test compares unlike paths.
Result<std::filesystem::path> DevServer::Resolve(const std::filesystem::path& canonicalRoot,
                                                 std::string_view requestPath) {
    if (requestPath.find('\0') != std::string_view::npos || requestPath.find('\\') != std::string_view::npos)
        return Fail("refused path");
    std::filesystem::path relative;
    std::size_t start = 0;
    while (start <= requestPath.size()) {
        // The last segment has no slash after it, so npos is cut to the path's length. For
        // "/a/b.bundle" the segments are "", "a" and "b.bundle"; start then becomes 12, past the
        // length of 11, and the loop ends.
        std::size_t end = std::min(requestPath.find('/', start), requestPath.size());
        std::string_view segment = requestPath.substr(start, end - start);
        if (segment == "..") return Fail("refused path");
        // A segment holds no slash, so appending it cannot replace the path built so far, as an
        // absolute path would.
        if (!segment.empty() && segment != ".") relative /= std::string(segment);
        start = end + 1;
    }
    if (relative.empty()) return Fail("not a file");
    std::error_code error;
    // Resolving symbolic links before the containment test keeps links that point out, out.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(canonicalRoot / relative, error);
    if (error || !IsInside(canonicalRoot, resolved)) return Fail("refused path");
    if (!std::filesystem::is_regular_file(resolved, error)) return Fail("not a file");
    return resolved;
}

Status DevServer::RegisterFileRoutes(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::path canonicalRoot = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(canonicalRoot))
        return Fail("cannot serve " + root.string() + ": not a folder");
    // httplib answers HEAD through the GET handlers and leaves the body out.
    const std::size_t rate = fileRate;
    server->Get(R"(/.*)", [this, canonicalRoot, rate](const httplib::Request& request, httplib::Response& response) {
        auto file = Resolve(canonicalRoot, request.path);
        if (!file) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        std::error_code sizeError;
        auto size = std::filesystem::file_size(*file, sizeError);
        auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
        if (sizeError || !*stream) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        // Paced, a file goes out in twentieths of a second's worth, each when its time has come:
        // counted from this answer's first byte, so a range (a resumed download) is paced like a
        // file of its own length.
        const std::size_t chunkBytes = rate > 0 ? std::clamp<std::size_t>(rate / 20, 1, ChunkBytes) : ChunkBytes;
        response.set_content_provider(
            static_cast<std::size_t>(size), ContentTypeOf(*file),
            [this, stream, rate, buffer = std::make_shared<std::vector<char>>(chunkBytes), sent = std::make_shared<std::size_t>(0),
             start = std::chrono::steady_clock::now()](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (rate > 0 && !WaitUntil(start + TimeToSend(*sent, rate))) return false;  // stopping: end it short
                if (static_cast<std::size_t>(stream->tellg()) != offset) stream->seekg(static_cast<std::streamoff>(offset));
                std::size_t wanted = std::min(length, buffer->size());
                stream->read(buffer->data(), static_cast<std::streamsize>(wanted));
                std::size_t got = static_cast<std::size_t>(stream->gcount());
                if (got == 0) return false;  // the file shrank under us: end the response short
                *sent += got;
                return sink.write(buffer->data(), got);
            });
    });
    return {};
}

bool DevServer::WaitUntil(std::chrono::steady_clock::time_point due) const {
    // In slices, so that a stop does not wait for a slow paced download.
    while (!stopped) {
        auto now = std::chrono::steady_clock::now();
        if (now >= due) return true;
        std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(100)));
    }
    return false;
}

Result<int> DevServer::Bind(int port) {
    // With port 0 the system chooses, so the caller must use the returned number.
    if (port == 0) {
        int bound = server->bind_to_any_port(Host);
        if (bound <= 0) return Fail("cannot bind to a free port on 127.0.0.1");
        return bound;
    }
    if (!server->bind_to_port(Host, port)) return Fail("cannot bind to 127.0.0.1:" + std::to_string(port));
    return port;
}

void DevServer::SetHeaderDeadline(std::chrono::milliseconds deadline) { server->SetHeaderDeadline(deadline); }

void DevServer::Run() {
    // Set before stopped is read, while Stop sets stopped before it reads running. Whichever comes
    // first, either Run sees the stop and does not listen, or Stop sees Run and waits for its
    // loop.
    running = true;
    if (!stopped) server->listen_after_bind();
    running = false;
}

// httplib's stop() does nothing before its loop runs, so a Stop that comes while Run is starting
// waits for the loop (or for Run to give up), and one that comes before Run keeps Run from serving.
void DevServer::Stop() {
    // Nothing resets this flag, so a later Run returns without serving.
    stopped = true;
    while (running && !server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->stop();
}

httplib::Server& DevServer::Http() { return *server; }

void DevServer::RegisterProtocolRoutes(DevProtocol& protocol) { protocol.Register(*server); }
