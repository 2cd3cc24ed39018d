// The stroke's part of the effect stack: the stroke outline built from the
// world outline, its raster paint (the mode decides which half of the band
// shows) and its vector paint.
#include "effects/FiStroke.h"

#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "effects/FillPaint.h"

namespace {

// 2^22 outline units = 65,536 pixels, far wider than any canvas. A size read
// from a file can be any finite float; FreeType's rasteriser refuses outlines
// reaching past 2^24 units (262,144 pixels), so a wider band would silently
// vanish instead of covering the layer.
constexpr double kMaxRadius = 4194304.0;

int PaintModeOf(int32_t style)
{
    switch (style) {
    case STROKE_OUTSIDE:
        return PAINT_BEHIND;  // the object's pixels stay on top: the outer half shows
    case STROKE_INSIDE:
        return PAINT_ATOP;  // only where the object has pixels: the inner half
    default:
        return PAINT_OVER;
    }
}

int ClampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL));
}

}  // namespace

bool FiStroke::Update(const Matrix4& M, const NdOutline& wol, IRect& bounds, float hx, float hy)
{
    if (!enable)
        return true;

    // The average length of the images of the two unit axes.
    const float sObj = (std::hypot(M[0], M[1]) + std::hypot(M[4], M[5])) / 2;
    radius = sObj * size / 10;
    double r = radius;
    if (!(r > 0))
        r = 0;
    r = std::min(r, kMaxRadius);

    rect = {};
    // An object without outline (a text of spaces, say) has nothing to
    // stroke; keeping the stroke on lets it return with the outline.
    if (wol.IsEmpty()) {
        sol.v.Free();
        return true;
    }
    if (sol.v.Stroke(r, wol) != 0) {
        // More than 32,000 points or an empty band: off for good, as saved.
        enable = 0;
        sol.v.Free();
        return false;
    }
    rect = sol.v.PixelBounds(0);
    bounds = bounds.Union(rect);
    GradientEnds(M, fill, gangle, gscale, 0, 0, hx, hy, ga, gb);
    return true;
}

void FiStroke::Render(SImage& layer, IPoint origin, float op) const
{
    if (!enable || sol.v.IsEmpty() || !layer.buf || rect.IsEmpty())
        return;
    const IRect strokeInLayer{ClampToInt(static_cast<long long>(rect.left) + origin.x),
                              ClampToInt(static_cast<long long>(rect.top) + origin.y),
                              ClampToInt(static_cast<long long>(rect.right) + origin.x),
                              ClampToInt(static_cast<long long>(rect.bottom) + origin.y)};
    const IRect paintArea = layer.Bounds().Intersect(strokeInLayer);
    if (paintArea.IsEmpty())
        return;

    AlphaMask band;
    if (!VM_CHECK_NAMED("ai.Init(ri.Width(),ri.Height())!=NULL",
                        band.Init(paintArea.Width(), paintArea.Height()) != nullptr))
        return;
    // Render moves the points to the mask and back: the outline is unchanged
    // afterwards. A failure (an outline too complex for the rasteriser) is
    // not a program error; the band is then simply not painted.
    NdOutline& outline = const_cast<NdOutline&>(sol.v);
    if (outline.Render(band, {paintArea.left - origin.x, paintArea.top - origin.y}) != 0)
        return;

    const FillPaint paint{fill, color, gd, ga, gb};
    PaintThroughMask(layer, band, {paintArea.left, paintArea.top}, origin, paint, opacity * op, PaintModeOf(style));
}

int FiStroke::Export(cairo_t* cr, SvgWriter* svg, float op) const
{
    if (!enable || sol.v.IsEmpty())
        return 0;
    const FillPaint paint{fill, color, gd, ga, gb};
    if (cr) {
        if (const long e = VM_CHECK_CODE_NAMED("ol.Export(cr,NULL)", sol.v.Export(cr, nullptr)))
            return static_cast<int>(e);
        if (const int e = ExportPaint(cr, nullptr, paint, opacity * op, nullptr, /*fillPath=*/true)) {
            cairo_new_path(cr);
            return e;
        }
    }
    if (svg) {
        if (const long e = VM_CHECK_CODE_NAMED("ol.Export(NULL,svg)", sol.v.Export(nullptr, svg)))
            return static_cast<int>(e);
        return ExportPaint(nullptr, svg, paint, opacity * op, nullptr, /*fillPath=*/true);
    }
    return 0;
}
