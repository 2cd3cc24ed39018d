// Exact box filter as running sums, both passes fused into one sweep.
//
// Each pass first moves a row of column totals down the image: the row
// entering the vertical window is added and the row leaving it subtracted,
// both read as bytes (the source itself for the first pass, a ring of the last
// 2r+2 rows of the first pass's result for the second). Along that row a
// sliding window then sums 2r+1 column totals: the window gains the entering
// total and loses the leaving one, which is a running (prefix) sum of their
// differences, computed 8 or 16 lanes at a time. Every step walks whole rows,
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
#include <cstring>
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
    float scale = 0;  // BoxFloatScale, 0 where it has none; the vector kernels use it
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

// MoveColumns for 16-bit totals, 32 columns a step.
__attribute__((target("avx512f,avx512bw"))) void MoveColumns16Avx512(const uint8_t* entering, const uint8_t* leaving,
                                                                     uint16_t* col, int n)
{
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m512i in = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entering + x)));
        const __m512i out = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(leaving + x)));
        _mm512_storeu_si512(col + x, _mm512_sub_epi16(_mm512_add_epi16(_mm512_loadu_si512(col + x), in), out));
    }
    MoveColumns(entering + x, leaving + x, col + x, n - x);
}

// WindowRow for 16-bit totals, 16 columns a step: the differences' prefix sum
// in four whole-register shifted adds, the running total carried apart from
// the scan and the division as in the AVX2 kernels, and a masked store
// for the ragged end. Reads up to 15 totals past col[to - 1 + r]: the caller
// pads the row.
__attribute__((target("avx512f,avx512bw"))) void WindowRow16Avx512(const uint16_t* col, uint8_t* out, int from, int to,
                                                                   int r, uint32_t total, FastDiv div)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i m = _mm512_set1_epi32(static_cast<int>(div.m));
    const __m128i shift = _mm_cvtsi32_si128(div.shift);
    const __m512i last = _mm512_set1_epi32(15);
    const __m512i highHalves = _mm512_setr_epi32(1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
    const __m512 scale = _mm512_set1_ps(div.scale);
    const bool useFloat = div.scale != 0;
    __m512i carry = _mm512_set1_epi32(static_cast<int>(total));
    for (int x = from; x < to; x += 16) {
        __m512i d = _mm512_sub_epi32(
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x + r))),
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x - r - 1))));
        d = _mm512_add_epi32(d, _mm512_alignr_epi32(d, zero, 15));
        d = _mm512_add_epi32(d, _mm512_alignr_epi32(d, zero, 14));
        d = _mm512_add_epi32(d, _mm512_alignr_epi32(d, zero, 12));
        d = _mm512_add_epi32(d, _mm512_alignr_epi32(d, zero, 8));
        const __m512i sums = _mm512_add_epi32(d, carry);
        carry = _mm512_add_epi32(carry, _mm512_permutexvar_epi32(last, d));
        __m512i q;
        if (useFloat) {
            q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(sums), scale));
        } else {
            const __m512i even = _mm512_mul_epu32(sums, m);
            const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(sums, 32), m);
            q = _mm512_srl_epi32(_mm512_permutex2var_epi32(even, highHalves, odd), shift);
        }
        const int left = to - x;
        const __mmask16 keep = left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1);
        _mm512_mask_cvtepi32_storeu_epi8(out + x, keep, q);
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
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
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
    } else if (kernels == BoxKernels::Avx512) {
        k.move = MoveColumns16Avx512;
        k.window = WindowRow16Avx512;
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
        const FastDiv div{rec.m, rec.shift, BoxFloatScale(static_cast<uint32_t>(n), limit)};
        const uint32_t half = static_cast<uint32_t>((n - 1) / 2);
        // A column total of 2r+1 bytes fits 16 bits up to r = 128 (255 * 257 = 65535).
        if (r <= 128)
            TwoPasses<uint16_t, uint32_t>(src, dst, w, h, r, half, div, kernels);
        else
            TwoPasses<uint32_t, uint32_t>(src, dst, w, h, r, half, div, kernels);
    } else {
        // Radii beyond about 2048: the sums need 64 bits; rare enough to divide.
        TwoPasses<uint64_t, uint64_t>(src, dst, w, h, r, (n - 1) / 2, PlainDiv{n}, kernels);
    }
}
