// Overlay: premultiplied 8-bit Porter-Duff composition of a source image into
// this one.
//
// Every product of two 8-bit values is rounded to nearest (x*y/255 exactly,
// the t + (t >> 8) trick) and sums saturate at 255, which is what pixman's
// 8-bit operators compute; tests hold this code to that model bit for bit.
// The portable and AVX2 kernels hold eight pixels in one 256-bit GCC vector
// and multiply on 16-bit lanes (red/blue and alpha/green pairs); the AVX-512
// kernel takes sixteen pixels, widened to one 16-bit lane per channel.
// Blocks whose pixels are all transparent or all opaque take a shortcut,
// which is most of a logo (the AVX-512 kernel keeps only those that pay, see
// Block16). The kernels are chosen once, at start-up. Large areas are
// composited by rows on two cores (SecondCore): the work is bound by memory
// bandwidth, which one core does not use up, and rows are independent, so
// the pixels are those of one thread.
#include <algorithm>
#include <cstring>

#include "base/Check.h"
#include "base/SecondCore.h"
#include "imaging/OverlayKernels.h"
#include "imaging/SImage.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define VM_X86_KERNELS 1
#include <immintrin.h>
#else
#define VM_X86_KERNELS 0
#endif

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef uint32_t V8 __attribute__((vector_size(32)));
typedef uint16_t V16 __attribute__((vector_size(32)));
typedef uint8_t B32 __attribute__((vector_size(32)));

constexpr uint32_t kLaneMask = 0x00FF00FFu;

// x * a / 255 rounded to nearest on all four channels; a is 0..255 (one
// pixel at a time, for the ends of rows).
[[gnu::always_inline]] inline uint32_t Mul(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & kLaneMask) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLaneMask)) >> 8) & kLaneMask;
    uint32_t ag = ((x >> 8) & kLaneMask) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & kLaneMask)) & ~kLaneMask;
    return rb | ag;
}

// Channel-wise x + y saturated at 255.
[[gnu::always_inline]] inline uint32_t AddSat(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & kLaneMask) + (y & kLaneMask);
    rb = (rb | (0x01000100u - ((rb >> 8) & kLaneMask))) & kLaneMask;
    uint32_t ag = ((x >> 8) & kLaneMask) + ((y >> 8) & kLaneMask);
    ag = (ag | (0x01000100u - ((ag >> 8) & kLaneMask))) & kLaneMask;
    return rb | (ag << 8);
}

// Each pixel's alpha in both 16-bit halves of its lane: the factor Mul wants.
[[gnu::always_inline]] inline V16 AlphaPair(const V8& x)
{
    const V8 a = x >> 24;
    return (V16)(a | (a << 16));
}

// The same product on eight pixels, on 16-bit lanes: x*a + 128 is at most
// 65153 and adding its high byte stays below 65536, so nothing overflows,
// and a 16-bit multiply is several times cheaper than a 32-bit one.
[[gnu::always_inline]] inline V8 Mul(const V8& x, const V16& a)
{
    V16 rb = ((V16)(x & kLaneMask)) * a + 0x80;
    rb = (rb + (rb >> 8)) >> 8;
    V16 ag = ((V16)x >> 8) * a + 0x80;
    ag = (ag + (ag >> 8)) & 0xFF00;
    return (V8)rb | (V8)ag;
}

// x + min(y, 255 - x) per byte: one unsigned minimum and one add, the
// cheapest saturating add without intrinsics.
[[gnu::always_inline]] inline V8 AddSat(const V8& x, const V8& y)
{
    const B32 a = (B32)x;
    const B32 b = (B32)y;
    const B32 room = ~a;
    const B32 sum = a + (b < room ? b : room);
    return (V8)sum;
}

template <int Mode>
[[gnu::always_inline]] inline uint32_t Combine(uint32_t d, uint32_t s)
{
    if constexpr (Mode == BLEND_OVER)
        return AddSat(s, Mul(d, 255u - (s >> 24)));
    else if constexpr (Mode == BLEND_KNOCKOUT)
        return Mul(d, 255u - (s >> 24));
    else if constexpr (Mode == BLEND_CLIP)
        return Mul(d, s >> 24);
    else if constexpr (Mode == BLEND_INTERSECTION)
        return AddSat(Mul(s, d >> 24), Mul(d, 255u - (s >> 24)));
    else if constexpr (Mode == BLEND_ADD)
        return AddSat(d, s);
    else  // this image in front: this over source
        return AddSat(d, Mul(s, 255u - (d >> 24)));
}

template <int Mode>
[[gnu::always_inline]] inline V8 Combine(const V8& d, const V8& s)
{
    if constexpr (Mode == BLEND_OVER)
        return AddSat(s, Mul(d, 255 - AlphaPair(s)));
    else if constexpr (Mode == BLEND_KNOCKOUT)
        return Mul(d, 255 - AlphaPair(s));
    else if constexpr (Mode == BLEND_CLIP)
        return Mul(d, AlphaPair(s));
    else if constexpr (Mode == BLEND_INTERSECTION)
        return AddSat(Mul(s, AlphaPair(d)), Mul(d, 255 - AlphaPair(s)));
    else if constexpr (Mode == BLEND_ADD)
        return AddSat(d, s);
    else
        return AddSat(d, Mul(s, 255 - AlphaPair(d)));
}

constexpr int kReverseOver = -1;

// The four tests a block needs, from the OR and the AND of its four 64-bit
// words: scalar loads are cheaper here than reducing a vector register.
struct BlockBits {
    uint64_t any, all;
    explicit BlockBits(const uint32_t* p)
    {
        uint64_t q[4];
        std::memcpy(q, p, sizeof q);
        any = (q[0] | q[1]) | (q[2] | q[3]);
        all = (q[0] & q[1]) & (q[2] & q[3]);
    }
    static constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    bool Zero() const { return any == 0; }
    bool AlphasZero() const { return (any & kAlphas) == 0; }
    bool AlphasOpaque() const { return (all & kAlphas) == kAlphas; }
};

// What a block of eight pixels lets us skip. Each shortcut is an identity
// of the exact arithmetic (x*0/255 = 0, x*255/255 = x, x + 0 = x), so it
// holds for any bytes, premultiplied or not; a logo is mostly blocks of
// transparent and opaque pixels on either side.
enum class Shortcut { None, Keep, Clear, CopySource };

template <int Mode>
[[gnu::always_inline]] inline Shortcut BlockShortcut(const uint32_t* dp, const uint32_t* sp)
{
    const BlockBits s(sp), d(dp);
    if constexpr (Mode == BLEND_OVER) {
        if (s.Zero())
            return Shortcut::Keep;
        return (s.AlphasOpaque()) ? Shortcut::CopySource : Shortcut::None;
    } else if constexpr (Mode == BLEND_KNOCKOUT) {
        if (s.AlphasZero())
            return Shortcut::Keep;
        return s.AlphasOpaque() ? Shortcut::Clear : Shortcut::None;
    } else if constexpr (Mode == BLEND_CLIP) {
        if (s.AlphasOpaque() || d.Zero())
            return Shortcut::Keep;
        return s.AlphasZero() ? Shortcut::Clear : Shortcut::None;
    } else if constexpr (Mode == BLEND_INTERSECTION) {
        // Source atop: nothing lands where this image is empty.
        if (s.Zero())
            return Shortcut::Keep;
        if (s.AlphasOpaque()) {
            if (d.AlphasOpaque())
                return Shortcut::CopySource;
            if (d.AlphasZero())
                return Shortcut::Clear;
        }
        return Shortcut::None;
    } else {
        if (s.Zero() || d.AlphasOpaque())
            return Shortcut::Keep;
        return d.Zero() ? Shortcut::CopySource : Shortcut::None;
    }
}

template <int Mode>
[[gnu::always_inline]] inline void CompositeRows(uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride,
                                                 int width, int height)
{
    const V8 zero = {};
    for (int y = 0; y < height; ++y, d += dstride, s += sstride) {
        int x = 0;
        if constexpr (Mode == BLEND_ADD) {
            // A saturating add costs less than testing for a shortcut.
            for (; x + 8 <= width; x += 8) {
                V8 dv, sv;
                std::memcpy(&dv, d + x, 32);
                std::memcpy(&sv, s + x, 32);
                dv = AddSat(dv, sv);
                std::memcpy(d + x, &dv, 32);
            }
        }
        for (; x + 8 <= width; x += 8) {
            switch (BlockShortcut<Mode>(d + x, s + x)) {
            case Shortcut::Keep:
                continue;
            case Shortcut::Clear:
                std::memcpy(d + x, &zero, 32);
                continue;
            case Shortcut::CopySource:
                std::memcpy(d + x, s + x, 32);
                continue;
            case Shortcut::None:
                break;
            }
            V8 dv, sv;
            std::memcpy(&dv, d + x, 32);
            std::memcpy(&sv, s + x, 32);
            dv = Combine<Mode>(dv, sv);
            std::memcpy(d + x, &dv, 32);
        }
        for (; x < width; ++x)
            d[x] = Combine<Mode>(d[x], s[x]);
    }
}

#if VM_X86_KERNELS

// --- AVX-512 -----------------------------------------------------------------
// Sixteen pixels a step. Unpacking widens the bytes of each 128-bit lane to
// 16-bit lanes in two halves, one lane per channel, so a product needs no
// masking, the division by 255 is one high multiply ((t + 128) * 257 >> 16
// equals the t + (t >> 8) form), and the final pack both narrows and
// saturates a sum of two products.
#define VM_AVX512 __attribute__((target("avx512f,avx512bw")))
#define VM_AVX512_INLINE __attribute__((always_inline, target("avx512f,avx512bw"))) inline

// Each pixel's alpha (or its complement) on the four 16-bit lanes its
// channels take in the low and the high unpacked half.
struct Alphas16 {
    __m512i lo, hi;
};

VM_AVX512_INLINE Alphas16 AlphasOf(__m512i x)
{
    // Byte 3 (7, 11, 15) of the lane into the low byte of each 16-bit lane;
    // 0xFF zeroes the high one.
    const __m512i lo = _mm512_set4_epi32(static_cast<int>(0xFF07FF07u), static_cast<int>(0xFF07FF07u),
                                         static_cast<int>(0xFF03FF03u), static_cast<int>(0xFF03FF03u));
    const __m512i hi = _mm512_set4_epi32(static_cast<int>(0xFF0FFF0Fu), static_cast<int>(0xFF0FFF0Fu),
                                         static_cast<int>(0xFF0BFF0Bu), static_cast<int>(0xFF0BFF0Bu));
    return {_mm512_shuffle_epi8(x, lo), _mm512_shuffle_epi8(x, hi)};
}

// 255 - alpha: the alphas of the complemented pixels.
VM_AVX512_INLINE Alphas16 InverseAlphasOf(__m512i x) { return AlphasOf(_mm512_ternarylogic_epi32(x, x, x, 0x55)); }

// Channels times factors, divided by 255 rounded to nearest, still widened.
VM_AVX512_INLINE __m512i MulWide(__m512i w, __m512i a)
{
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(w, a), _mm512_set1_epi16(0x80));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

VM_AVX512_INLINE __m512i Mul16(__m512i x, const Alphas16& a)
{
    const __m512i z = _mm512_setzero_si512();
    return _mm512_packus_epi16(MulWide(_mm512_unpacklo_epi8(x, z), a.lo), MulWide(_mm512_unpackhi_epi8(x, z), a.hi));
}

template <int Mode>
VM_AVX512_INLINE __m512i Combine16(__m512i d, __m512i s)
{
    if constexpr (Mode == BLEND_OVER)
        return _mm512_adds_epu8(s, Mul16(d, InverseAlphasOf(s)));
    else if constexpr (Mode == BLEND_KNOCKOUT)
        return Mul16(d, InverseAlphasOf(s));
    else if constexpr (Mode == BLEND_CLIP)
        return Mul16(d, AlphasOf(s));
    else if constexpr (Mode == BLEND_INTERSECTION) {
        // Both products summed widened (at most 510); the pack saturates.
        const __m512i z = _mm512_setzero_si512();
        const Alphas16 ad = AlphasOf(d), ias = InverseAlphasOf(s);
        const __m512i lo = _mm512_add_epi16(MulWide(_mm512_unpacklo_epi8(s, z), ad.lo),
                                            MulWide(_mm512_unpacklo_epi8(d, z), ias.lo));
        const __m512i hi = _mm512_add_epi16(MulWide(_mm512_unpackhi_epi8(s, z), ad.hi),
                                            MulWide(_mm512_unpackhi_epi8(d, z), ias.hi));
        return _mm512_packus_epi16(lo, hi);
    } else if constexpr (Mode == BLEND_ADD)
        return _mm512_adds_epu8(d, s);
    else
        return _mm512_adds_epu8(d, Mul16(s, InverseAlphasOf(d)));
}

// Which of sixteen pixels are not all zero, have some alpha, are opaque.
struct BlockMasks {
    static constexpr __mmask16 kAll = 0xFFFF;
    __mmask16 nonzero, alpha, opaque;
    VM_AVX512_INLINE explicit BlockMasks(__m512i x)
    {
        const __m512i alphas = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
        nonzero = _mm512_test_epi32_mask(x, x);
        alpha = _mm512_test_epi32_mask(x, alphas);
        opaque = _mm512_cmpge_epu32_mask(x, alphas);
    }
};

// Sixteen pixels at d. Over and knockout take the shortcuts of BlockShortcut
// that test the source alone. The other modes compute every block: with the
// arithmetic this cheap, measurements on logo-like pictures found their
// shortcuts (the skipped stores, the branches on this image's pixels, which
// come from memory last) slower than computing, and never faster on
// pictures without transparent or opaque runs.
template <int Mode>
VM_AVX512_INLINE void Block16(uint32_t* d, __m512i s)
{
    if constexpr (Mode == BLEND_OVER) {
        const BlockMasks sm(s);
        if (sm.nonzero == 0)
            return;
        if (sm.opaque == BlockMasks::kAll)
            return _mm512_storeu_si512(d, s);
    } else if constexpr (Mode == BLEND_KNOCKOUT) {
        const BlockMasks sm(s);
        if (sm.alpha == 0)
            return;
        if (sm.opaque == BlockMasks::kAll)
            return _mm512_storeu_si512(d, _mm512_setzero_si512());
    }
    _mm512_storeu_si512(d, Combine16<Mode>(_mm512_loadu_si512(d), s));
}

template <int Mode>
VM_AVX512 void RowsAvx512(uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride, int width, int height)
{
    for (int y = 0; y < height; ++y, d += dstride, s += sstride) {
        int x = 0;
        for (; x + 16 <= width; x += 16)
            Block16<Mode>(d + x, _mm512_loadu_si512(s + x));
        if (x < width) {
            // The end of the row through a lane mask: no byte past it is read
            // or written.
            const __mmask16 m = static_cast<__mmask16>((1u << (width - x)) - 1);
            const __m512i sv = _mm512_maskz_loadu_epi32(m, s + x);
            const __m512i dv = _mm512_maskz_loadu_epi32(m, d + x);
            _mm512_mask_storeu_epi32(d + x, m, Combine16<Mode>(dv, sv));
        }
    }
}

template <int Mode>
__attribute__((target("avx2"))) void RowsAvx2(uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride,
                                              int width, int height)
{
    CompositeRows<Mode>(d, dstride, s, sstride, width, height);
}

bool CpuHas(OverlayKernels kernels)
{
    // Static initialisers may run before the compiler's own CPU probe.
    __builtin_cpu_init();
    switch (kernels) {
    case OverlayKernels::Portable:
        return true;
    case OverlayKernels::Avx2:
        return __builtin_cpu_supports("avx2");
    case OverlayKernels::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
}

#else
bool CpuHas(OverlayKernels kernels) { return kernels == OverlayKernels::Portable; }
#endif

template <int Mode>
void RowsPortable(uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride, int width, int height)
{
    CompositeRows<Mode>(d, dstride, s, sstride, width, height);
}

using RowsFn = void (*)(uint32_t*, size_t, const uint32_t*, size_t, int, int);

// One kernel per mode, in the order of ModeIndex.
#define VM_MODE_TABLE(ROWS)                                                                            \
    {                                                                                                  \
        &ROWS<BLEND_OVER>, &ROWS<BLEND_KNOCKOUT>, &ROWS<BLEND_CLIP>, &ROWS<BLEND_INTERSECTION>,        \
            &ROWS<BLEND_ADD>, &ROWS<kReverseOver>                                                      \
    }

constexpr RowsFn kPortable[6] = VM_MODE_TABLE(RowsPortable);
#if VM_X86_KERNELS
constexpr RowsFn kAvx2[6] = VM_MODE_TABLE(RowsAvx2);
constexpr RowsFn kAvx512[6] = VM_MODE_TABLE(RowsAvx512);
#endif

// Any other mode puts this image in front.
int ModeIndex(int mode) { return (mode >= BLEND_OVER && mode <= BLEND_ADD) ? mode : 5; }

const RowsFn* Table(OverlayKernels kernels)
{
#if VM_X86_KERNELS
    if (kernels == OverlayKernels::Avx512)
        return kAvx512;
    if (kernels == OverlayKernels::Avx2)
        return kAvx2;
#endif
    (void)kernels;
    return kPortable;
}

const OverlayKernels g_best = CpuHas(OverlayKernels::Avx512) ? OverlayKernels::Avx512
                              : CpuHas(OverlayKernels::Avx2) ? OverlayKernels::Avx2
                                                             : OverlayKernels::Portable;

}  // namespace

bool OverlayKernelsRunHere(OverlayKernels kernels) { return CpuHas(kernels); }

namespace {

// Splitting the rows over two cores pays from this many pixels on (see
// bench/OverlaySplitBench): 0.7-0.95 x one thread at 1024 x 1024, 0.5-0.8 x
// from 1448 x 1448; at 512 x 512 waking the second core costs more than the
// half of the rows it takes (1.15-1.25 x).
constexpr int64_t kSplitPixels = 1 << 20;
// Pieces of about a megabyte of each image, and at least eight of them, so
// that a second core that wakes late still gets a fair share.
constexpr int kPiecePixels = 1 << 18;

int PieceRows(int width, int height) { return std::max(1, std::min(kPiecePixels / width, (height + 7) / 8)); }

// Overlay of src's pixels within `part` (clipped to src), placed at pos + part's top-left.
int OverlayArea(SImage& dst, const SImage& src, IRect part, IPoint pos, int mode, OverlayKernels kernels,
                OverlayThreads threads)
{
    if (!VM_CHECK(CpuHas(kernels)))
        return 0;
    const int w = dst.w, h = dst.h;
    uint32_t* const buf = dst.buf;
    part = part.Intersect(src.Bounds());
    const IRect area = part.IsEmpty() ? IRect{}
                                      : dst.Bounds().Intersect({pos.x + part.left, pos.y + part.top,
                                                                pos.x + part.right, pos.y + part.bottom});
    // Nothing overlaps: every mode leaves this image alone, the clipping mask
    // included (its clearing belongs to the composition it goes with).
    if (area.IsEmpty() || !buf || !src.buf)
        return 1;
    const SImage& img = src;
    const IPoint p2{area.left - pos.x, area.top - pos.y};
    if (!VM_CHECK_NAMED("(p2.x>=0)&&(p2.y>=0)&&(p2.x<img.w)&&(p2.y<img.h)",
                        (p2.x >= 0) && (p2.y >= 0) && (p2.x < img.w) && (p2.y < img.h)))
        return 0;

    if (mode == BLEND_CLIP) {
        // A clipping mask keeps only what the source covers.
        const size_t rowBytes = static_cast<size_t>(w) * 4;
        if (area.top > 0)
            std::memset(buf, 0, rowBytes * area.top);
        if (area.bottom < h)
            std::memset(dst.Row(area.bottom), 0, rowBytes * (h - area.bottom));
        for (int y = area.top; y < area.bottom; ++y) {
            std::memset(dst.Row(y), 0, static_cast<size_t>(area.left) * 4);
            std::memset(dst.Row(y) + area.right, 0, static_cast<size_t>(w - area.right) * 4);
        }
    }
    const RowsFn rows = Table(kernels)[ModeIndex(mode)];
    uint32_t* const d = dst.Row(area.top) + area.left;
    const uint32_t* const s = img.Row(p2.y) + p2.x;
    const size_t dstride = static_cast<size_t>(w), sstride = static_cast<size_t>(img.w);
    const int width = area.Width(), height = area.Height();
    const bool split = threads == OverlayThreads::Both ||
                       (threads == OverlayThreads::Auto && int64_t{width} * height >= kSplitPixels);
    if (!split) {
        rows(d, dstride, s, sstride, width, height);
        return 1;
    }
    // Rows are independent: any split gives the same pixels.
    SecondCore::ForEachPiece(height, PieceRows(width, height), [&](int first, int last) {
        rows(d + first * dstride, dstride, s + first * sstride, sstride, width, last - first);
    });
    return 1;
}

}  // namespace

int SImage::Overlay(const SImage& src, IPoint pos, int mode) { return OverlayWith(*this, src, pos, mode, g_best); }

int SImage::OverlayPart(const SImage& src, const IRect& part, IPoint pos, int mode)
{
    // A clipping mask clears this image outside the whole source.
    if (mode == BLEND_CLIP)
        return Overlay(src, pos, mode);
    return OverlayArea(*this, src, part, pos, mode, g_best, OverlayThreads::Auto);
}

int OverlayWith(SImage& dst, const SImage& src, IPoint pos, int mode, OverlayKernels kernels, OverlayThreads threads)
{
    return OverlayArea(dst, src, src.Bounds(), pos, mode, kernels, threads);
}

IRect SImage::InkBounds() const
{
    if (!buf || w <= 0 || h <= 0)
        return {};
    auto rowHasInk = [this](int y) {
        const uint32_t* p = Row(y);
        uint32_t any = 0;
        for (int x = 0; x < w; ++x)
            any |= p[x];
        return any != 0;
    };
    int top = 0, bottom = h;
    while (top < h && !rowHasInk(top))
        ++top;
    if (top == h)
        return {};
    while (!rowHasInk(bottom - 1))
        --bottom;
    // Each row is searched only beyond the columns already known to hold ink.
    int left = w, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* p = Row(y);
        for (int x = 0; x < left; ++x)
            if (p[x]) {
                left = x;
                break;
            }
        for (int x = w - 1; x >= right; --x)
            if (p[x]) {
                right = x + 1;
                break;
            }
    }
    return {left, top, right, bottom};
}
