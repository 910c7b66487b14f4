#include "engine/assets/StoredBundleOpening.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// The counter only feeds Progress, so relaxed order is enough for it. The plain members rely on
// the release store and acquire load of `ended`.
struct StoredBundleOpening::Check {
    std::atomic<std::uintmax_t> hashed{0};
    std::atomic<bool> ended{false};
    // Written by the reading thread before `ended`, read by the main thread after it.
    bool readFailed = false;
    std::string digest;
};

namespace {
// A stop asked for is seen within one block.
constexpr std::size_t BlockSize = 1u << 20;

// The final block usually comes up short, which sets the stream's end and fail bits, so its bytes
// are hashed before the state is tested. After a stop request the digest stays empty.
void ReadThroughHash(std::stop_token stop, std::ifstream in, StoredBundleOpening::Check& check) {
    std::vector<char> buffer(BlockSize);
    Xxh3 hash;
    while (!stop.stop_requested()) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.Update(buffer.data(), got);
        check.hashed.fetch_add(got, std::memory_order_relaxed);
        if (in.bad()) {
            check.readFailed = true;
            break;
        }
        if (!in) {
            check.digest = hash.HexDigest();
            break;
        }
    }
    check.ended.store(true, std::memory_order_release);
}

// What a file looked like when it was found to hold a version: a file replaced since (its size or
// modification time changed) is checked again.
struct Stamp {
    std::uintmax_t size = 0;
    fs::file_time_type modified{};
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const fs::path& file) {
    std::error_code error;
    Stamp stamp;
    stamp.size = fs::file_size(file, error);
    if (error) return std::nullopt;
    stamp.modified = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return stamp;
}

std::string LowerHash(std::string_view hash) {
    std::string lower(hash);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The path is normalised as text only, so "songs/./a" and "songs/a" share one entry. The hash is
// part of the key, so a file verified for one version does not pass for another.
std::string KeyOf(const fs::path& file, std::string_view hash) {
    return file.lexically_normal().string() + '\n' + LowerHash(hash);
}

// The files found to hold their version in this run.
std::map<std::string, Stamp>& Verified() {
    static std::map<std::string, Stamp> verified;
    return verified;
}

// A file whose stamp cannot be read gives nullopt, which equals no stored stamp, so it counts as
// unverified.
bool IsVerified(const fs::path& file, std::string_view hash) {
    auto found = Verified().find(KeyOf(file, hash));
    return found != Verified().end() && StampOf(file) == found->second;
}
}  // namespace

StoredBundleOpening::StoredBundleOpening(fs::path file_, std::string expectedHash_)
    : file(std::move(file_)), expectedHash(LowerHash(expectedHash_)), opening(BundleOpening::Start(file)) {}

std::shared_ptr<StoredBundleOpening> StoredBundleOpening::Start(fs::path file, std::string expectedHash) {
    std::shared_ptr<StoredBundleOpening> started(new StoredBundleOpening(std::move(file), std::move(expectedHash)));
    StoredBundleOpening& self = *started;
    if (self.expectedHash.empty() || IsVerified(self.file, self.expectedHash)) return started;
    self.checks = self.checking = true;
    std::error_code error;
    self.size = fs::file_size(self.file, error);
    std::ifstream in(self.file, std::ios::binary);
    if (error || !in) {
        self.error = "cannot read the stored bundle " + self.file.string();
        self.done = true;
        return started;
    }
    self.check = std::make_shared<Check>();
    self.reader = std::jthread(ReadThroughHash, std::move(in), std::ref(*self.check));
    return started;
}

bool StoredBundleOpening::Step() {
    if (done) return true;
    // Opening the archive reads only its directory, a millisecond even for a large file: done
    // whole, while the check reads on.
    while (!opening->IsDone()) opening->Step();
    if (checking) {
        if (!check->ended.load(std::memory_order_acquire)) return false;
        EndCheck();
        if (done) return true;
    }
    bundle = opening->GetBundle();
    done = true;
    return true;
}

void StoredBundleOpening::EndCheck() {
    checking = false;
    reader.join();
    if (check->readFailed) return Refuse("cannot read the stored bundle " + file.string());
    const std::string actual = check->digest;
    if (actual != expectedHash) {
        mismatch = true;
        return Refuse(fmt::format("the stored bundle {} is not version {} (its bytes hash to {})", file.string(),
                                  expectedHash, actual));
    }
    MarkVerified(file, expectedHash);
}

// The archive opened beside the check is closed: nothing may read from a file that failed it.
void StoredBundleOpening::Refuse(std::string why) {
    error = std::move(why);
    if (const std::shared_ptr<Bundle>& opened = opening->GetBundle()) opened->Unload();
    done = true;
}

float StoredBundleOpening::Progress() const {
    if (!checks) return opening->Progress();
    float checked = 1.0f;
    if (checking) {
        const auto hashed = check->hashed.load(std::memory_order_relaxed);
        checked = size == 0 ? 0.0f : static_cast<float>(std::min(hashed, size)) / static_cast<float>(size);
    }
    // Whole only once done: the check's end is taken in a step.
    return std::min(0.5f * checked + 0.5f * opening->Progress(), done ? 1.0f : 0.99f);
}

void StoredBundleOpening::MarkVerified(const fs::path& file, std::string_view hash) {
    if (auto stamp = StampOf(file)) Verified()[KeyOf(file, hash)] = *stamp;
}

void StoredBundleOpening::ForgetVerified() { Verified().clear(); }
