// Drawing into the back buffers of the custom-drawn controls: lines, bevels,
// the checkerboard behind transparent colours, the selection marquee, the
// disabled look, colour ramps and gradient fills, hover and tint looks.
// Everything clips to the image; colour words are used as given.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Check.h"
#include "imaging/SImage.h"

namespace {

// Returns the byte at bit offset shift as 0..255: 0 is blue, 8 green, 16 red and 24 alpha.
uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 255; }

// Mixes each colour channel of col and dst by ac/255, treating col's colour as not yet scaled by
// its alpha; the result's alpha is the sum of both alphas, capped at 255. For example 0x80FFFFFF
// on opaque black gives 0xFF808080.
uint32_t BlendOnto(uint32_t dst, uint32_t col)
{
    const uint32_t ac = col >> 24;
    const uint32_t a = std::min<uint32_t>(255, (dst >> 24) + ac);
    uint32_t out = a << 24;
    for (int s = 0; s < 24; s += 8)
        out |= ((Ch(col, s) * ac + Ch(dst, s) * (255 - ac)) / 255) << s;
    return out;
}

// Adds d to each colour channel, clamped to 0..255, and always writes alpha 255, so a shaded pixel
// is opaque whatever it was before.
uint32_t Shade(uint32_t p, int d)
{
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
        out |= static_cast<uint32_t>(std::clamp(static_cast<int>(Ch(p, s)) + d, 0, 255)) << s;
    return out;
}

}  // namespace

// --- lines --------------------------------------------------------------------

void SImage::HLine(int y, int x0, int x1, uint32_t color) { FillRect({x0, y, x1, y + 1}, color); }

void SImage::VLine(int x, int y0, int y1, uint32_t color) { FillRect({x, y0, x + 1, y1}, color); }

// The span is half-open (x0 drawn, x1 not) and clipped to the row; a row outside the image draws
// nothing. The vertical and shading helpers below clip the same way.
void SImage::BlendHLine(int y, int x0, int x1, uint32_t color)
{
    if (!buf || y < 0 || y >= h)
        return;
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
        Row(y)[x] = BlendOnto(Row(y)[x], color);
}

void SImage::BlendVLine(int x, int y0, int y1, uint32_t color)
{
    if (!buf || x < 0 || x >= w)
        return;
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
        Row(y)[x] = BlendOnto(Row(y)[x], color);
}

void SImage::ShadeHLine(int y, int x0, int x1, int d)
{
    if (!buf || y < 0 || y >= h)
        return;
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
        Row(y)[x] = Shade(Row(y)[x], d);
}

void SImage::ShadeVLine(int x, int y0, int y1, int d)
{
    if (!buf || x < 0 || x >= w)
        return;
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
        Row(y)[x] = Shade(Row(y)[x], d);
}

// --- bevels ---------------------------------------------------------------------

void SImage::Bevel(const IRect& r, int sides, int style, int d)
{
    // Style 0 lightens top/left and darkens bottom/right by d, style 1 does the reverse, style 2
    // darkens all four edges and any other style lightens all four; a negative d inverts each
    // case.
    int t = d, b = d;  // shades of the top/left and bottom/right edges
    if (style == 0)
        b = -d;
    else if (style == 1)
        t = -d;
    else if (style == 2)
        t = b = -d;
    // With all four sides every edge leaves one corner to its neighbour, going
    // round, so that no corner pixel is shaded twice.
    const bool ring = (sides & 15) == 15;
    // With c = 1 the left edge takes the bottom-left corner, the top edge the top-left, the right
    // edge the top-right and the bottom edge the bottom-right. With fewer sides, two drawn edges
    // that meet both shade their shared corner.
    const int c = ring ? 1 : 0;
    if (sides & 4)
        ShadeVLine(r.left, r.top + c, r.bottom, t);
    if (sides & 1)
        ShadeHLine(r.top, r.left, r.right - c, t);
    if (sides & 8)
        ShadeVLine(r.right - 1, r.top, r.bottom - c, b);
    if (sides & 2)
        ShadeHLine(r.bottom - 1, r.left + c, r.right, b);
}

// The outer bevel is drawn first, then the inner one on r.Inflate(-1) with the same sides and d;
// only the styles differ.
void SImage::DoubleBevel(const IRect& r, int sides, int outerStyle, int innerStyle, int d)
{
    Bevel(r, sides, outerStyle, d);
    Bevel(r.Inflate(-1), sides, innerStyle, d);
}

// --- patterns -------------------------------------------------------------------

void SImage::Checkerboard(const IRect& r, int cell)
{
    if (!buf || cell <= 0)
        return;
    const IRect c = r.Intersect(Bounds());
    for (int y = c.top; y < c.bottom; ++y) {
        // Parities count from r's own corner, not from the clipped one, so a partly visible board
        // keeps its cells in place; the cell at r's top-left gets 0xFFE6E6E6.
        const int rowParity = ((y - r.top) / cell) & 1;
        uint32_t* row = Row(y);
        for (int x = c.left; x < c.right; ++x)
            row[x] = ((((x - r.left) / cell) & 1) ^ rowParity) ? 0xFF808080u : 0xFFE6E6E6u;
    }
}

int SImage::DashedRect(int x, int y, int width, int height, int phase)
{
    // Brings phase into 0..9 even when it is negative (-3 gives 7). Steps 0..3 of each period of
    // ten are black and steps 4..9 white.
    int p = ((phase % 10) + 10) % 10;
    if (width <= 0 || height <= 0)
        return p;
    // The phase advances for every perimeter pixel, drawn or clipped, so the dashes stay
    // continuous where the rectangle leaves the image.
    auto dot = [&](int px, int py) {
        if (buf && px >= 0 && py >= 0 && px < w && py < h)
            Row(py)[px] = p < 4 ? 0xFF000000u : 0xFFFFFFFFu;
        p = (p + 1) % 10;
    };
    // The walk runs clockwise from the top-left and visits each perimeter pixel once,
    // 2*width+2*height-4 of them when both sides exceed one. The returned phase follows the last
    // pixel, so feeding it to the next call continues the pattern.
    const int right = x + width - 1, bottom = y + height - 1;
    for (int i = x; i <= right; ++i)
        dot(i, y);
    for (int j = y + 1; j <= bottom; ++j)
        dot(right, j);
    if (bottom > y)
        for (int i = right - 1; i >= x; --i)
            dot(i, bottom);
    if (right > x)
        for (int j = bottom - 1; j > y; --j)
            dot(x, j);
    return p;
}

void SImage::Fade()
{
    if (!buf)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(buf);
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // All four bytes scale by 150/256, so colour stays in proportion to alpha; 255 becomes 149.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((bytes[i] * 150) >> 8);
}

// --- ramps and gradients -------------------------------------------------------

void SImage::ColorRamp(uint32_t* out, int n, uint32_t from, uint32_t to, float curve)
{
    if (n <= 0)
        return;
    // A one-entry ramp sits at position 0 (the first colour).
    auto position = [n](int i) { return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0; };
    // Interpolates all four channels, alpha included, then truncates; a bias of 0.5 turns the
    // truncation into rounding.
    auto mix = [from, to](double s, double bias) {
        uint32_t v = 0;
        for (int sh = 0; sh < 32; sh += 8)
            v |= static_cast<uint32_t>(static_cast<int>(s * Ch(to, sh) + (1 - s) * Ch(from, sh) + bias)) << sh;
        return v;
    };
    // A positive curve stretches the linear ramp about its middle and clamps it. With curve 2 and
    // n 5, positions 0, 0.25, 0.5, 0.75 and 1 give s 0, 0, 0.5, 1, 1. Below 1 the ends fall short
    // of from and to; curve 0.5 gives s 0.25 for the first entry.
    if (curve > 0) {
        for (int i = 0; i < n; ++i) {
            const double t = std::clamp((2 * position(i) - 1) * curve, -1.0, 1.0);
            out[i] = mix((t + 1) / 2, 0.5);
        }
        return;
    }
    // The quadratic Bezier from (0,0) to (1,1) with control point (-x, x+1),
    // as a polyline of ten segments.
    double px[11], py[11];
    // At curve 0 the control point is (0,1) and the ramp eases out, with position 0.25 giving s
    // 0.75. At -0.5 the control point lies on the diagonal and the ramp is linear; below that the
    // ramp eases in.
    const double cx = -curve, cy = curve + 1;
    for (int k = 0; k <= 10; ++k) {
        const double t = k / 10.0;
        px[k] = 2 * t * (1 - t) * cx + t * t;
        py[k] = 2 * t * (1 - t) * cy + t * t;
    }
    for (int i = 0; i < n; ++i) {
        const double u = position(i);
        double s = u;
        // Segments are matched by their x range in either direction, since for curve below -1 the
        // control x passes 1 and the polyline turns back. The first segment that contains u gives
        // s by linear interpolation.
        for (int k = 0; k < 10; ++k) {
            const double x0 = std::min(px[k], px[k + 1]), x1 = std::max(px[k], px[k + 1]);
            if (u >= x0 && u <= x1) {
                const double span = px[k + 1] - px[k];
                s = span != 0 ? py[k] + (u - px[k]) / span * (py[k + 1] - py[k]) : py[k + 1];
                break;
            }
        }
        out[i] = mix(std::clamp(s, 0.0, 1.0), 0.0);
    }
}

void SImage::GradientRect(int x, int y, int width, int height, uint32_t from, uint32_t to, float angle, float curve)
{
    if (!buf || width <= 0 || height <= 0)
        return;
    // The angle is in radians; cos and sin are in 16.16 fixed point. A pixel at offset (j, i)
    // projects to (j*cs + i*sn) >> 16.
    const int64_t cs = RoundHalfAway(std::cos(static_cast<double>(angle)) * 65536);
    const int64_t sn = RoundHalfAway(std::sin(static_cast<double>(angle)) * 65536);
    // The projection is linear, so its extremes are at the corners; lo and hi, widened to include
    // 0, keep every index in 0..hi-lo. At angle 0 and width 100 the corners give 0 and 99, and
    // pixel j reads ramp[j].
    const int64_t corners[4] = {0, (cs * (width - 1)) >> 16, (sn * (height - 1)) >> 16,
                                (cs * (width - 1) + sn * (height - 1)) >> 16};
    const int64_t lo = std::min<int64_t>(0, *std::min_element(corners, corners + 4));
    const int64_t hi = std::max<int64_t>(0, *std::max_element(corners, corners + 4));
    std::vector<uint32_t> ramp(static_cast<size_t>(hi - lo + 1));
    ColorRamp(ramp.data(), static_cast<int>(ramp.size()), from, to, curve);
    (void)PremulColors(ramp.data(), static_cast<int>(ramp.size()));

    const IRect c = IRect{x, y, x + width, y + height}.Intersect(Bounds());
    for (int py = c.top; py < c.bottom; ++py) {
        uint32_t* row = Row(py);
        // Offsets are taken from the unclipped rectangle, so clipping never shifts the gradient.
        const int64_t i = py - y;
        for (int px = c.left; px < c.right; ++px) {
            const int64_t j = px - x;
            const uint32_t e = ramp[static_cast<size_t>((j * cs + i * sn - lo * 65536) >> 16)];
            const uint32_t ea = e >> 24;
            if (ea == 255) {
                row[px] = e;
            } else if (ea != 0) {
                // Partial alpha is laid over as premultiplied source-over, e + d*(256-ea)/256 per
                // channel. An opaque entry replaces the pixel and a transparent one leaves it.
                const uint32_t d = row[px];
                uint32_t v = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    v |= ((Ch(e, sh) + ((Ch(d, sh) * (256 - ea)) >> 8)) & 255) << sh;
                row[px] = v;
            }
        }
    }
}

void SImage::GradientHLine(int y, int x0, int length, uint32_t from, uint32_t to, float curve)
{
    // Half the length is ramped and mirrored back. A length of 7 reads ramp entries 0,1,2,2,1,0
    // and leaves the last pixel undrawn; a length below 2 draws nothing.
    const int half = length / 2;
    if (half <= 0)
        return;
    std::vector<uint32_t> ramp(half);
    ColorRamp(ramp.data(), half, from, to, curve);
    for (int i = 0; i < 2 * half; ++i)
        BlendHLine(y, x0 + i, x0 + i + 1, ramp[i < half ? i : 2 * half - 1 - i]);
}

void SImage::GradientVLine(int x, int y0, int length, uint32_t from, uint32_t to, float curve)
{
    const int half = length / 2;
    if (half <= 0)
        return;
    std::vector<uint32_t> ramp(half);
    ColorRamp(ramp.data(), half, from, to, curve);
    for (int i = 0; i < 2 * half; ++i)
        BlendVLine(x, y0 + i, y0 + i + 1, ramp[i < half ? i : 2 * half - 1 - i]);
}

// --- copies and tints ------------------------------------------------------------

void SImage::MixedCopy(SImage& dst, IPoint pos) const
{
    if (!VM_CHECK(dst.buf != NULL) || !buf)
        return;
    const IRect target = IRect{pos.x, pos.y, pos.x + w, pos.y + h}.Intersect(dst.Bounds());
    for (int y = target.top; y < target.bottom; ++y) {
        const uint32_t* s = Row(y - pos.y) + (target.left - pos.x);
        uint32_t* d = dst.Row(y) + target.left;
        for (int x = 0; x < target.Width(); ++x) {
            const uint32_t sa = s[x] >> 24;
            // Alpha rises by 100, capped at 255, so even a transparent source pixel leaves alpha
            // 100. Colours mix 31:20 source to destination whatever the alphas, so 255 over 0
            // gives 155.
            uint32_t v = (sa < 156 ? sa + 100 : 255) << 24;
            for (int sh = 0; sh < 24; sh += 8)
                v |= ((Ch(s[x], sh) * 31 + Ch(d[x], sh) * 20) / 51) << sh;
            d[x] = v;
        }
    }
}

void SImage::TintRect(const IRect& r, uint32_t color, int kind)
{
    if (!buf || (kind != 1 && kind != 3))
        return;
    const IRect c = r.Intersect(Bounds());
    const uint32_t ac = color >> 24;
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = Row(y);
        for (int x = c.left; x < c.right; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t v;
            // Kind 1 lays the tint over the pixel, alpha included; with ac 255 the pixel's share
            // truncates to zero and the tint colour results.
            if (kind == 1) {
                v = (((a * (256 - ac)) >> 8) + ac) << 24;
                for (int sh = 0; sh < 24; sh += 8)
                    v |= ((((Ch(p, sh) * (256 - ac)) >> 8) + ((Ch(color, sh) * (ac + 1)) >> 8)) & 255) << sh;
            } else {
                // Kind 3 skips transparent pixels, keeps alpha and weights the tint by the pixel's
                // alpha. With alpha 255, a zero channel and tint 255 at ac 128, the channel
                // becomes 127.
                if (a == 0)
                    continue;
                v = a << 24;
                for (int sh = 0; sh < 24; sh += 8)
                    v |= (((Ch(p, sh) * (256 - ac) + a * ((Ch(color, sh) * (ac + 1)) >> 8)) >> 8) & 255) << sh;
            }
            row[x] = v;
        }
    }
}

void SImage::TintOutside(const IRect& r, uint32_t color)
{
    // The inner rectangle clipped to the image, so that the four bands never overlap.
    const int top = std::clamp(r.top, 0, h), bottom = std::clamp(r.bottom, top, h);
    const int left = std::clamp(r.left, 0, w), right = std::clamp(r.right, left, w);
    // An inner rectangle wholly outside the image clamps to an empty one on an edge, and one band
    // then tints the whole image; r.top beyond h gives top = bottom = h.
    TintRect({0, 0, w, top}, color, 3);
    TintRect({0, bottom, w, h}, color, 3);
    TintRect({0, top, left, bottom}, color, 3);
    TintRect({right, top, w, bottom}, color, 3);
}
