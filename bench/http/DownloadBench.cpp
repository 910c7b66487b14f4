// One download through HttpClient, as the bundle storage does it (streamed to a temporary file,
// XXH3-128 checked while the bytes arrive, renamed into place). Prints one line:
//   seconds=<s> bytes=<n> mib_per_s=<x> idle_rss_kib=<k> peak_rss_kib=<k>
// Usage: http_download_bench URL TARGET [EXPECTED_XXH3] [--frames FPS] [--no-sync]
// With --frames the client is polled once per frame at that rate, as the frame loop does, instead
// of waiting in the sockets between polls.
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL TARGET [EXPECTED_XXH3] [--frames FPS] [--no-sync]\n", argv[0]);
        return 2;
    }
    HttpOptions options;
    double fps = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) fps = std::stod(argv[++i]);
        else if (std::strcmp(argv[i], "--no-sync") == 0) options.durable = false;
        else options.expectedXxh3 = argv[i];
    }
    HttpClient& client = HttpClient::Instance();
    long idle = PeakRssKib();
    auto start = std::chrono::steady_clock::now();
    auto request = client.Download(argv[1], argv[2], options);
    if (fps > 0) {
        auto frame = std::chrono::duration<double>(1.0 / fps);
        auto next = std::chrono::steady_clock::now();
        while (!request->IsDone()) {
            client.Poll();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame);
            std::this_thread::sleep_until(next);
        }
    } else if (!client.RunUntilDone(request, std::chrono::minutes(10))) {
        std::fprintf(stderr, "download did not end in 10 minutes\n");
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!request->Succeeded()) {
        std::fprintf(stderr, "download failed: %s\n", request->Error().c_str());
        return 1;
    }
    double mib = static_cast<double>(request->DownloadedBytes()) / (1 << 20);
    std::printf("seconds=%.3f bytes=%lld mib_per_s=%.1f idle_rss_kib=%ld peak_rss_kib=%ld\n", seconds,
                static_cast<long long>(request->DownloadedBytes()), mib / seconds, idle, PeakRssKib());
    return 0;
}
