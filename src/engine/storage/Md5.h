#pragma once
// MD5 digests as 32 lower-case hex digits, the one form in which digests are compared. Incremental,
// so files are hashed through a fixed buffer instead of being read whole.

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

class Md5 {
public:
    Md5();
    Md5(Md5&& other) noexcept;
    Md5& operator=(Md5&& other) noexcept;
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    ~Md5();

    void Update(std::span<const std::byte> bytes);
    void Update(std::string_view text);
    // The digest of everything given since construction or the last Finish; starts afresh after.
    std::string Finish();

    static std::string OfText(std::string_view text);
    static std::string OfBytes(std::span<const std::byte> bytes);
    static Result<std::string> OfFile(const std::filesystem::path& path);

private:
    evp_md_ctx_st* context = nullptr;
};
