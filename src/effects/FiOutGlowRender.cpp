// The outer glow's part of the effect stack: the outline grown by the spread,
// rendered, blurred and painted behind the object.
#include "effects/FiOutGlow.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "base/Check.h"
#include "effects/ShadowGlowCommon.h"

using namespace shadow_glow;

bool FiOutGlow::Update(const Matrix4& V, const Matrix4& P, const NdOutline& wol, IRect& bounds)
{
    rect = {};
    rcont = {};
    if (!enable)
        return true;
    vsize = size * AxisScale(V);
    const BlurSize blur = DeriveBlur(vsize);
    reach = blur.reach;

    // An object without outline (a text of spaces, say) has nothing to grow;
    // the glow stays on so that it returns with the outline.
    if (wol.IsEmpty()) {
        ol.v.Free();
        return true;
    }
    // Spread scales with the object, in outline units. Held to the 0..100 %
    // the form offers: a file may hold any finite value, and the glow image
    // of an export grows with it.
    const double percent = std::clamp(static_cast<double>(spread), 0.0, 100.0);
    double grow = static_cast<double>(AxisScale(P)) * percent / 5;
    grow = std::isfinite(grow) ? std::clamp(grow, 0.0, kMaxGrowRadius) : 0.0;
    if (ol.v.StrokeOutside(grow, wol) != 0) {
        // More than 32,000 points or an empty border: off for good, as saved.
        enable = 0;
        ol.v.Free();
        return false;
    }
    rect = ol.v.PixelBounds(3 * blur.rounded);
    rcont = rect;
    (void)VM_CHECK_NAMED("rr.UnionRect(rr,rcont)", !(bounds = bounds.Union(rect)).IsEmpty());
    return true;
}

void FiOutGlow::Clip(IRect& /*rclip*/, const IRect& /*ebox*/, const IRect& visible)
{
    // The glow renders its own outline whole, so a margin of 2R (the blur's
    // reach) around the visible area is all the blur needs; it takes nothing
    // from the object's coverage.
    rcont = {};
    if (!enable || ol.v.IsEmpty() || visible.IsEmpty())
        return;
    const IRect working = rect.Intersect(GrowRect(visible, 2 * reach));
    const int rounded = DeriveBlur(vsize).rounded;
    if (working.IsEmpty() || working.Width() < 3 * rounded || working.Height() < 3 * rounded)
        return;
    rcont = working;
}

void FiOutGlow::Render(SImage& layer, IPoint origin, const AlphaMask& /*ai*/, IPoint /*aiPos*/, float op) const
{
    if (!enable || ol.v.IsEmpty() || rcont.IsEmpty() || !layer.buf)
        return;
    const BlurSize blur = DeriveBlur(vsize);
    AlphaMask glowMask;
    if (!BlurredOutline(glowMask, rcont, ol.v, blur.r))
        return;
    uint8_t table[256];
    BuildTable(Knee::Spread, KneeOf(Knee::Spread, spread, false), op * opacity, false, table);
    glowMask.PaintTo(layer, {rcont.left + origin.x, rcont.top + origin.y}, OpaqueColor(color), table, PAINT_BEHIND);
}

int FiOutGlow::Export(cairo_t* cr, SvgWriter* svg, float op) const
{
    if (!enable || ol.v.IsEmpty() || rect.IsEmpty())
        return 0;
    const BlurSize blur = DeriveBlur(vsize);
    SImage si;
    // Create reports a failed allocation itself.
    if (!si.Create(rect.Width(), rect.Height()))
        return -1;
    AlphaMask glowMask;
    if (!BlurredOutline(glowMask, rect, ol.v, blur.r))
        return -1;
    uint8_t table[256];
    BuildTable(Knee::Spread, KneeOf(Knee::Spread, spread, false), op * opacity, false, table);
    glowMask.PaintTo(si, {0, 0}, OpaqueColor(color), table, PAINT_COPY);

    if (cr) {
        cairo_rectangle(cr, rect.left, rect.top, si.w, si.h);
        si.ExportCr(cr, {rect.left, rect.top});
    }
    if (svg)
        svg->image(si, rect.left, rect.top);
    return 0;
}
