// The emboss's part of the effect stack: the light and blur after the view,
// the working rectangle, and the shading of the layer's pixels (raster) or of
// the shared inner-effects image (vector export).
#include "effects/FiEmboss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/Check.h"
#include "effects/EmbossCommon.h"
#include "effects/ShadowGlowCommon.h"

namespace {

// The light offset is limited to 100 pixels, like the shadow distances.
constexpr float kMaxDistance = 100;
// soften x view scale, held like the shadows' blur radius. The control offers
// 1..10 pixels; a larger value from a file would grow the mask (3 radii on
// every side) and the time of every repaint without end.
constexpr double kMaxSoften = 100;

int RoundBlur(double v) { return RoundHalfAway(std::clamp(v, -1e6, 1e6)); }

}  // namespace

void FiEmboss::Update(const Matrix4& V)
{
    // The average length of the images of the two unit axes.
    const double sView = (std::hypot(V[0], V[1]) + std::hypot(V[4], V[5])) / 2;

    vsize = size;
    vangle = angle;
    if (size != 0) {
        const double x = size * std::cos(static_cast<double>(angle));
        const double y = size * std::sin(static_cast<double>(angle));
        const double vx = V[0] * x + V[4] * y;
        const double vy = V[1] * x + V[5] * y;
        const double length = std::hypot(vx, vy);
        // A singular view has no direction to give; the light stays as set.
        if (length > 0 && std::isfinite(length)) {
            double a = std::acos(std::clamp(vx / length, -1.0, 1.0));
            if (vy < 0)
                a = 2 * std::numbers::pi - a;
            vsize = static_cast<float>(std::min(length, 1e30));
            vangle = static_cast<float>(a);
        }
    }

    const double softened = soften * sView;
    vsoften = static_cast<float>(softened > 0 ? std::min(softened, kMaxSoften) : 0.0);
    // Deeper profiles and the contours with more turns need a smoother slope.
    double b = vsoften;
    if (depth > 255)
        b += 1;
    if (contour == 3)
        b += 1;
    else if (contour >= 4 && contour <= 6)
        b += 2;
    blur = static_cast<float>(b);
    reach = std::max(1, RoundBlur(b));

    const double distance = std::clamp(vsize, -kMaxDistance, kMaxDistance);
    dx = RoundHalfAway(std::cos(static_cast<double>(vangle)) * distance);
    dy = RoundHalfAway(std::sin(static_cast<double>(vangle)) * distance);
}

void FiEmboss::Clip(IRect& clip, const IRect& ebox, const IRect& visible)
{
    rclip = {};
    if (!enable || ebox.IsEmpty())
        return;
    using shadow_glow::GrowRect;
    // The heights are the coverage (all inside ebox) blurred by two box
    // passes of radius R, so they vanish beyond ebox grown by 2R; a mask edge
    // at 3R from ebox reads only true zeros, which is why the whole object's
    // heights mask stops there, and so does the shaded area.
    const IRect shadedArea = GrowRect(ebox, 3 * reach);
    const IRect shaded = visible.Intersect(shadedArea);
    if (shaded.IsEmpty())
        return;
    // The shading at p samples the heights at p + (dx, dy) and p - (dx, dy);
    // a sample where the heights vanish reads the table's entry 0 from
    // outside the mask, which is exact.
    const int ax = std::abs(dx), ay = std::abs(dy);
    const IRect samples =
        IRect{shaded.left - ax, shaded.top - ay, shaded.right + ax, shaded.bottom + ay}.Intersect(
            GrowRect(ebox, 2 * reach));
    if (samples.IsEmpty())
        return;
    // The samples' heights need the coverage 2R around them. The mask covers
    // the shaded part in view as well (EmbossShade shades the mask's area)
    // and never reaches past the shaded area, so that each pixel is shaded
    // or not whatever part of the object is in view.
    const IRect heights = GrowRect(samples, 2 * reach).Union(shaded).Intersect(shadedArea);
    const IRect coverage = heights.Intersect(ebox);
    if (!coverage.IsEmpty())
        clip = clip.Union(coverage);
    rclip = heights;
}

void FiEmboss::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const
{
    if (!enable || rclip.IsEmpty() || !layer.buf || !ai.buf)
        return;
    AlphaMask heights;
    if (!VM_CHECK_NAMED("ai.Init(ri.Width(),ri.Height())!=NULL",
                        heights.Init(rclip.Width(), rclip.Height()) != nullptr))
        return;
    heights.Paste(ai, aiPos.x - rclip.left, aiPos.y - rclip.top);
    if (heights.Blur(blur, heights) != 0)
        return;
    int32_t table[256];
    EmbossHeightTable(contour, depth, op, table);
    heights.EmbossShade(layer, {rclip.left + origin.x, rclip.top + origin.y}, table,
                        std::clamp(vsize, -kMaxDistance, kMaxDistance), vangle);
}

int FiEmboss::ExportCr(SImage& si, const NdOutline& wol, float op) const
{
    if (!enable || wol.IsEmpty() || !si.buf)
        return 0;
    const IRect r0 = wol.PixelBounds(0);
    const IRect r1 = r0.Inflate(3 * RoundBlur(blur));
    AlphaMask heights;
    if (!VM_CHECK_NAMED("ai.Init(ri.Width(),ri.Height())!=NULL",
                        heights.Init(r1.Width(), r1.Height()) != nullptr))
        return 1;
    // Render moves the points to the mask and back: the outline is unchanged
    // afterwards. An outline too complex for the rasteriser is not a program
    // error (the object itself cannot be drawn either), so it is not reported.
    if (const int e = const_cast<NdOutline&>(wol).Render(heights, {r1.left, r1.top}))
        return e;
    if (const int e = heights.Blur(blur, heights))
        return e;
    int32_t table[256];
    EmbossHeightTable(contour, depth, op, table);
    heights.EmbossShade(si, {r1.left - r0.left, r1.top - r0.top}, table,
                        std::clamp(vsize, -kMaxDistance, kMaxDistance), vangle);
    return 0;
}
