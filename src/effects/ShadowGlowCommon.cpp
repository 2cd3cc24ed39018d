// The shared steps of the shadows and glows.
#include "effects/ShadowGlowCommon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Check.h"
#include "effects/StyleValue.h"
#include "imaging/ContourSpline.h"

namespace shadow_glow {

namespace {

int SaturateInt(long long v)
{
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

float AxisScale(const Matrix4& V) { return (std::hypot(V[0], V[1]) + std::hypot(V[4], V[5])) / 2; }

BlurSize DeriveBlur(float vsize)
{
    BlurSize b;
    // NaN and negative sizes blur nothing.
    b.r = vsize > 0 ? std::min(vsize, kMaxPixels) : 0.0f;
    b.rounded = static_cast<int>(std::floor(b.r + 0.5f));
    b.reach = std::max(1, b.rounded);
    return b;
}

ShadowOffset DeriveOffset(const Matrix4& V, float distance, float angle)
{
    ShadowOffset o;
    o.vdist = distance;
    o.vangle = angle;
    if (distance != 0) {
        const float ox = distance * std::cos(angle);
        const float oy = distance * std::sin(angle);
        const float x = V[0] * ox + V[4] * oy;
        const float y = V[1] * ox + V[5] * oy;
        const float length = std::sqrt(x * x + y * y);
        // A singular view maps the offset to nothing: no direction to take.
        if (length > 0 && std::isfinite(length)) {
            float a = std::acos(std::clamp(x / length, -1.0f, 1.0f));
            if (y < 0)
                a = static_cast<float>(2 * kStylePi) - a;
            o.vdist = length;
            o.vangle = a;
        } else {
            o.vdist = 0;
        }
    }
    // Capped before rounding: also keeps a huge distance from a file in range.
    const float d = std::isfinite(o.vdist) ? std::min(o.vdist, kMaxPixels) : 0.0f;
    o.dx = RoundHalfAway(std::cos(o.vangle) * d);
    o.dy = RoundHalfAway(std::sin(o.vangle) * d);
    return o;
}

IRect ShiftRect(const IRect& r, int dx, int dy)
{
    return {SaturateInt(static_cast<long long>(r.left) + dx), SaturateInt(static_cast<long long>(r.top) + dy),
            SaturateInt(static_cast<long long>(r.right) + dx), SaturateInt(static_cast<long long>(r.bottom) + dy)};
}

IRect GrowRect(const IRect& r, int d)
{
    return {SaturateInt(static_cast<long long>(r.left) - d), SaturateInt(static_cast<long long>(r.top) - d),
            SaturateInt(static_cast<long long>(r.right) + d), SaturateInt(static_cast<long long>(r.bottom) + d)};
}

IRect OffsetWorkingRect(IRect& rclip, const IRect& ebox, const IRect& visible, int dx, int dy, int reach)
{
    // The mask is read at the visible area shifted back by the offset. Its
    // blur (two box passes of radius R) is exact 2R inside any edge, and at
    // an edge 3R outside ebox, where the coverage's blur has long vanished;
    // beyond that edge the effect's coverage is 0, which the paint gives
    // pixels outside the mask.
    const IRect read = ShiftRect(visible, -dx, -dy);
    const IRect reachable = GrowRect(ebox, 3 * reach);
    if (visible.IsEmpty() || read.Intersect(reachable).IsEmpty())
        return {};
    const IRect mask = GrowRect(read, 2 * reach).Intersect(reachable);
    const IRect coverage = mask.Intersect(ebox);
    if (!coverage.IsEmpty())
        rclip = rclip.Union(coverage);
    return mask;
}

double KneeOf(Knee knee, float percent, bool sharp)
{
    const double p = std::isfinite(percent) ? std::clamp(static_cast<double>(percent), 0.0, 100.0) : 0.0;
    if (knee == Knee::Spread)
        return sharp ? 0.98 : 0.98 - 0.9 * p / 100;
    return sharp ? 0.02 : 0.02 + 0.9 * p / 100;
}

void BuildTable(Knee knee, double k, float strength, bool inverted, uint8_t table[256])
{
    double x[4] = {0, 0.02, 0.98, 1};
    double y[4] = {0, 0.02, 0.98, 1};
    if (knee == Knee::Spread)
        x[2] = k;
    else
        x[1] = k;
    ContourSpline spline;
    double c[256];
    if (spline.Build(x, y, 4)) {
        spline.SampleCoverage(c);
    } else {
        // Unreachable with a knee from KneeOf; a straight ramp keeps the paint sane.
        for (int i = 0; i < 256; ++i)
            c[i] = i;
    }
    const double s = std::isfinite(strength) ? strength : 0.0;
    for (int i = 0; i < 256; ++i) {
        const double v = s * (inverted ? 255 - c[i] : c[i]);
        table[i] = static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
    }
}

uint32_t OpaqueColor(const HslColor& color) { return 0xFF000000u | HslToRgb(color); }

void BlurOrClear(AlphaMask& mask, float r)
{
    // Sizes come from files and views: a mask with no room inside the
    // filter's border blurs to nothing rather than to a size failure.
    if (!mask.BlurHasRegion(r)) {
        mask.ClearForBlur();
        return;
    }
    // A failed blur has been reported; the mask is then left as it came out.
    (void)mask.Blur(r, mask);
}

bool BlurredCoverage(AlphaMask& mask, const IRect& rect, const AlphaMask& ai, IPoint aiPos, float r)
{
    if (!VM_CHECK_NAMED("ai.Init(rcont.Width(),rcont.Height())!=NULL",
                        mask.Init(rect.Width(), rect.Height()) != nullptr))
        return false;
    mask.Paste(ai, aiPos.x - rect.left, aiPos.y - rect.top);
    BlurOrClear(mask, r);
    return mask.buf != nullptr;
}

bool BlurredOutline(AlphaMask& mask, const IRect& rect, const NdOutline& outline, float r)
{
    if (!VM_CHECK_NAMED("_ai.Init(rcont.Width(),rcont.Height())!=NULL",
                        mask.Init(rect.Width(), rect.Height()) != nullptr))
        return false;
    if (outline.IsEmpty())
        return true;
    // Render moves the points to the mask and back, so the outline is the same
    // afterwards. A rasteriser failure (an outline too complex for its pool)
    // is not a program error: the mask stays empty.
    if (const_cast<NdOutline&>(outline).Render(mask, {rect.left, rect.top}) != 0)
        return true;
    BlurOrClear(mask, r);
    return mask.buf != nullptr;
}

}  // namespace shadow_glow
