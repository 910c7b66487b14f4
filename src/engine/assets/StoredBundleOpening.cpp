#include "engine/assets/StoredBundleOpening.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Reading stops after this much of a step, so a frame stays smooth even on a slow card.
constexpr auto StepBudget = std::chrono::milliseconds(4);
constexpr std::size_t BlockSize = 1u << 20;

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

std::string KeyOf(const fs::path& file, std::string_view hash) {
    return file.lexically_normal().string() + '\n' + LowerHash(hash);
}

// The files found to hold their version in this run.
std::map<std::string, Stamp>& Verified() {
    static std::map<std::string, Stamp> verified;
    return verified;
}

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
    self.in.open(self.file, std::ios::binary);
    if (error || !self.in) {
        self.error = "cannot read the stored bundle " + self.file.string();
        self.done = true;
    }
    return started;
}

bool StoredBundleOpening::Step() {
    if (done) return true;
    if (checking) {
        CheckStep();
        return done;
    }
    done = opening->Step();
    return done;
}

void StoredBundleOpening::CheckStep() {
    if (buffer.empty()) buffer.resize(BlockSize);
    const auto deadline = std::chrono::steady_clock::now() + StepBudget;
    do {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.Update(buffer.data(), got);
        hashed += got;
        if (in.bad()) {
            error = "cannot read the stored bundle " + file.string();
            done = true;
            return;
        }
        if (!in) {
            EndCheck();
            return;
        }
    } while (std::chrono::steady_clock::now() < deadline);
}

void StoredBundleOpening::EndCheck() {
    checking = false;
    in.close();
    std::vector<char>().swap(buffer);
    const std::string actual = hash.HexDigest();
    if (actual != expectedHash) {
        mismatch = true;
        error = fmt::format("the stored bundle {} is not version {} (its bytes hash to {})", file.string(),
                            expectedHash, actual);
        done = true;
        return;
    }
    MarkVerified(file, expectedHash);
}

float StoredBundleOpening::Progress() const {
    if (!checks) return opening->Progress();
    if (checking) return size == 0 ? 0.0f : 0.5f * static_cast<float>(hashed) / static_cast<float>(size);
    return 0.5f + 0.5f * opening->Progress();
}

void StoredBundleOpening::MarkVerified(const fs::path& file, std::string_view hash) {
    if (auto stamp = StampOf(file)) Verified()[KeyOf(file, hash)] = *stamp;
}

void StoredBundleOpening::ForgetVerified() { Verified().clear(); }
