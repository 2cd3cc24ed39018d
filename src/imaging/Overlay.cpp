// Overlay: premultiplied 8-bit Porter-Duff composition of a source image into
// this one.
//
// Every product of two 8-bit values is rounded to nearest (x*y/255 exactly,
// the t + (t >> 8) trick) and sums saturate at 255, which is what pixman's
// 8-bit operators compute; tests hold this code to that model bit for bit.
// The kernels hold eight pixels in one 256-bit GCC vector (one AVX2
// register) and multiply on 16-bit lanes (red/blue and alpha/green pairs).
// Blocks of eight whose pixels are all transparent or all opaque take a
// shortcut, which is most of a logo.
#include <cstring>

#include "base/Check.h"
#include "imaging/SImage.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define VM_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VM_CLONES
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

VM_CLONES void CompositeRect(int mode, uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride, int width,
                             int height)
{
    switch (mode) {
    case BLEND_OVER:
        CompositeRows<BLEND_OVER>(d, dstride, s, sstride, width, height);
        break;
    case BLEND_KNOCKOUT:
        CompositeRows<BLEND_KNOCKOUT>(d, dstride, s, sstride, width, height);
        break;
    case BLEND_CLIP:
        CompositeRows<BLEND_CLIP>(d, dstride, s, sstride, width, height);
        break;
    case BLEND_INTERSECTION:
        CompositeRows<BLEND_INTERSECTION>(d, dstride, s, sstride, width, height);
        break;
    case BLEND_ADD:
        CompositeRows<BLEND_ADD>(d, dstride, s, sstride, width, height);
        break;
    default:
        CompositeRows<kReverseOver>(d, dstride, s, sstride, width, height);
        break;
    }
}

}  // namespace

int SImage::Overlay(const SImage& src, IPoint pos, int mode)
{
    const IRect area = Bounds().Intersect({pos.x, pos.y, pos.x + src.w, pos.y + src.h});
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
            std::memset(Row(area.bottom), 0, rowBytes * (h - area.bottom));
        for (int y = area.top; y < area.bottom; ++y) {
            std::memset(Row(y), 0, static_cast<size_t>(area.left) * 4);
            std::memset(Row(y) + area.right, 0, static_cast<size_t>(w - area.right) * 4);
        }
    }
    CompositeRect(mode, Row(area.top) + area.left, static_cast<size_t>(w), img.Row(p2.y) + p2.x,
                  static_cast<size_t>(img.w), area.Width(), area.Height());
    return 1;
}
