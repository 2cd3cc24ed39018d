// The drop shadow's part of the effect stack: the object's coverage, blurred,
// shifted by the view-mapped offset and painted behind the object.
#include "effects/FiOutShad.h"

#include <cairo.h>

#include "base/Check.h"
#include "effects/ShadowGlowCommon.h"

using namespace shadow_glow;

// rcont is cleared first, so a disabled shadow or an empty object leaves no stale area for Render
// to paint.
void FiOutShad::Update(const Matrix4& V, IRect& bounds)
{
    rcont = {};
    if (!enable)
        return;
    // vsize is stored because Render and Export rebuild the blur from it instead of from size.
    vsize = size * AxisScale(V);
    const BlurSize blur = DeriveBlur(vsize);
    reach = blur.reach;
    const ShadowOffset offset = DeriveOffset(V, distance, angle);
    vdist = offset.vdist;
    vangle = offset.vangle;
    dx = offset.dx;
    dy = offset.dy;

    // The shadow reaches 2R past the shifted bounds: two box passes of radius R.
    const IRect objectBounds = bounds;
    // An empty object returns with the offset fields set but bounds unchanged.
    if (objectBounds.IsEmpty())
        return;
    // Example: object x 0..100, dx 10, reach 4 gives 2..118, i.e. shifted to 10..110, then grown
    // by 8 on each side.
    const IRect shadowBounds = GrowRect(ShiftRect(objectBounds, dx, dy), 2 * reach);
    (void)VM_CHECK_NAMED("rr.UnionRect(rr,ra)", !(bounds = bounds.Union(shadowBounds)).IsEmpty());
}

void FiOutShad::Clip(IRect& rclip, const IRect& ebox, const IRect& visible)
{
    // A disabled shadow gets an empty rcont, which makes Render return at once.
    rcont = enable ? OffsetWorkingRect(rclip, ebox, visible, dx, dy, reach) : IRect{};
}

void FiOutShad::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const
{
    if (!enable || rcont.IsEmpty() || !layer.buf)
        return;
    const BlurSize blur = DeriveBlur(vsize);
    AlphaMask shadowMask;
    // If the blurred coverage cannot be built, nothing is painted.
    if (!BlurredCoverage(shadowMask, rcont, ai, aiPos, blur.r))
        return;
    uint8_t table[256];
    // blur.rounded == 0 tells KneeOf there is no blur; op times opacity scales the resulting alpha
    // table.
    BuildTable(Knee::Spread, KneeOf(Knee::Spread, spread, blur.rounded == 0), op * opacity, false, table);
    // The mask lands at rcont shifted by the shadow offset and is painted behind, so the object's
    // own pixels stay on top.
    shadowMask.PaintTo(layer, {rcont.left + origin.x + dx, rcont.top + origin.y + dy}, OpaqueColor(color), table,
                       PAINT_BEHIND);
}

int FiOutShad::Export(cairo_t* cr, SvgWriter* svg, const NdOutline& wol, float op) const
{
    if (!enable || wol.IsEmpty())
        return 0;
    const BlurSize blur = DeriveBlur(vsize);
    // The margin of three rounded blur radii around the outline leaves room for the falloff.
    const IRect imageRect = wol.PixelBounds(3 * blur.rounded);
    if (imageRect.IsEmpty())
        return 0;

    SImage si;
    // Create reports a failed allocation itself.
    if (!si.Create(imageRect.Width(), imageRect.Height()))
        return -1;
    AlphaMask shadowMask;
    if (!BlurredOutline(shadowMask, imageRect, wol, blur.r))
        return -1;
    uint8_t table[256];
    BuildTable(Knee::Spread, KneeOf(Knee::Spread, spread, blur.rounded == 0), op * opacity, false, table);
    shadowMask.PaintTo(si, {0, 0}, OpaqueColor(color), table, PAINT_COPY);

    // The image is built around the unshifted outline and only placed at the offset.
    const IRect placed = ShiftRect(imageRect, dx, dy);
    const IPoint o{placed.left, placed.top};
    if (cr) {
        cairo_rectangle(cr, o.x, o.y, si.w, si.h);
        si.ExportCr(cr, o);
    }
    if (svg)
        svg->image(si, o.x, o.y);
    return 0;
}
