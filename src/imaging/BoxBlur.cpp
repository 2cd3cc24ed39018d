// Exact box filter as running sums, both passes fused into one sweep.
//
// Each pass is separable: a row's horizontal window sums come from its prefix
// sums (P[x+2r+1] - P[x], exact in wrapping arithmetic because the true sum
// fits the type), and the vertical window sum of each column is kept in a row
// of 32-bit column totals that gains the entering row's sums and loses those of
// the row leaving the window (kept in a ring of 2r+1 rows). Everything walks
// whole rows, never columns: with widths that are powers of two a column walk
// maps every row onto the same cache set.
//
// The first pass feeds its finished rows straight into the second, so the
// intermediate mask never exists in full and the sweep reads the source and
// writes the result once, as a copy would.
//
// Sections: reciprocal, row kernels (vectorised, dispatched per function),
// the pass, the two-pass driver.
#include "imaging/BoxBlur.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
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

uint32_t BoxSumLimit(int r)
{
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    const uint64_t n = side * side;
    const uint64_t limit = 255 * n + (n - 1) / 2;
    return limit > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(limit);
}

// --- row kernels ---------------------------------------------------------------

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VM_DISPATCH __attribute__((target_clones("avx2", "default")))
#else
#define VM_DISPATCH
#endif

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

// Prefix sums of 16-bit wrapping type: p[0] = 0, p[k+1] = p[k] + in[k].
// Within each 8-lane half the scan is three shifted adds (byte shifts inside
// 128-bit lanes, cheap on every x86 level); the low half's total then carries
// into the high half and the vector's total into the next vector.
VM_DISPATCH void PrefixRow16(const uint8_t* in, uint16_t* p, int w)
{
    const U16x16 zero = {};
    U16x16 carry = {};
    p[0] = 0;
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        U8x16 bytes;
        std::memcpy(&bytes, in + x, 16);
        U16x16 v = __builtin_convertvector(bytes, U16x16);
        v += __builtin_shufflevector(v, zero, 16, 0, 1, 2, 3, 4, 5, 6, 16, 8, 9, 10, 11, 12, 13, 14);
        v += __builtin_shufflevector(v, zero, 16, 16, 0, 1, 2, 3, 4, 5, 16, 16, 8, 9, 10, 11, 12, 13);
        v += __builtin_shufflevector(v, zero, 16, 16, 16, 16, 0, 1, 2, 3, 16, 16, 16, 16, 8, 9, 10, 11);
        v += __builtin_shufflevector(v, zero, 16, 16, 16, 16, 16, 16, 16, 16, 7, 7, 7, 7, 7, 7, 7, 7);
        v += carry;
        std::memcpy(p + x + 1, &v, 32);
        carry = __builtin_shufflevector(v, v, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
    }
    uint16_t sum = p[x];
    for (; x < w; ++x) {
        sum = static_cast<uint16_t>(sum + in[x]);
        p[x + 1] = sum;
    }
}

template <class H>
void PrefixRowScalar(const uint8_t* in, H* p, int w)
{
    H sum = 0;
    p[0] = 0;
    for (int x = 0; x < w; ++x) {
        sum = static_cast<H>(sum + in[x]);
        p[x + 1] = sum;
    }
}

// One row of the vertical update: h = this row's window sums, the ring slot
// gives the leaving row's and takes the new ones, the column totals move on.
// With `out`, the totals are divided into the output row.
template <class H, class S, class Div>
[[gnu::always_inline]] inline void UpdateRow(const H* __restrict prefix, int win, H* __restrict slot,
                                             S* __restrict col, uint8_t* __restrict out, int n,
                                             const Div& div)
{
    if (out) {
        for (int x = 0; x < n; ++x) {
            const H entering = static_cast<H>(prefix[x + win] - prefix[x]);
            const H leaving = slot[x];
            slot[x] = entering;
            const S total = static_cast<S>(col[x] + entering - leaving);
            col[x] = total;
            out[x] = static_cast<uint8_t>(div(total));
        }
    } else {
        for (int x = 0; x < n; ++x) {
            const H entering = static_cast<H>(prefix[x + win] - prefix[x]);
            const H leaving = slot[x];
            slot[x] = entering;
            col[x] = static_cast<S>(col[x] + entering - leaving);
        }
    }
}

struct FastDiv {
    uint32_t m;
    int shift;
    uint32_t operator()(uint32_t v) const
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * m) >> 32) >> shift;
    }
};

struct PlainDiv {
    uint64_t n;
    uint64_t operator()(uint64_t v) const { return v / n; }
};

VM_DISPATCH void UpdateRow16(const uint16_t* prefix, int win, uint16_t* slot, uint32_t* col, uint8_t* out, int n,
                             FastDiv div)
{
    UpdateRow(prefix, win, slot, col, out, n, div);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VM_HAVE_AVX2_KERNELS 1

// The 16-bit kernels by hand for AVX2: the compiler's versions spend most of
// their time moving lanes around.

// As PrefixRow16, with the carry chain cut to one add per 16 bytes: each
// vector's own scan and total are independent of the running carry.
__attribute__((target("avx2"))) void PrefixRow16Avx2(const uint8_t* in, uint16_t* p, int w)
{
    const __m256i lastOfLane = _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                                                15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i carry = _mm256_setzero_si256();
    p[0] = 0;
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
        const __m256i laneTotals = _mm256_shuffle_epi8(v, lastOfLane);
        v = _mm256_add_epi16(v, _mm256_permute2x128_si256(laneTotals, laneTotals, 0x08));
        const __m256i total = _mm256_add_epi16(_mm256_permute2x128_si256(laneTotals, laneTotals, 0x00),
                                               _mm256_permute2x128_si256(laneTotals, laneTotals, 0x11));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x + 1), _mm256_add_epi16(v, carry));
        carry = _mm256_add_epi16(carry, total);
    }
    uint16_t sum = p[x];
    for (; x < w; ++x) {
        sum = static_cast<uint16_t>(sum + in[x]);
        p[x + 1] = sum;
    }
}

// As UpdateRow for 16-bit sums. Column totals of a 16-column block are kept in
// the order unpacklo/unpackhi leave them (0-3, 8-11 | 4-7, 12-15); the pack
// at the end restores the natural order, and every row uses the same blocks.
// Requires div.shift <= 8, so that the quotients before the last shift fit 16 bits.
__attribute__((target("avx2"))) void UpdateRow16Avx2(const uint16_t* prefix, int win, uint16_t* slot, uint32_t* col,
                                                     uint8_t* out, int n, FastDiv div)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_set1_epi32(static_cast<int>(div.m));
    const __m128i shift = _mm_cvtsi32_si128(div.shift);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m256i entering =
            _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + x + win)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + x)));
        const __m256i leaving = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(slot + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot + x), entering);
        __m256i* c = reinterpret_cast<__m256i*>(col + x);
        const __m256i lo = _mm256_sub_epi32(_mm256_add_epi32(_mm256_loadu_si256(c), _mm256_unpacklo_epi16(entering, zero)),
                                            _mm256_unpacklo_epi16(leaving, zero));
        const __m256i hi =
            _mm256_sub_epi32(_mm256_add_epi32(_mm256_loadu_si256(c + 1), _mm256_unpackhi_epi16(entering, zero)),
                             _mm256_unpackhi_epi16(leaving, zero));
        _mm256_storeu_si256(c, lo);
        _mm256_storeu_si256(c + 1, hi);
        if (out) {
            // High halves of the 32 x 32-bit products with the reciprocal,
            // even lanes and odd lanes multiplied apart.
            const __m256i loHigh = _mm256_blend_epi32(_mm256_srli_epi64(_mm256_mul_epu32(lo, m), 32),
                                                      _mm256_mul_epu32(_mm256_srli_epi64(lo, 32), m), 0xAA);
            const __m256i hiHigh = _mm256_blend_epi32(_mm256_srli_epi64(_mm256_mul_epu32(hi, m), 32),
                                                      _mm256_mul_epu32(_mm256_srli_epi64(hi, 32), m), 0xAA);
            const __m256i q = _mm256_srl_epi16(_mm256_packus_epi32(loHigh, hiHigh), shift);
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
        }
    }
    UpdateRow(prefix + x, win, slot + x, col + x, out ? out + x : nullptr, n - x, div);
}
#endif

VM_DISPATCH void UpdateRow32(const uint32_t* prefix, int win, uint32_t* slot, uint32_t* col, uint8_t* out, int n,
                             FastDiv div)
{
    UpdateRow(prefix, win, slot, col, out, n, div);
}

void UpdateRow64(const uint64_t* prefix, int win, uint64_t* slot, uint64_t* col, uint8_t* out, int n, PlainDiv div)
{
    UpdateRow(prefix, win, slot, col, out, n, div);
}

#ifdef VM_HAVE_AVX2_KERNELS
// Static initialisers run before the compiler's own CPU probe: start it here.
bool HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool g_avx2 = HasAvx2();
#else
const bool g_avx2 = false;
#endif

void PrefixRow(const uint8_t* in, uint16_t* p, int w)
{
#ifdef VM_HAVE_AVX2_KERNELS
    if (g_avx2)
        return PrefixRow16Avx2(in, p, w);
#endif
    PrefixRow16(in, p, w);
}
void PrefixRow(const uint8_t* in, uint32_t* p, int w) { PrefixRowScalar(in, p, w); }
void PrefixRow(const uint8_t* in, uint64_t* p, int w) { PrefixRowScalar(in, p, w); }

void Update(const uint16_t* p, int win, uint16_t* slot, uint32_t* col, uint8_t* out, int n, const FastDiv& d)
{
#ifdef VM_HAVE_AVX2_KERNELS
    if (g_avx2 && d.shift <= 8)
        return UpdateRow16Avx2(p, win, slot, col, out, n, d);
#endif
    UpdateRow16(p, win, slot, col, out, n, d);
}
void Update(const uint32_t* p, int win, uint32_t* slot, uint32_t* col, uint8_t* out, int n, const FastDiv& d)
{
    UpdateRow32(p, win, slot, col, out, n, d);
}
void Update(const uint64_t* p, int win, uint64_t* slot, uint64_t* col, uint8_t* out, int n, const PlainDiv& d)
{
    UpdateRow64(p, win, slot, col, out, n, d);
}

// --- the pass ------------------------------------------------------------------

// One box pass over full-width rows pushed top to bottom. After the first 2r+1
// rows each push yields the region part (columns r .. w-r-1) of output row
// pushed-1-r. H holds a row's window sums (at most 255*(2r+1)), S the
// column totals plus the rounding half.
template <class H, class S, class Div>
class BoxPass {
public:
    BoxPass(int w, int r, S half, Div div)
        : win_(2 * r + 1), inner_(w - 2 * r), w_(w), div_(div),
          prefix_(static_cast<size_t>(w) + 1), ring_(static_cast<size_t>(win_) * inner_),
          col_(static_cast<size_t>(inner_), half)
    {
    }

    // `row` null stands for a row of zeros.
    bool Push(const uint8_t* row, uint8_t* out)
    {
        H* slot = ring_.data() + static_cast<size_t>(next_) * inner_;
        if (row)
            PrefixRow(row, prefix_.data(), w_);
        else
            std::memset(prefix_.data(), 0, prefix_.size() * sizeof(H));
        ++pushed_;
        const bool ready = pushed_ >= win_;
        Update(prefix_.data(), win_, slot, col_.data(), ready ? out : nullptr, inner_, div_);
        next_ = next_ + 1 == win_ ? 0 : next_ + 1;
        return ready;
    }

private:
    int win_;
    int inner_;
    int w_;
    Div div_;
    int pushed_ = 0;
    int next_ = 0;
    std::vector<H> prefix_;
    std::vector<H> ring_;
    std::vector<S> col_;
};

template <class H, class S, class Div>
void TwoPasses(const uint8_t* src, uint8_t* dst, int w, int h, int r, S half, Div div)
{
    const size_t stride = static_cast<size_t>(w);
    BoxPass<H, S, Div> first(w, r, half, div);
    BoxPass<H, S, Div> second(w, r, half, div);
    // The first pass's current row with its zero border, as the second reads it.
    std::vector<uint8_t> middle(stride, 0);
    int outY = r;

    auto feedSecond = [&](const uint8_t* row) {
        uint8_t* out = dst + outY * stride;
        if (second.Push(row, out + r)) {
            std::memset(out, 0, r);
            std::memset(out + w - r, 0, r);
            ++outY;
        }
    };

    std::memset(dst, 0, r * stride);
    for (int i = 0; i < r; ++i)
        feedSecond(nullptr);
    for (int y = 0; y < h; ++y) {
        if (first.Push(src + y * stride, middle.data() + r))
            feedSecond(middle.data());
    }
    for (int i = 0; i < r; ++i)
        feedSecond(nullptr);
    std::memset(dst + (h - r) * stride, 0, r * stride);
}

}  // namespace

// --- the two-pass driver -------------------------------------------------------

void BoxBlurTwice(const uint8_t* src, uint8_t* dst, int w, int h, int r)
{
    const uint32_t limit = BoxSumLimit(r);
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    const uint64_t n = side * side;
    BoxReciprocal rec;
    // A row's window sum fits 16 bits up to r = 128 (255 * 257 = 65535).
    if (limit != 0 && rec.Make(static_cast<uint32_t>(n), limit)) {
        const FastDiv div{rec.m, rec.shift};
        const uint32_t half = static_cast<uint32_t>((n - 1) / 2);
        if (r <= 128)
            TwoPasses<uint16_t, uint32_t>(src, dst, w, h, r, half, div);
        else
            TwoPasses<uint32_t, uint32_t>(src, dst, w, h, r, half, div);
    } else {
        // Radii beyond about 2048: the sums need 64 bits; rare enough to divide.
        TwoPasses<uint64_t, uint64_t>(src, dst, w, h, r, (n - 1) / 2, PlainDiv{n});
    }
}
