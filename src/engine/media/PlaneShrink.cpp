#include "engine/media/PlaneShrink.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define PLANE_SHRINK_X86 1
#endif

namespace {
// (sum + 4) / 9 for the weighted sums of a block (at most 9 * 255 + 4): 7282 / 65536 is 1/9 and
// 2 / (9 * 65536) more, too little to change the quotient of any number below 32768.
constexpr unsigned ninthScale = 7282;

constexpr std::uint8_t Ninth(unsigned weightedSum) {
    return static_cast<std::uint8_t>(((weightedSum + 4) * ninthScale) >> 16);
}

// The output pairs [first, last) of one pair of output rows from its three source rows.
void ShrinkColumns(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, std::uint8_t* top,
                   std::uint8_t* bottom, int first, int last) {
    for (int pair = first; pair < last; ++pair) {
        const int i = 3 * pair;
        // Each source column weighed down the rows: 2, 1 for the upper output row, 1, 2 for the lower.
        const unsigned a0 = 2u * r0[i] + r1[i], b0 = 2u * r0[i + 1] + r1[i + 1], c0 = 2u * r0[i + 2] + r1[i + 2];
        const unsigned a1 = r1[i] + 2u * r2[i], b1 = r1[i + 1] + 2u * r2[i + 1], c1 = r1[i + 2] + 2u * r2[i + 2];
        top[2 * pair] = Ninth(2 * a0 + b0);
        top[2 * pair + 1] = Ninth(b0 + 2 * c0);
        bottom[2 * pair] = Ninth(2 * a1 + b1);
        bottom[2 * pair + 1] = Ninth(b1 + 2 * c1);
    }
}

#ifdef PLANE_SHRINK_X86
// Byte shuffles that gather sample 3i + phase (i = 0..15) of 48 bytes held in three registers,
// one mask per register; 0x80 leaves a byte zero for the other registers to fill.
using Mask = std::array<std::uint8_t, 16>;
constexpr Mask GatherMask(int phase, int part) {
    Mask mask{};
    for (int i = 0; i < 16; ++i) {
        const int at = 3 * i + phase - 16 * part;
        mask[static_cast<std::size_t>(i)] = at >= 0 && at < 16 ? static_cast<std::uint8_t>(at) : 0x80;
    }
    return mask;
}
alignas(16) constexpr std::array<std::array<Mask, 3>, 3> gatherMasks = {{
    {GatherMask(0, 0), GatherMask(0, 1), GatherMask(0, 2)},
    {GatherMask(1, 0), GatherMask(1, 1), GatherMask(1, 2)},
    {GatherMask(2, 0), GatherMask(2, 1), GatherMask(2, 2)},
}};

__attribute__((target("ssse3"))) __m128i Gather(const __m128i parts[3], int phase) {
    const auto& masks = gatherMasks[static_cast<std::size_t>(phase)];
    __m128i gathered = _mm_setzero_si128();
    for (std::size_t part = 0; part < 3; ++part)
        gathered = _mm_or_si128(gathered, _mm_shuffle_epi8(parts[part], _mm_load_si128(reinterpret_cast<const __m128i*>(masks[part].data()))));
    return gathered;
}

// One source row's 48 samples from `row`, weighed along the row: the 16 left outputs' sums
// (2a + b) and the 16 right ones' (b + 2c), each as low and high halves of 16-bit lanes.
struct RowSums {
    __m128i leftLow, leftHigh, rightLow, rightHigh;
};

__attribute__((target("ssse3"))) RowSums WeighRow(const std::uint8_t* row) {
    const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32))};
    const __m128i a = Gather(parts, 0), b = Gather(parts, 1), c = Gather(parts, 2);
    const __m128i zero = _mm_setzero_si128();
    const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
    const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
    const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
    return {_mm_add_epi16(_mm_add_epi16(aLow, aLow), bLow), _mm_add_epi16(_mm_add_epi16(aHigh, aHigh), bHigh),
            _mm_add_epi16(_mm_add_epi16(cLow, cLow), bLow), _mm_add_epi16(_mm_add_epi16(cHigh, cHigh), bHigh)};
}

// (2 * heavy + light + 4) / 9 in 16-bit lanes.
__attribute__((target("ssse3"))) __m128i NinthOf(__m128i heavy, __m128i light) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(heavy, heavy), _mm_add_epi16(light, _mm_set1_epi16(4)));
    return _mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(ninthScale)));
}

// 32 outputs from the weighed sums of their rows: heavy is the row that counts twice.
__attribute__((target("ssse3"))) void StoreOutputs(const RowSums& heavy, const RowSums& light, std::uint8_t* to) {
    const __m128i left = _mm_packus_epi16(NinthOf(heavy.leftLow, light.leftLow), NinthOf(heavy.leftHigh, light.leftHigh));
    const __m128i right =
        _mm_packus_epi16(NinthOf(heavy.rightLow, light.rightLow), NinthOf(heavy.rightHigh, light.rightHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_unpackhi_epi8(left, right));
}

// A picture the decoder has just made has mostly left the nearer caches, its reference pictures
// having passed through them since, and the three rows read at once outrun the hardware's own
// prefetching: asked for four cache lines ahead, the shrink of such a picture takes about half
// the time.
constexpr int prefetchAhead = 256;

// The vector rows: 48 source samples of each of three rows to 32 outputs of each of two rows at a
// step; the last pairs of a row that fill no whole step take the portable code.
__attribute__((target("ssse3"))) void ShrinkRowsSsse3(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2,
                                                     std::uint8_t* top, std::uint8_t* bottom, int pairs) {
    constexpr int pairsAStep = 16;
    const int lastSample = 3 * pairs - 1;
    int pair = 0;
    for (; pair + pairsAStep <= pairs; pair += pairsAStep) {
        const int i = 3 * pair;
        const int ahead = std::min(i + prefetchAhead, lastSample);  // never past the row
        for (const std::uint8_t* row : {r0, r1, r2}) _mm_prefetch(reinterpret_cast<const char*>(row + ahead), _MM_HINT_T0);
        const RowSums s0 = WeighRow(r0 + i), s1 = WeighRow(r1 + i), s2 = WeighRow(r2 + i);
        StoreOutputs(s0, s1, top + 2 * pair);
        StoreOutputs(s2, s1, bottom + 2 * pair);
    }
    ShrinkColumns(r0, r1, r2, top, bottom, pair, pairs);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

using ShrinkRows = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*, int);

void ShrinkRowsPortable(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, std::uint8_t* top,
                        std::uint8_t* bottom, int pairs) {
    ShrinkColumns(r0, r1, r2, top, bottom, 0, pairs);
}

ShrinkRows RowsKernel(PlaneShrinkKernel kernel) {
#ifdef PLANE_SHRINK_X86
    if (kernel == PlaneShrinkKernel::Fastest && HasSsse3()) return ShrinkRowsSsse3;
#else
    (void)kernel;
#endif
    return ShrinkRowsPortable;
}
}  // namespace

bool ShrinksByThirds(int fromWidth, int fromHeight, int toWidth, int toHeight) {
    return toWidth > 0 && toHeight > 0 && fromWidth * 2 == toWidth * 3 && fromHeight * 2 == toHeight * 3;
}

void ShrinkPlaneByThirds(const std::uint8_t* from, int fromPitch, std::uint8_t* to, int toPitch, int toWidth, int toHeight,
                         PlaneShrinkKernel kernel) {
    const ShrinkRows shrinkRows = RowsKernel(kernel);
    for (int y = 0; y < toHeight; y += 2) {
        const std::uint8_t* r0 = from + static_cast<std::ptrdiff_t>(y / 2 * 3) * fromPitch;
        std::uint8_t* top = to + static_cast<std::ptrdiff_t>(y) * toPitch;
        shrinkRows(r0, r0 + fromPitch, r0 + 2 * fromPitch, top, top + toPitch, toWidth / 2);
    }
}
