// PNG row filters and libpng's default choice among them.
#include "imaging/PngFilter.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The vector helpers pass AVX values between functions built for AVX2 only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// The cost libpng gives a filtered byte: its magnitude read as a signed value.
inline uint32_t Cost(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t Paeth(int a, int b, int c)
{
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b - 2 * c >= 0 ? a + b - 2 * c : 2 * c - a - b;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

struct Sums {
    uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
};

// Writes Sub, Up, Average and Paeth of bytes [from, to) into the four
// candidate rows and adds their costs. The first pixel has no left neighbour
// (nor one above-left): both count as 0.
void FilterBodyPortable(const uint8_t* row, const uint8_t* prev, size_t from, size_t to, size_t bpp, uint8_t* sub,
                        uint8_t* up, uint8_t* average, uint8_t* paeth, Sums& sums)
{
    for (size_t i = from; i < to; ++i) {
        const uint8_t x = row[i], above = prev[i];
        const uint8_t left = i >= bpp ? row[i - bpp] : 0, corner = i >= bpp ? prev[i - bpp] : 0;
        sub[i] = static_cast<uint8_t>(x - left);
        up[i] = static_cast<uint8_t>(x - above);
        average[i] = static_cast<uint8_t>(x - ((left + above) >> 1));
        paeth[i] = static_cast<uint8_t>(x - Paeth(left, above, corner));
        sums.none += Cost(x);
        sums.sub += Cost(sub[i]);
        sums.up += Cost(up[i]);
        sums.average += Cost(average[i]);
        sums.paeth += Cost(paeth[i]);
    }
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) inline __m256i Load(const uint8_t* q)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

__attribute__((target("avx2"))) inline void Store(uint8_t* q, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), v);
}

// The Paeth predictor of 16 pixels' bytes widened to 16 bits: a when
// |b - c| is the smallest of the three distances, else b when |a - c| <= |a + b - 2c|, else c.
__attribute__((target("avx2"))) inline __m256i Paeth16(__m256i a, __m256i b, __m256i c)
{
    const __m256i towardsB = _mm256_sub_epi16(b, c);
    const __m256i towardsA = _mm256_sub_epi16(a, c);
    const __m256i pa = _mm256_abs_epi16(towardsB);
    const __m256i pb = _mm256_abs_epi16(towardsA);
    const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(towardsB, towardsA));
    const __m256i bOrC = _mm256_blendv_epi8(b, c, _mm256_cmpgt_epi16(pb, pc));
    return _mm256_blendv_epi8(a, bOrC, _mm256_cmpgt_epi16(pa, _mm256_min_epi16(pb, pc)));
}

// libpng's cost of 32 filtered bytes, min(v, 256 - v) each, summed into four 64-bit lanes.
__attribute__((target("avx2"))) inline __m256i Cost32(__m256i v)
{
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_sad_epu8(_mm256_min_epu8(v, _mm256_sub_epi8(zero, v)), zero);
}

__attribute__((target("avx2"))) uint32_t Total(__m256i lanes)
{
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1));
}

// FilterBodyPortable 32 bytes at a time; the same bytes and sums.
__attribute__((target("avx2"))) void FilterBodyAvx2(const uint8_t* row, const uint8_t* prev, size_t from, size_t to,
                                                    size_t bpp, uint8_t* sub, uint8_t* up, uint8_t* average,
                                                    uint8_t* paeth, Sums& sums)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    __m256i none = zero, s = zero, u = zero, av = zero, p = zero;
    // The first pixel, which has no left neighbour, goes the portable way.
    const size_t head = from < bpp ? (bpp < to ? bpp : to) : from;
    FilterBodyPortable(row, prev, from, head, bpp, sub, up, average, paeth, sums);
    size_t i = head;
    for (; i + 32 <= to; i += 32) {
        const __m256i x = Load(row + i), left = Load(row + i - bpp);
        const __m256i above = Load(prev + i), corner = Load(prev + i - bpp);
        const __m256i fs = _mm256_sub_epi8(x, left);
        const __m256i fu = _mm256_sub_epi8(x, above);
        // avg_epu8 rounds up; the filter's mean rounds down.
        const __m256i mean = _mm256_sub_epi8(_mm256_avg_epu8(left, above),
                                             _mm256_and_si256(_mm256_xor_si256(left, above), one));
        const __m256i fa = _mm256_sub_epi8(x, mean);
        // Unpacking and packing both work per 128-bit lane, so the order comes back.
        const __m256i predictLow = Paeth16(_mm256_unpacklo_epi8(left, zero), _mm256_unpacklo_epi8(above, zero),
                                           _mm256_unpacklo_epi8(corner, zero));
        const __m256i predictHigh = Paeth16(_mm256_unpackhi_epi8(left, zero), _mm256_unpackhi_epi8(above, zero),
                                            _mm256_unpackhi_epi8(corner, zero));
        const __m256i fp = _mm256_sub_epi8(x, _mm256_packus_epi16(predictLow, predictHigh));
        Store(sub + i, fs);
        Store(up + i, fu);
        Store(average + i, fa);
        Store(paeth + i, fp);
        none = _mm256_add_epi64(none, Cost32(x));
        s = _mm256_add_epi64(s, Cost32(fs));
        u = _mm256_add_epi64(u, Cost32(fu));
        av = _mm256_add_epi64(av, Cost32(fa));
        p = _mm256_add_epi64(p, Cost32(fp));
    }
    sums.none += Total(none);
    sums.sub += Total(s);
    sums.up += Total(u);
    sums.average += Total(av);
    sums.paeth += Total(p);
    FilterBodyPortable(row, prev, i, to, bpp, sub, up, average, paeth, sums);
}

#endif

bool CpuHas(PngFilterKernels kernels)
{
    switch (kernels) {
    case PngFilterKernels::Portable:
        return true;
    case PngFilterKernels::Avx2:
#if defined(__x86_64__)
        // Static initialisers may run before the compiler's own CPU probe.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

// Chosen once: the widest set this processor runs.
const PngFilterKernels kBestKernels =
    CpuHas(PngFilterKernels::Avx2) ? PngFilterKernels::Avx2 : PngFilterKernels::Portable;

}  // namespace

unsigned PngFilterSet(int width, int height)
{
    unsigned set = 0x1fu;
    if (height == 1)
        set &= ~(1u << int(PngRowFilterType::Up) | 1u << int(PngRowFilterType::Average) |
                 1u << int(PngRowFilterType::Paeth));
    if (width == 1)
        set &= ~(1u << int(PngRowFilterType::Sub) | 1u << int(PngRowFilterType::Average) |
                 1u << int(PngRowFilterType::Paeth));
    return set;
}

bool PngFilterKernelsRunHere(PngFilterKernels kernels) { return CpuHas(kernels); }

PngRowFilterType FilterPngRow(const uint8_t* row, const uint8_t* prev, size_t rowBytes, int bytesPerPixel,
                              unsigned filterSet, uint8_t* scratch, uint8_t* out)
{
    return FilterPngRowWith(kBestKernels, row, prev, rowBytes, bytesPerPixel, filterSet, scratch, out);
}

PngRowFilterType FilterPngRowWith(PngFilterKernels kernels, const uint8_t* row, const uint8_t* prev, size_t rowBytes,
                                  int bytesPerPixel, unsigned filterSet, uint8_t* scratch, uint8_t* out)
{
    if (!PngFiltersRows(filterSet)) {
        std::memcpy(out, row, rowBytes);
        return PngRowFilterType::None;
    }
    std::vector<uint8_t> zeros;
    if (!prev) {
        zeros.assign(rowBytes, 0);
        prev = zeros.data();
    }
    uint8_t* const sub = scratch;
    uint8_t* const up = scratch + rowBytes;
    uint8_t* const average = scratch + 2 * rowBytes;
    uint8_t* const paeth = scratch + 3 * rowBytes;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    Sums sums;
#if defined(__x86_64__)
    if (kernels == PngFilterKernels::Avx2)
        FilterBodyAvx2(row, prev, 0, rowBytes, bpp, sub, up, average, paeth, sums);
    else
#endif
        FilterBodyPortable(row, prev, 0, rowBytes, bpp, sub, up, average, paeth, sums);

    // Strictly smaller wins, so a tie keeps the earlier filter.
    PngRowFilterType best = PngRowFilterType::None;
    const uint8_t* chosen = row;
    uint32_t least = sums.none;
    const struct {
        uint32_t sum;
        PngRowFilterType type;
        const uint8_t* bytes;
    } candidates[] = {{sums.sub, PngRowFilterType::Sub, sub},
                      {sums.up, PngRowFilterType::Up, up},
                      {sums.average, PngRowFilterType::Average, average},
                      {sums.paeth, PngRowFilterType::Paeth, paeth}};
    for (const auto& c : candidates)
        if ((filterSet >> int(c.type) & 1u) && c.sum < least) {
            least = c.sum;
            best = c.type;
            chosen = c.bytes;
        }
    std::memcpy(out, chosen, rowBytes);
    return best;
}

PngRowFilter::PngRowFilter(int width, int height, int bytesPerPixel)
    : rowBytes_(static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel)),
      bytesPerPixel_(bytesPerPixel),
      filterSet_(PngFilterSet(width, height)),
      prev_(rowBytes_),  // zeros: what the first row is filtered against
      current_(rowBytes_),
      scratch_(4 * rowBytes_)
{
}

bool PngRowIsEmpty(const uint8_t* bytes, size_t size)
{
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        if (v)
            return false;
    }
    for (; i < size; ++i)
        if (bytes[i])
            return false;
    return true;
}

PngRowFilterType PngRowFilter::Filter(uint8_t* row)
{
    if (PngRowIsEmpty(row, rowBytes_)) {
        std::memset(prev_.data(), 0, rowBytes_);
        return PngRowFilterType::None;
    }
    std::memcpy(current_.data(), row, rowBytes_);
    const PngRowFilterType type =
        FilterPngRow(current_.data(), prev_.data(), rowBytes_, bytesPerPixel_, filterSet_, scratch_.data(), row);
    current_.swap(prev_);
    return type;
}
