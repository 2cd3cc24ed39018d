// AlphaMask: ownership, pasting, blur, paint-through and emboss shading.
#include "imaging/AlphaMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/Check.h"
#include "imaging/BoxBlur.h"
#include "imaging/SImage.h"

namespace {

// The status a box filter gives for an empty region (the image kits' size error).
constexpr long kBoxSizeError = -6;

// Rounds half away from zero with the value first bounded, so that a NaN or a
// huge distance or radius from a damaged file gives a harmless integer.
int RoundBounded(double v)
{
    if (std::isnan(v))
        return 0;
    return RoundHalfAway(std::clamp(v, -1e9, 1e9));
}

}  // namespace

AlphaMask::~AlphaMask() { Free(); }

AlphaMask::AlphaMask(AlphaMask&& other) noexcept { Swap(other); }

AlphaMask& AlphaMask::operator=(AlphaMask&& other) noexcept
{
    if (this != &other) {
        Free();
        Swap(other);
    }
    return *this;
}

uint8_t* AlphaMask::Init(int width, int height)
{
    Free();
    if (width < 0 || height < 0)
        return nullptr;
    // At least one byte, so that an empty mask still reports success.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    buf = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!buf)
        return nullptr;
    w = width;
    h = height;
    return buf;
}

void AlphaMask::Free()
{
    std::free(buf);
    buf = nullptr;
    w = 0;
    h = 0;
}

void AlphaMask::Swap(AlphaMask& other)
{
    std::swap(buf, other.buf);
    std::swap(w, other.w);
    std::swap(h, other.h);
}

void AlphaMask::Paste(const AlphaMask& other, int x, int y)
{
    const IRect target = IRect{x, y, x + other.w, y + other.h}.Intersect({0, 0, w, h});
    if (target.IsEmpty() || !buf || !other.buf)
        return;
    const size_t count = static_cast<size_t>(target.Width());
    for (int row = target.top; row < target.bottom; ++row)
        std::memmove(Row(row) + target.left, other.Row(row - y) + (target.left - x), count);
}

int AlphaMask::Blur(float radius, AlphaMask& out) const
{
    const int r = RoundBounded(radius);
    // Kept apart: when `out` is this mask, adopting the result resets w and h.
    const int width = w, height = h;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);

    // Every byte of the result is written below, so a buffer of the right size
    // that `out` already owns serves as well as a fresh one (and skips faulting
    // in new pages on every render). Not when `out` is this mask: the source
    // must survive until the end.
    uint8_t* result = nullptr;
    if (&out != this && out.buf && static_cast<size_t>(out.w) * static_cast<size_t>(out.h) == size)
        result = out.buf;
    else
        result = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!result) {
        ReportNoMemory();
        return 1;
    }
    auto adopt = [&]() {
        if (result != out.buf) {
            out.Free();
            out.buf = result;
        }
        out.w = width;
        out.h = height;
    };

    if (r <= 0) {
        if (size)
            std::memcpy(result, buf, size);
        adopt();
        return 0;
    }
    // The filter needs a region of at least one pixel inside the border of
    // width r. Without one the result is all border: zero.
    const bool regionEmpty = width - 2LL * r <= 0 || height - 2LL * r <= 0;
    if (regionEmpty) {
        std::memset(result, 0, size);
        adopt();
        return VM_CHECK_CODE_NAMED("ippiFilterBox_8u_C1R(b0+dlt,w,b1+dlt,w,roi,mask,anchor)", kBoxSizeError);
    }
    BoxBlurTwice(buf, result, width, height, r);
    adopt();
    return 0;
}

bool AlphaMask::BlurHasRegion(float radius) const
{
    const int r = RoundBounded(radius);
    return buf && (r <= 0 || (w - 2LL * r > 0 && h - 2LL * r > 0));
}

void AlphaMask::ClearForBlur()
{
    if (buf)
        std::memset(buf, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
}

namespace {

// One row of PaintTo in one mode, with or without a table: the mode and the
// table test leave the per-pixel loop, which every shadow and glow runs over
// millions of pixels.
template <int Mode, bool HasTable>
void PaintRow(const uint8_t* coverage, uint32_t* pixel, int n, uint32_t color, const uint8_t* table)
{
    const int ca = static_cast<int>(color >> 24);
    const int cr = static_cast<int>((color >> 16) & 0xFF);
    const int cg = static_cast<int>((color >> 8) & 0xFF);
    const int cb = static_cast<int>(color & 0xFF);
    for (int i = 0; i < n; ++i) {
        const int m = coverage[i];
        const int v = HasTable ? table[m] : (m * (ca + 1)) >> 8;
        if (v <= 0)
            continue;
        const uint32_t p = pixel[i];
        const int a = static_cast<int>(p >> 24);
        int r = static_cast<int>((p >> 16) & 0xFF);
        int g = static_cast<int>((p >> 8) & 0xFF);
        int b = static_cast<int>(p & 0xFF);
        int alpha = a;
        if constexpr (Mode == PAINT_COPY) {
            r = (cr * (v + 1)) >> 8;
            g = (cg * (v + 1)) >> 8;
            b = (cb * (v + 1)) >> 8;
            alpha = v;
        } else if constexpr (Mode == PAINT_OVER) {
            alpha = ((a * (256 - v)) >> 8) + v;
            r += ((cr - r) * v) >> 8;
            g += ((cg - g) * v) >> 8;
            b += ((cb - b) * v) >> 8;
        } else if constexpr (Mode == PAINT_BEHIND) {
            if (a == 255)
                continue;
            const int k = (256 - a) * v;
            r += (cr * k) >> 16;
            g += (cg * k) >> 16;
            b += (cb * k) >> 16;
            alpha = a + (k >> 8);
        } else {
            if (a == 0)
                continue;
            const int k = ((v + 1) * a) >> 8;
            r = (r * (256 - v) + cr * k) >> 8;
            g = (g * (256 - v) + cg * k) >> 8;
            b = (b * (256 - v) + cb * k) >> 8;
        }
        pixel[i] = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(r) << 16) |
                   (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }
}

using PaintRowFn = void (*)(const uint8_t*, uint32_t*, int, uint32_t, const uint8_t*);

template <int Mode>
PaintRowFn RowPainter(bool hasTable)
{
    return hasTable ? PaintRow<Mode, true> : PaintRow<Mode, false>;
}

#if defined(__x86_64__)

// Behind and atop, the modes of outer and inner shadows and glows, eight
// pixels at a time. The strength v of each coverage value comes from
// `strength` (256 entries; `levels` holds the same as bytes). A pixel the scalar loop skips (v = 0; behind an
// opaque pixel; atop a transparent one) is kept as it was, so the results
// are the scalar loop's bit for bit, whatever the pixels hold.
template <int Mode>
__attribute__((target("avx2"))) void PaintRowAvx2(const uint8_t* coverage, uint32_t* pixel, int n, uint32_t color,
                                                  const int32_t* strength, const uint8_t* levels)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i cr = _mm256_set1_epi32(static_cast<int>((color >> 16) & 0xFF));
    const __m256i cg = _mm256_set1_epi32(static_cast<int>((color >> 8) & 0xFF));
    const __m256i cb = _mm256_set1_epi32(static_cast<int>(color & 0xFF));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c256 = _mm256_set1_epi32(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i m8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i));
        if (_mm_cvtsi128_si64(m8) == 0 && strength[0] == 0)
            continue;
        const __m256i v = _mm256_i32gather_epi32(strength, _mm256_cvtepu8_epi32(m8), 4);
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel + i));
        const __m256i a = _mm256_srli_epi32(p, 24);
        __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        __m256i b = _mm256_and_si256(p, byte);
        __m256i alpha = a;
        __m256i keep = _mm256_cmpeq_epi32(v, zero);
        if constexpr (Mode == PAINT_BEHIND) {
            keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(a, byte));
            const __m256i k = _mm256_mullo_epi32(_mm256_sub_epi32(c256, a), v);
            r = _mm256_add_epi32(r, _mm256_srli_epi32(_mm256_mullo_epi32(cr, k), 16));
            g = _mm256_add_epi32(g, _mm256_srli_epi32(_mm256_mullo_epi32(cg, k), 16));
            b = _mm256_add_epi32(b, _mm256_srli_epi32(_mm256_mullo_epi32(cb, k), 16));
            alpha = _mm256_add_epi32(a, _mm256_srli_epi32(k, 8));
        } else {
            static_assert(Mode == PAINT_ATOP);
            keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(a, zero));
            const __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(1)), a), 8);
            const __m256i inv = _mm256_sub_epi32(c256, v);
            r = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, inv), _mm256_mullo_epi32(cr, k)), 8);
            g = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(g, inv), _mm256_mullo_epi32(cg, k)), 8);
            b = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, inv), _mm256_mullo_epi32(cb, k)), 8);
        }
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(r, 16)),
            _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + i), _mm256_blendv_epi8(out, p, keep));
    }
    // The last few pixels one by one, through the same strengths.
    PaintRow<Mode, true>(coverage + i, pixel + i, n - i, color, levels);
}

// Chosen once; static initialisers may run before the compiler's own CPU probe.
const bool kPaintAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

#endif

}  // namespace

void AlphaMask::PaintTo(SImage& img, IPoint pos, uint32_t color, const uint8_t* table, int mode) const
{
    const IRect maskRect{pos.x, pos.y, pos.x + w, pos.y + h};
    const IRect area = maskRect.Intersect(img.Bounds());
    if (area.IsEmpty() || !buf || !img.buf)
        return;
    PaintRowFn paint = nullptr;
    switch (mode) {
    case PAINT_COPY: paint = RowPainter<PAINT_COPY>(table); break;
    case PAINT_OVER: paint = RowPainter<PAINT_OVER>(table); break;
    case PAINT_BEHIND: paint = RowPainter<PAINT_BEHIND>(table); break;
    case PAINT_ATOP: paint = RowPainter<PAINT_ATOP>(table); break;
    default: return;
    }

    // Inner effects paint atop with tables whose entry 0 is the strongest:
    // the image beyond the mask counts as coverage 0.
    if (mode == PAINT_ATOP && table)
        img.TintOutside(maskRect, (color & 0x00FFFFFFu) | (static_cast<uint32_t>(table[0]) << 24));

#if defined(__x86_64__)
    if (kPaintAvx2 && (mode == PAINT_BEHIND || mode == PAINT_ATOP)) {
        alignas(32) int32_t strength[256];
        uint8_t levels[256];
        const int ca = static_cast<int>(color >> 24);
        for (int m = 0; m < 256; ++m) {
            strength[m] = table ? table[m] : (m * (ca + 1)) >> 8;
            levels[m] = static_cast<uint8_t>(strength[m]);
        }
        const auto row = mode == PAINT_BEHIND ? PaintRowAvx2<PAINT_BEHIND> : PaintRowAvx2<PAINT_ATOP>;
        for (int y = area.top; y < area.bottom; ++y)
            row(Row(y - pos.y) + (area.left - pos.x), img.Row(y) + area.left, area.Width(), color, strength, levels);
        return;
    }
#endif
    for (int y = area.top; y < area.bottom; ++y)
        paint(Row(y - pos.y) + (area.left - pos.x), img.Row(y) + area.left, area.Width(), color, table);
}

void AlphaMask::EmbossShade(SImage& img, IPoint pos, const int32_t* height, float distance, float angle) const
{
    if (!buf || !img.buf || !height)
        return;
    const double d = distance;
    const double phi = angle;
    const int dx1 = RoundBounded(std::cos(phi) * d);
    const int dy1 = RoundBounded(std::sin(phi) * d);
    const int dx2 = RoundBounded(std::cos(phi + std::numbers::pi) * d);
    const int dy2 = RoundBounded(std::sin(phi + std::numbers::pi) * d);
    auto sample = [&](int x, int y) -> int32_t {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return height[0];
        return height[buf[static_cast<size_t>(y) * w + x]];
    };

    const IRect area = IRect{pos.x, pos.y, pos.x + w, pos.y + h}.Intersect(img.Bounds());
    for (int iy = area.top; iy < area.bottom; ++iy) {
        const int y = iy - pos.y;
        uint32_t* pixel = img.Row(iy);
        for (int ix = area.left; ix < area.right; ++ix) {
            const uint32_t p = pixel[ix];
            const int a = static_cast<int>(p >> 24);
            if (a == 0)
                continue;
            const int x = ix - pos.x;
            // 64-bit so that any table a caller hands in stays defined.
            long long s = static_cast<long long>(sample(x + dx1, y + dy1)) - sample(x + dx2, y + dy2);
            // Differences past one full step fold back, so a steep rim turns
            // round instead of saturating.
            if (s >= 256)
                s = 510 - s;
            else if (s < -255)
                s = -s - 510;
            if (s == 0)
                continue;
            uint32_t result = p & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const long long c = (p >> shift) & 0xFF;
                const long long shaded = s > 0 ? (a * s + c * (256 - s)) >> 8 : (c * (s + 256)) >> 8;
                result |= (static_cast<uint32_t>(shaded) & 0xFFu) << shift;
            }
            pixel[ix] = result;
        }
    }
}
