// Exact box filter as running sums, both passes fused into one sweep.
//
// Each pass first moves a row of column totals down the image: the row
// entering the vertical window is added and the row leaving it subtracted,
// both read as bytes (the source itself for the first pass, a ring of the last
// 2r+2 rows of the first pass's result for the second). Along that row a
// sliding window then sums 2r+1 column totals: the window gains the entering
// total and loses the leaving one, which is a running (prefix) sum of their
// differences, computed 8 lanes at a time, or in 16 groups of four columns
// by the AVX-512 kernels (see there for their layout). Every step walks whole rows,
// never columns: with widths that are powers of two a column walk maps every
// row onto the same cache set.
//
// Nothing of size (2r+1) x w is kept but bytes (the ring; at most a few MB,
// read back from the cache), so the cost per pixel does not grow with r: a
// ring of 16-bit row sums, 2 x 3.3 MB at r = 100, used to go to memory.
// Column totals are 16-bit while 2r+1 bytes fit (r <= 128), the window sums
// 32-bit (64-bit past the reciprocal's reach).
//
// Sections: reciprocal, portable kernels, AVX2 kernels, AVX-512 kernels, the
// sweep, the driver.
#include "imaging/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VM_HAVE_X86_KERNELS 1
#endif

// --- reciprocal --------------------------------------------------------------

bool BoxReciprocal::Make(uint32_t n, uint32_t limit)
{
    if (n == 0)
        return false;
    for (int s = 0; s < 32; ++s) {
        const unsigned __int128 scale = static_cast<unsigned __int128>(1) << (32 + s);
        const unsigned __int128 mult = (scale + n - 1) / n;
        if (mult > 0xFFFFFFFFu)
            return false;
        const unsigned __int128 err = mult * n - scale;
        if (static_cast<unsigned __int128>(limit) * err < scale) {
            m = static_cast<uint32_t>(mult);
            shift = s;
            return true;
        }
    }
    return false;
}

// trunc(float(v) * scale) never falls as v grows (float(v) is exact below
// 2^24 and rounding is monotone), so it is exact everywhere when every
// multiple q*n reaches q and the sum just below it stays under.
float BoxFloatScale(uint32_t n, uint32_t limit)
{
    if (n == 0 || limit >= (1u << 24))
        return 0;
    float scale = 1.0f / static_cast<float>(n);
    for (int step = 0; step < 4; ++step, scale = std::nextafter(scale, 2.0f)) {
        bool exact = true;
        for (uint32_t q = 1; exact && (q - 1) * n <= limit; ++q) {
            const uint32_t below = std::min(q * n - 1, limit);
            exact = static_cast<uint32_t>(static_cast<float>(below) * scale) == q - 1 &&
                    (q * n > limit || static_cast<uint32_t>(static_cast<float>(q * n) * scale) == q);
        }
        if (exact)
            return scale;
    }
    return 0;
}

// The smallest float s >= 1/n: floor(v*s) >= v/n for every v, and no
// larger s does better, so s serves when every step's last sum q*n+n-1
// (limit for the last) stays below q+1. The product is exact in double.
float BoxFloorScale(uint32_t n, uint32_t limit)
{
    if (n == 0 || limit >= (1u << 24))
        return 0;
    float scale = 1.0f / static_cast<float>(n);
    if (static_cast<double>(scale) * n < 1.0)
        scale = std::nextafter(scale, 2.0f);
    for (uint32_t q = 0; q * n <= limit; ++q) {
        const uint32_t last = std::min(q * n + n - 1, limit);
        if (static_cast<double>(last) * scale >= q + 1.0)
            return 0;
    }
    return scale;
}

uint32_t BoxSumLimit(int r)
{
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    const uint64_t n = side * side;
    const uint64_t limit = 255 * n + (n - 1) / 2;
    return limit > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(limit);
}

namespace {

struct FastDiv {
    uint32_t m;
    int shift;
    float scale = 0;       // BoxFloatScale, 0 where it has none; the vector kernels use it
    float floorScale = 0;  // BoxFloorScale, 0 where it has none; the AVX-512 kernels use it
    uint32_t operator()(uint32_t v) const
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * m) >> 32) >> shift;
    }
};

struct PlainDiv {
    uint64_t n;
    uint64_t operator()(uint64_t v) const { return v / n; }
};

// --- portable kernels ------------------------------------------------------------

// The column totals move down one row: col[x] += entering[x] - leaving[x].
template <class C>
void MoveColumns(const uint8_t* __restrict entering, const uint8_t* __restrict leaving, C* __restrict col, int n)
{
    for (int x = 0; x < n; ++x)
        col[x] = static_cast<C>(col[x] + entering[x] - leaving[x]);
}

// The window's start for output column `from`: the rounding half plus the
// totals of columns from-1-r .. from-1+r (col[-1] reads 0).
template <class C, class S>
S WindowStart(const C* col, int from, int r, S half)
{
    S sum = half;
    for (int x = from - 1 - r; x < from + r; ++x)
        sum = static_cast<S>(sum + col[x]);
    return sum;
}

// Output columns [from, to) of one row: out[x] = div(half + col[x-r..x+r]),
// the window sliding from `total` (WindowStart(from)). Wrapping arithmetic is
// exact: every true window sum fits S.
template <class C, class S, class Div>
void WindowRow(const C* col, uint8_t* out, int from, int to, int r, S total, const Div& div)
{
    for (int x = from; x < to; ++x) {
        total = static_cast<S>(total + col[x + r] - col[x - r - 1]);
        out[x] = static_cast<uint8_t>(div(total));
    }
}

#ifdef VM_HAVE_X86_KERNELS

// --- AVX2 kernels ------------------------------------------------------------------

// MoveColumns for 16-bit totals, 16 columns a step.
__attribute__((target("avx2"))) void MoveColumns16Avx2(const uint8_t* entering, const uint8_t* leaving, uint16_t* col,
                                                       int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i* c = reinterpret_cast<__m256i*>(col + x);
        const __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x)));
        const __m256i out = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)));
        _mm256_storeu_si256(c, _mm256_sub_epi16(_mm256_add_epi16(_mm256_loadu_si256(c), in), out));
    }
    MoveColumns(entering + x, leaving + x, col + x, n - x);
}

// Eight window sums from 16-bit totals: the differences entering - leaving,
// their prefix sum (within 128-bit halves, then the low half's total into the
// high half), plus the running total. `carry` gains the eight differences'
// total apart from the scan, so the loop-carried chain is one add.
__attribute__((target("avx2"))) inline __m256i WindowSums8Avx2(const uint16_t* col, int x, int r, __m256i& carry)
{
    const __m256i three = _mm256_set1_epi32(3), seven = _mm256_set1_epi32(7);
    __m256i d = _mm256_sub_epi32(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + r))),
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x - r - 1))));
    d = _mm256_add_epi32(d, _mm256_slli_si256(d, 4));
    d = _mm256_add_epi32(d, _mm256_slli_si256(d, 8));
    d = _mm256_add_epi32(d, _mm256_blend_epi32(_mm256_setzero_si256(), _mm256_permutevar8x32_epi32(d, three), 0xF0));
    const __m256i total = _mm256_permutevar8x32_epi32(d, seven);
    d = _mm256_add_epi32(d, carry);
    carry = _mm256_add_epi32(carry, total);
    return d;
}

// Eight quotients: by the float scale where there is one, else the high
// halves of the 32 x 32-bit products with the reciprocal (even and odd lanes
// multiplied apart), shifted.
__attribute__((target("avx2"))) inline __m256i Divide8Avx2(__m256i v, __m256 scale, bool useFloat, __m256i m,
                                                          __m128i shift)
{
    if (useFloat)
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(v, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), m);
    return _mm256_srl_epi32(_mm256_blend_epi32(even, odd, 0xAA), shift);
}

// WindowRow for 16-bit totals, 16 columns a step; the ragged end is scalar.
__attribute__((target("avx2"))) void WindowRow16Avx2(const uint16_t* col, uint8_t* out, int from, int to, int r,
                                                     uint32_t total, FastDiv div)
{
    const __m256i m = _mm256_set1_epi32(static_cast<int>(div.m));
    const __m128i shift = _mm_cvtsi32_si128(div.shift);
    const __m256 scale = _mm256_set1_ps(div.scale);
    const bool useFloat = div.scale != 0;
    // packus leaves the bytes of 4-column groups as 0-3, 8-11, 4-7, 12-15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
    __m256i carry = _mm256_set1_epi32(static_cast<int>(total));
    int x = from;
    for (; x + 16 <= to; x += 16) {
        const __m256i q0 = Divide8Avx2(WindowSums8Avx2(col, x, r, carry), scale, useFloat, m, shift);
        const __m256i q1 = Divide8Avx2(WindowSums8Avx2(col, x + 8, r, carry), scale, useFloat, m, shift);
        const __m256i words = _mm256_packus_epi32(q0, q1);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    WindowRow(col, out, x, to, r, static_cast<uint32_t>(_mm256_cvtsi256_si32(carry)), div);
}

// --- AVX-512 kernels ---------------------------------------------------------------

// GCC 12 flags the headers' own "undefined" register idiom once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// These kernels keep the 16-bit column totals in two planes, even columns in
// one and odd in the other, so that no step needs a lane-crossing shuffle
// to widen or narrow: the words of a byte vector split into its even and odd
// columns with a mask and a shift, and the dwords of a plane vector split
// into columns 4j and 4j+2 the same way. Four such vectors hold the columns
// 4j+k of 64 consecutive columns in lane j; the window then scans only the
// 16 four-column groups, and the four quotient vectors merge back into 64
// bytes in column order with two byte permutes (VBMI) and a blend. Shuffles
// are the slowest vector steps (a cycle or two each, where additions go four
// a cycle); these kernels use seven per 64 columns where the plain layout
// took over thirty. Permuting beat shifting the quotients into place (three
// shifts, two ternary logic steps) by some 7%.

// The column totals of [from, to) move down one row; from is even. The
// ragged end is one masked step: bytes past `to` read as 0, so the totals
// there are written back unchanged (the caller pads the planes).
__attribute__((target("avx512f,avx512bw"))) void MovePlanarAvx512(const uint8_t* entering, const uint8_t* leaving,
                                                                  uint16_t* even, uint16_t* odd, int from, int to)
{
    const __m512i low = _mm512_set1_epi16(0xFF);
    for (int x = from; x < to; x += 64) {
        __m512i in, out;
        if (x + 64 <= to) {
            in = _mm512_loadu_si512(entering + x);
            out = _mm512_loadu_si512(leaving + x);
        } else {
            const __mmask64 keep = (~0ULL) >> (64 - (to - x));
            in = _mm512_maskz_loadu_epi8(keep, entering + x);
            out = _mm512_maskz_loadu_epi8(keep, leaving + x);
        }
        // The leaving row comes from the outer cache at large radii; a
        // fetch 16 lines ahead covers what the window's fetches lost.
        _mm_prefetch(reinterpret_cast<const char*>(leaving + std::min(x + 1024, to - 1)), _MM_HINT_T0);
        uint16_t* e = even + x / 2;
        uint16_t* o = odd + x / 2;
        const __m512i de = _mm512_sub_epi16(_mm512_and_si512(in, low), _mm512_and_si512(out, low));
        const __m512i dO = _mm512_sub_epi16(_mm512_srli_epi16(in, 8), _mm512_srli_epi16(out, 8));
        _mm512_storeu_si512(e, _mm512_add_epi16(_mm512_loadu_si512(e), de));
        _mm512_storeu_si512(o, _mm512_add_epi16(_mm512_loadu_si512(o), dO));
    }
}

// The sum of words [i0, i1) of a plane.
__attribute__((target("avx512f,avx512bw"))) inline uint32_t PlaneSum(const uint16_t* plane, int i0, int i1)
{
    const __m512i low = _mm512_set1_epi32(0xFFFF);
    __m512i sum = _mm512_setzero_si512();
    for (int i = i0; i < i1; i += 32) {
        const int n = std::min(i1 - i, 32);
        const __m512i v = _mm512_maskz_loadu_epi16((~0u) >> (32 - n), plane + i);
        sum = _mm512_add_epi32(sum, _mm512_add_epi32(_mm512_and_si512(v, low), _mm512_srli_epi32(v, 16)));
    }
    return static_cast<uint32_t>(_mm512_reduce_add_epi32(sum));
}

// The window's start for output column `from`, as WindowStart. Column c is
// word c>>1 of the plane of its parity, so the even columns of [a, b) are
// words [(a+1)>>1, (b+1)>>1) and the odd ones [a>>1, b>>1).
__attribute__((target("avx512f,avx512bw"))) inline uint32_t PlanarWindowStart(const uint16_t* even,
                                                                             const uint16_t* odd, int from, int r,
                                                                             uint32_t half)
{
    const int a = from - 1 - r, b = from + r;
    return half + PlaneSum(even, (a + 1) >> 1, (b + 1) >> 1) + PlaneSum(odd, a >> 1, b >> 1);
}

// How the AVX-512 window divides: by BoxFloorScale, whose exact products
// floor to the quotient (one rounded multiply-add puts it in the low bits of
// 2^23 + q); by BoxFloatScale (multiply, truncate); or by the reciprocal.
enum class PlanarDivide { Floor, Float, Reciprocal };

// Sixteen quotients, each in the low byte of its lane (higher bytes of the
// lane may hold other bits).
template <PlanarDivide kDivide>
__attribute__((target("avx512f,avx512bw"))) inline __m512i Divide16Avx512(__m512i sums, __m512 scale, __m512i m,
                                                                         __m128i shift)
{
    if constexpr (kDivide == PlanarDivide::Floor) {
        // Floats from 2^23 to 2^24 step by 1: rounding onto 2^23 + x toward
        // zero floors x.
        const __m512 magic = _mm512_set1_ps(8388608.0f);
        return _mm512_castps_si512(_mm512_fmadd_round_ps(_mm512_cvtepi32_ps(sums), scale, magic,
                                                         _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    } else if constexpr (kDivide == PlanarDivide::Float) {
        return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(sums), scale));
    } else {
        const __m512i highHalves = _mm512_setr_epi32(1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
        const __m512i even = _mm512_mul_epu32(sums, m);
        const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(sums, 32), m);
        return _mm512_srl_epi32(_mm512_permutex2var_epi32(even, highHalves, odd), shift);
    }
}

// Output columns [from, to) of one row from planar totals, 64 a step at
// addresses aligned to 64 bytes; the ragged ends are masked stores. The
// steps start up to 63 columns before `from`, so the window starts there;
// with from = r it reads the totals from up to 64 columns in front of the row
// to 64 behind it: the caller pads the planes with zeros.
//
// Rows `nextIn` and `nextOut`, w bytes each, are fetched into the cache a
// line a step: rows that a later move reads (the hardware's prefetch
// restarts cold at each page, and at large radii a leaving row has left the
// near caches). `nextWrite`, when given, is a row a later call writes, fetched
// for writing. Spread over the window's steps, the fetches never queue up.
template <PlanarDivide kDivide>
__attribute__((target("avx512f,avx512bw,avx512vbmi,prfchw"))) void WindowRowPlanarAvx512(
    const uint16_t* even, const uint16_t* odd, uint8_t* out, int from, int to, int r, uint32_t half, FastDiv div,
    const uint8_t* nextIn, const uint8_t* nextOut, uint8_t* nextWrite, int w)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low = _mm512_set1_epi32(0xFFFF);
    const __m512i last = _mm512_set1_epi32(15);
    const __m512i m = _mm512_set1_epi32(static_cast<int>(div.m));
    const __m128i shift = _mm_cvtsi32_si128(div.shift);
    const __m512 scale = _mm512_set1_ps(kDivide == PlanarDivide::Floor ? div.floorScale : div.scale);
    // Byte k of lane j is column x+4j+k, the low byte of lane j of qk: the
    // first permute takes bytes 0 and 1 of each lane from q0 and q1 (index
    // bit 6 picks the second vector), the second bytes 2 and 3 from q2, q3.
    alignas(64) uint32_t pickLow[16], pickHigh[16];
    for (uint32_t j = 0; j < 16; ++j) {
        pickLow[j] = 4 * j * 0x01010101u + 0x4000u;
        pickHigh[j] = 4 * j * 0x01010101u + 0x40000000u;
    }
    const __m512i pick01 = _mm512_load_si512(pickLow), pick23 = _mm512_load_si512(pickHigh);
    // The planes holding columns c, c+2, ... and c+1, c+3, ... from column c on.
    auto planes = [&](int c, const uint16_t*& first, const uint16_t*& second) {
        if (c & 1) {
            first = odd + (c - 1) / 2;
            second = even + (c + 1) / 2;
        } else {
            first = even + c / 2;
            second = odd + c / 2;
        }
    };
    const int start = from - static_cast<int>(reinterpret_cast<uintptr_t>(out + from) & 63);
    const uint16_t *inFirst, *inSecond, *outFirst, *outSecond;
    planes(start + r, inFirst, inSecond);
    planes(start - r - 1, outFirst, outSecond);
    __m512i carry = _mm512_set1_epi32(static_cast<int>(PlanarWindowStart(even, odd, start, r, half)));
    int fetched = 0;
    for (int x = start; x < to; x += 64) {
        if (fetched < w) {
            _mm_prefetch(reinterpret_cast<const char*>(nextIn + fetched), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextOut + fetched), _MM_HINT_T0);
            if (nextWrite)
                __builtin_prefetch(nextWrite + fetched, 1, 3);
            fetched += 64;
        }
        const __m512i a = _mm512_loadu_si512(inFirst), b = _mm512_loadu_si512(inSecond);
        const __m512i c = _mm512_loadu_si512(outFirst), d = _mm512_loadu_si512(outSecond);
        inFirst += 32, inSecond += 32, outFirst += 32, outSecond += 32;
        // d0..d3: entering minus leaving total of columns x+4j+k, lane j.
        const __m512i d0 = _mm512_sub_epi32(_mm512_and_si512(a, low), _mm512_and_si512(c, low));
        const __m512i d1 = _mm512_sub_epi32(_mm512_and_si512(b, low), _mm512_and_si512(d, low));
        const __m512i d2 = _mm512_sub_epi32(_mm512_srli_epi32(a, 16), _mm512_srli_epi32(c, 16));
        const __m512i d3 = _mm512_sub_epi32(_mm512_srli_epi32(b, 16), _mm512_srli_epi32(d, 16));
        __m512i g = _mm512_add_epi32(_mm512_add_epi32(d0, d1), _mm512_add_epi32(d2, d3));
        g = _mm512_add_epi32(g, _mm512_alignr_epi32(g, zero, 15));
        g = _mm512_add_epi32(g, _mm512_alignr_epi32(g, zero, 14));
        g = _mm512_add_epi32(g, _mm512_alignr_epi32(g, zero, 12));
        g = _mm512_add_epi32(g, _mm512_alignr_epi32(g, zero, 8));
        const __m512i s3 = _mm512_add_epi32(g, carry);
        carry = _mm512_permutexvar_epi32(last, s3);
        const __m512i s2 = _mm512_sub_epi32(s3, d3);
        const __m512i s1 = _mm512_sub_epi32(s2, d2);
        const __m512i s0 = _mm512_sub_epi32(s1, d1);
        const __m512i q0 = Divide16Avx512<kDivide>(s0, scale, m, shift);
        const __m512i q1 = Divide16Avx512<kDivide>(s1, scale, m, shift);
        const __m512i q2 = Divide16Avx512<kDivide>(s2, scale, m, shift);
        const __m512i q3 = Divide16Avx512<kDivide>(s3, scale, m, shift);
        const __m512i bytes = _mm512_mask_blend_epi8(0xCCCCCCCCCCCCCCCCULL, _mm512_permutex2var_epi8(q0, pick01, q1),
                                                     _mm512_permutex2var_epi8(q2, pick23, q3));
        if (x >= from && x + 64 <= to) {
            _mm512_store_si512(out + x, bytes);
        } else {
            const int lo = std::max(from - x, 0), hi = std::min(to - x, 64);
            _mm512_mask_storeu_epi8(out + x, ((~0ULL) >> (64 - hi)) & ((~0ULL) << lo), bytes);
        }
    }
    for (; fetched < w; fetched += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(nextIn + fetched), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(nextOut + fetched), _MM_HINT_T0);
        if (nextWrite)
            __builtin_prefetch(nextWrite + fetched, 1, 3);
    }
}

#pragma GCC diagnostic pop

bool CpuHas(BoxKernels kernels)
{
    // Static initialisers may run before the compiler's own CPU probe.
    __builtin_cpu_init();
    switch (kernels) {
    case BoxKernels::Portable:
        return true;
    case BoxKernels::Avx2:
        return __builtin_cpu_supports("avx2");
    case BoxKernels::Avx512:
        // VBMI for the window's byte permutes (every AVX-512 core from Ice
        // Lake and Zen 4 on has it).
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

#else
bool CpuHas(BoxKernels kernels) { return kernels == BoxKernels::Portable; }
#endif

const BoxKernels g_best = CpuHas(BoxKernels::Avx512) ? BoxKernels::Avx512
                          : CpuHas(BoxKernels::Avx2) ? BoxKernels::Avx2
                                                     : BoxKernels::Portable;

// The kernels one sweep uses: portable templates, or for 16-bit totals the
// vector ones.
template <class C, class S, class Div>
struct Kernels {
    void (*move)(const uint8_t*, const uint8_t*, C*, int) = MoveColumns<C>;
    void (*window)(const C*, uint8_t*, int, int, int, S, Div) = [](const C* col, uint8_t* out, int from, int to,
                                                                   int r, S total, Div div) {
        WindowRow(col, out, from, to, r, total, div);
    };
};

template <class C, class S, class Div>
Kernels<C, S, Div> Choose(BoxKernels)
{
    return {};
}

template <>
Kernels<uint16_t, uint32_t, FastDiv> Choose(BoxKernels kernels)
{
    Kernels<uint16_t, uint32_t, FastDiv> k;
#ifdef VM_HAVE_X86_KERNELS
    if (kernels == BoxKernels::Avx2) {
        k.move = MoveColumns16Avx2;
        k.window = WindowRow16Avx2;
    }
#endif
    return k;
}

// --- the sweep ---------------------------------------------------------------------

// Both passes in one walk down the image. Pass one keeps column totals of the
// source rows y-2r .. y and yields its result row y-r into a ring; pass two
// keeps totals of the ring's rows and yields output rows r behind. Rows of
// the first pass's result outside [r, h-r) are zero and are never added.
template <class C, class S, class Div>
void TwoPasses(const uint8_t* src, uint8_t* dst, int w, int h, int r, S half, Div div, BoxKernels use)
{
    const Kernels<C, S, Div> k = Choose<C, S, Div>(use);
    const size_t stride = static_cast<size_t>(w);
    const int slots = 2 * r + 2;
    // Column rows with a zero in front (col[-1]) and a zero pad behind for
    // vector reads past the end.
    const size_t colSize = stride + 1 + 32;
    std::vector<C> firstTotals(colSize, 0), secondTotals(colSize, 0);
    C* const first = firstTotals.data() + 1;
    C* const second = secondTotals.data() + 1;
    std::vector<uint8_t> ring(static_cast<size_t>(slots) * stride, 0);  // borders stay 0
    const std::vector<uint8_t> zeros(stride, 0);
    auto middle = [&](int y) { return ring.data() + static_cast<size_t>(y % slots) * stride; };

    // Output row y from the second totals, with its zero border.
    auto emit = [&](int y) {
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        std::memset(out, 0, r);
        std::memset(out + w - r, 0, r);
        k.window(second, out, r, w - r, r, WindowStart(second, r, r, half), div);
    };

    std::memset(dst, 0, static_cast<size_t>(r) * stride);
    for (int y = 0; y < h; ++y) {
        const uint8_t* leaving = y >= 2 * r + 1 ? src + static_cast<size_t>(y - 2 * r - 1) * stride : zeros.data();
        k.move(src + static_cast<size_t>(y) * stride, leaving, first, w);
        if (y < 2 * r)
            continue;
        const int m = y - r;  // first pass's row, now complete
        uint8_t* row = middle(m);
        k.window(first, row, r, w - r, r, WindowStart(first, r, r, half), div);
        // Its border columns are zero, so the second totals there stay zero.
        const uint8_t* left = m - 2 * r - 1 >= r ? middle(m - 2 * r - 1) : zeros.data();
        k.move(row + r, left + r, second + r, w - 2 * r);
        if (m >= 2 * r)
            emit(m - r);
    }
    // The last r output rows: only rows leave the window.
    for (int y = h - 2 * r > r ? h - 2 * r : r; y < h - r; ++y) {
        const uint8_t* left = y - r - 1 >= r ? middle(y - r - 1) : zeros.data();
        k.move(zeros.data() + r, left + r, second + r, w - 2 * r);
        emit(y);
    }
    std::memset(dst + static_cast<size_t>(h - r) * stride, 0, static_cast<size_t>(r) * stride);
}

#ifdef VM_HAVE_X86_KERNELS
// TwoPasses with 16-bit totals in even and odd planes and the AVX-512
// kernels above.
template <PlanarDivide kDivide>
void TwoPassesPlanar(const uint8_t* src, uint8_t* dst, int w, int h, int r, uint32_t half, FastDiv div)
{
    const size_t stride = static_cast<size_t>(w);
    const int slots = 2 * r + 2;
    // Each plane has zeros in front (the window reads from up to 64 columns
    // before the row, 32 words) and room behind for its vector reads past
    // the row's end. Planes start on cache lines, so that the moves, which
    // start at column 0, read and write whole lines: split accesses there
    // cost some 7%.
    constexpr size_t kFront = 64, kBehind = 64;
    const size_t planeSize = (kFront + stride / 2 + 1 + kBehind + 31) & ~size_t{31};
    std::vector<uint16_t> totals(4 * planeSize + 32, 0);
    uint16_t* const base = totals.data() + ((64 - reinterpret_cast<uintptr_t>(totals.data()) % 64) % 64) / 2;
    uint16_t* const firstEven = base + kFront;
    uint16_t* const firstOdd = base + planeSize + kFront;
    uint16_t* const secondEven = base + 2 * planeSize + kFront;
    uint16_t* const secondOdd = base + 3 * planeSize + kFront;
    // The window writes columns [r, w-r) of a ring row before anything reads
    // it, so only the borders start zeroed: at large radii the ring is
    // megabytes, more than worth clearing on every call.
    std::unique_ptr<uint8_t[]> ring(new uint8_t[static_cast<size_t>(slots) * stride]);
    for (int slot = 0; slot < slots; ++slot) {
        std::memset(ring.get() + static_cast<size_t>(slot) * stride, 0, r);
        std::memset(ring.get() + static_cast<size_t>(slot) * stride + w - r, 0, r);
    }
    const std::vector<uint8_t> zeros(stride, 0);
    auto middle = [&](int y) { return ring.get() + static_cast<size_t>(y % slots) * stride; };
    // The second pass's totals outside [r, w-r) stay zero.

    // Rows of the source and of the ring, zero outside their real range.
    auto source = [&](int y) { return y >= 0 && y < h ? src + static_cast<size_t>(y) * stride : zeros.data(); };
    auto firstResult = [&](int m) { return m >= r && m < h - r ? middle(m) : zeros.data(); };

    // Output row y from the second totals, with its zero border. On the way
    // it fetches the ring's row the next move drops and, for writing, the
    // output row after next.
    auto emit = [&](int y) {
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        std::memset(out, 0, r);
        std::memset(out + w - r, 0, r);
        uint8_t* next = y + 2 < h - r ? out + 2 * stride : nullptr;
        WindowRowPlanarAvx512<kDivide>(secondEven, secondOdd, out, r, w - r, r, half, div, zeros.data(),
                                       firstResult(y - r), next, w);
    };

    std::memset(dst, 0, static_cast<size_t>(r) * stride);
    for (int y = 0; y < h; ++y) {
        MovePlanarAvx512(source(y), source(y - 2 * r - 1), firstEven, firstOdd, 0, w);
        if (y < 2 * r)
            continue;
        const int m = y - r;  // first pass's row, now complete
        uint8_t* row = middle(m);
        // Fetched on the way: the source row entering two rows on (from
        // memory) and the one leaving next (from the outer cache at large
        // radii; fetched earlier it is evicted again before it is read).
        WindowRowPlanarAvx512<kDivide>(firstEven, firstOdd, row, r, w - r, r, half, div, source(y + 2),
                                       source(y - 2 * r), nullptr, w);
        // Its border columns are zero, so the second totals there stay zero;
        // moving them too keeps the steps on whole cache lines.
        MovePlanarAvx512(row, firstResult(m - 2 * r - 1), secondEven, secondOdd, 0, w);
        if (m >= 2 * r)
            emit(m - r);
    }
    // The last r output rows: only rows leave the window.
    for (int y = h - 2 * r > r ? h - 2 * r : r; y < h - r; ++y) {
        MovePlanarAvx512(zeros.data(), firstResult(y - r - 1), secondEven, secondOdd, 0, w);
        emit(y);
    }
    std::memset(dst + static_cast<size_t>(h - r) * stride, 0, static_cast<size_t>(r) * stride);
}
#endif

}  // namespace

// --- the driver --------------------------------------------------------------------

bool BoxKernelsRunHere(BoxKernels kernels) { return CpuHas(kernels); }

void BoxBlurTwice(const uint8_t* src, uint8_t* dst, int w, int h, int r) { BoxBlurTwice(src, dst, w, h, r, g_best); }

void BoxBlurTwice(const uint8_t* src, uint8_t* dst, int w, int h, int r, BoxKernels kernels)
{
    const uint32_t limit = BoxSumLimit(r);
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    const uint64_t n = side * side;
    BoxReciprocal rec;
    if (limit != 0 && rec.Make(static_cast<uint32_t>(n), limit)) {
        const FastDiv div{rec.m, rec.shift, BoxFloatScale(static_cast<uint32_t>(n), limit),
                          BoxFloorScale(static_cast<uint32_t>(n), limit)};
        const uint32_t half = static_cast<uint32_t>((n - 1) / 2);
        // A column total of 2r+1 bytes fits 16 bits up to r = 128 (255 * 257 = 65535).
#ifdef VM_HAVE_X86_KERNELS
        if (r <= 128 && kernels == BoxKernels::Avx512) {
            if (div.floorScale != 0)
                TwoPassesPlanar<PlanarDivide::Floor>(src, dst, w, h, r, half, div);
            else if (div.scale != 0)
                TwoPassesPlanar<PlanarDivide::Float>(src, dst, w, h, r, half, div);
            else
                TwoPassesPlanar<PlanarDivide::Reciprocal>(src, dst, w, h, r, half, div);
            return;
        }
#endif
        if (r <= 128)
            TwoPasses<uint16_t, uint32_t>(src, dst, w, h, r, half, div, kernels);
        else
            TwoPasses<uint32_t, uint32_t>(src, dst, w, h, r, half, div, kernels);
    } else {
        // Radii beyond about 2048: the sums need 64 bits; rare enough to divide.
        TwoPasses<uint64_t, uint64_t>(src, dst, w, h, r, (n - 1) / 2, PlainDiv{n}, kernels);
    }
}
