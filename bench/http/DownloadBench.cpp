// One bundle download as the running application does it: the engine's frame loop runs at 60 Hz
// (each frame applies what the transfer thread reported), the file streams to a temporary file
// with its XXH3-128 checked while the bytes arrive, with the bundle storage's options (resumable,
// renamed into place without a flush). Prints one line:
//   seconds=<s> bytes=<n> mib_per_s=<x> frames=<n> idle_rss_kib=<k> peak_rss_kib=<k>
// Usage: http_download_bench URL TARGET EXPECTED_XXH3 [--sync]
// --sync flushes the file to the disk before the rename (as durable downloads do).
#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {
long PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URL TARGET EXPECTED_XXH3 [--sync]\n", argv[0]);
        return 2;
    }
    HttpOptions options;
    options.timeout = std::chrono::milliseconds(0);
    options.expectedXxh3 = argv[3];
    options.durable = argc > 4 && std::strcmp(argv[4], "--sync") == 0;
    options.resume = true;

    HttpClient& client = HttpClient::Instance();
    Engine::RunFrame();
    const long idle = PeakRssKib();
    const auto frame = std::chrono::microseconds(16667);
    const auto start = std::chrono::steady_clock::now();
    auto request = client.Download(argv[1], argv[2], options);
    long frames = 0;
    for (auto next = start; !request->IsDone(); ++frames) {
        Engine::RunFrame();
        next += frame;
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(10)) {
            std::fprintf(stderr, "download did not end in 10 minutes\n");
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!request->Succeeded()) {
        std::fprintf(stderr, "download failed: %s\n", request->Error().c_str());
        return 1;
    }
    const double mib = static_cast<double>(request->DownloadedBytes()) / (1 << 20);
    std::printf("seconds=%.3f bytes=%lld mib_per_s=%.1f frames=%ld idle_rss_kib=%ld peak_rss_kib=%ld\n", seconds,
                static_cast<long long>(request->DownloadedBytes()), mib / seconds, frames, idle, PeakRssKib());
    return 0;
}
