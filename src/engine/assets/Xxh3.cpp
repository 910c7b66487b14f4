#include "engine/assets/Xxh3.h"

#include <xxhash.h>
// On x86-64 the library picks the widest vector unit (AVX2, AVX-512) at run time when called through
// its dispatch entry points, which this header substitutes; the plain ones stay at SSE2, a third
// slower on a stored bundle's first check.
#if defined(__x86_64__) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif

#include <fstream>
#include <vector>

namespace {
std::string HexOf(const XXH128_hash_t& hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (unsigned char byte : canonical.digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
}  // namespace

Xxh3::Xxh3() : state(XXH3_createState()) { XXH3_128bits_reset(static_cast<XXH3_state_t*>(state)); }
Xxh3::~Xxh3() { XXH3_freeState(static_cast<XXH3_state_t*>(state)); }

void Xxh3::Update(const void* data, std::size_t size) {
    XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

std::string Xxh3::HexDigest() const { return HexOf(XXH3_128bits_digest(static_cast<XXH3_state_t*>(state))); }

std::string Xxh3::Hex(std::string_view bytes) { return HexOf(XXH3_128bits(bytes.data(), bytes.size())); }

Result<std::string> Xxh3::HashFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot open " + file.string());
    Xxh3 hash;
    std::vector<char> buffer(1u << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return Fail("cannot read " + file.string());
    return hash.HexDigest();
}

bool Xxh3::IsHashText(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
