// Opening a stored bundle and reading its video's header: the same time for a 2 MB bundle and a
// 200 MB one, since only the archive's directory is read and the video is read in place.
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleWriter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
fs::path BundleOf(std::size_t videoBytes) {
    fs::path path = fs::temp_directory_path() / ("songs-bench-bundle-" + std::to_string(videoBytes));
    if (fs::exists(path)) return path;
    fs::path video = path.string() + ".mp4";
    {
        std::ofstream out(video, std::ios::binary);
        std::mt19937_64 random(1);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < videoBytes; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(std::min(block.size() * 8, videoBytes - written)));
        }
    }
    std::vector<BundleEntrySource> entries = {{"song.mp4", video, std::nullopt}, {"notes.txt", {}, std::string("notes")}};
    if (!BundleWriter::Write(path, entries)) std::abort();
    fs::remove(video);
    return path;
}

void OpenAndReadVideoHeader(benchmark::State& state) {
    fs::path path = BundleOf(static_cast<std::size_t>(state.range(0)) << 20);
    char header[64];
    for (auto _ : state) {
        auto bundle = Bundle::Open(path);
        auto clip = bundle.Value()->LoadVideoClip("song");
        std::ifstream in(clip->filePath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(clip->offset));
        in.read(header, sizeof header);
        benchmark::DoNotOptimize(header);
    }
    state.counters["bundle_mib"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}
}  // namespace

BENCHMARK(OpenAndReadVideoHeader)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
