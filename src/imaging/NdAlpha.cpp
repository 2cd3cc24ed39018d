// AlphaMask: ownership, pasting, blur, paint-through and emboss shading.
#include "imaging/AlphaMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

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
