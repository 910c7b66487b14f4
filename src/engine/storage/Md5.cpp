/*
 * Computes MD5 digests over OpenSSL's EVP interface and returns them as hex text. Data goes in
 * through any number of Update calls, and Finish closes the digest and prepares the context for
 * the next one. The static helpers run that cycle on a local object. An empty string from Finish
 * signals failure, which OfFile turns into an error.
 */
#include "engine/storage/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace {
constexpr std::size_t fileBufferSize = 64 * 1024;

void Start(EVP_MD_CTX* context) {
    if (context) EVP_DigestInit_ex(context, EVP_md5(), nullptr);
}
}  // namespace

Md5::Md5() : context(EVP_MD_CTX_new()) { Start(context); }

// The source is left without a context: its updates then do nothing and its Finish returns an
// empty string.
Md5::Md5(Md5&& other) noexcept : context(std::exchange(other.context, nullptr)) {}

Md5& Md5::operator=(Md5&& other) noexcept {
    if (this != &other) {
        EVP_MD_CTX_free(context);
        context = std::exchange(other.context, nullptr);
    }
    return *this;
}

Md5::~Md5() { EVP_MD_CTX_free(context); }

void Md5::Update(std::span<const std::byte> bytes) {
    if (context && !bytes.empty()) EVP_DigestUpdate(context, bytes.data(), bytes.size());
}

void Md5::Update(std::string_view text) { Update(std::as_bytes(std::span(text.data(), text.size()))); }

std::string Md5::Finish() {
    static constexpr char digits[] = "0123456789abcdef";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestFinal_ex(context, digest.data(), &length) != 1) return {};
    // A finalised context accepts no more data until it is initialised again.
    Start(context);
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xAF becomes "af".
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0x0f]);
    }
    return text;
}

std::string Md5::OfText(std::string_view text) {
    Md5 md5;
    md5.Update(text);
    return md5.Finish();
}

std::string Md5::OfBytes(std::span<const std::byte> bytes) {
    Md5 md5;
    md5.Update(bytes);
    return md5.Finish();
}

Result<std::string> Md5::OfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path.string() + ": " + std::strerror(errno));
    Md5 md5;
    std::array<char, fileBufferSize> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read is usually short and sets the fail state, yet its bytes count; gcount
        // tells how many arrived.
        md5.Update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // Reaching the end also stops the loop, so only the bad state marks a real read error.
    if (in.bad()) return Fail("cannot read " + path.string());
    std::string digest = md5.Finish();
    if (digest.empty()) return Fail("MD5 is not available");
    return digest;
}
