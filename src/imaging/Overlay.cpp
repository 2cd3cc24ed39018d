// Overlay: premultiplied 8-bit Porter-Duff composition of a source image into
// this one.
//
// Every product of two 8-bit values is rounded to nearest (x*y/255 exactly,
// the t + (t >> 8) trick) and sums saturate at 255, which is what pixman's
// 8-bit operators compute; tests hold this code to that model bit for bit.
// The kernels work on two channels per 32-bit lane (red/blue and
// alpha/green) so that GCC's vector extensions turn eight pixels into one
// AVX2 register; blocks of eight whose source is all transparent or all
// opaque take a shortcut, which is most of a logo.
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

constexpr uint32_t kLaneMask = 0x00FF00FFu;

// x * a / 255 rounded to nearest on all four channels; a is 0..255 per lane.
template <class T>
[[gnu::always_inline]] inline T Mul(const T& x, const T& a)
{
    T rb = (x & kLaneMask) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLaneMask)) >> 8) & kLaneMask;
    T ag = ((x >> 8) & kLaneMask) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & kLaneMask)) & ~kLaneMask;
    return rb | ag;
}

// Channel-wise x + y saturated at 255.
template <class T>
[[gnu::always_inline]] inline T AddSat(const T& x, const T& y)
{
    T rb = (x & kLaneMask) + (y & kLaneMask);
    rb = (rb | (0x01000100u - ((rb >> 8) & kLaneMask))) & kLaneMask;
    T ag = ((x >> 8) & kLaneMask) + ((y >> 8) & kLaneMask);
    ag = (ag | (0x01000100u - ((ag >> 8) & kLaneMask))) & kLaneMask;
    return rb | (ag << 8);
}

typedef uint8_t B32 __attribute__((vector_size(32)));

// The same on eight pixels: x + min(y, 255 - x) per byte is one unsigned
// minimum and one add, the cheapest saturating add without intrinsics.
[[gnu::always_inline]] inline V8 AddSat(const V8& x, const V8& y)
{
    const B32 a = reinterpret_cast<const B32&>(x);
    const B32 b = reinterpret_cast<const B32&>(y);
    const B32 room = ~a;
    const B32 sum = a + (b < room ? b : room);
    return reinterpret_cast<const V8&>(sum);
}

template <int Mode, class T>
[[gnu::always_inline]] inline T Combine(const T& d, const T& s)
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

constexpr int kReverseOver = -1;

// What a block of eight source pixels lets us skip.
enum class Shortcut { None, Keep, Clear, CopySource };

template <int Mode>
[[gnu::always_inline]] inline Shortcut BlockShortcut(const uint32_t* d, const uint32_t* s)
{
    uint64_t q[4];
    std::memcpy(q, s, sizeof q);
    const uint64_t any = q[0] | q[1] | q[2] | q[3];
    const uint64_t all = q[0] & q[1] & q[2] & q[3];
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    const bool zero = any == 0;
    const bool opaque = (all & kAlphas) == kAlphas;
    if constexpr (Mode == BLEND_OVER)
        return zero ? Shortcut::Keep : opaque ? Shortcut::CopySource : Shortcut::None;
    else if constexpr (Mode == BLEND_KNOCKOUT)
        return zero ? Shortcut::Keep : opaque ? Shortcut::Clear : Shortcut::None;
    else if constexpr (Mode == BLEND_CLIP)
        return opaque ? Shortcut::Keep : zero ? Shortcut::Clear : Shortcut::None;
    else if constexpr (Mode == BLEND_INTERSECTION)
        return zero ? Shortcut::Keep : Shortcut::None;
    else {
        if (zero)
            return Shortcut::Keep;
        uint64_t p[4];
        std::memcpy(p, d, sizeof p);
        return ((p[0] & p[1] & p[2] & p[3] & kAlphas) == kAlphas) ? Shortcut::Keep : Shortcut::None;
    }
}

template <int Mode>
[[gnu::always_inline]] inline void CompositeRows(uint32_t* d, size_t dstride, const uint32_t* s, size_t sstride,
                                                 int width, int height)
{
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
                std::memset(d + x, 0, 32);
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
