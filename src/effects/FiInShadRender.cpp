// The inner shadow's part of the effect stack: the object's coverage, blurred
// and shifted, inverted by its table and painted atop the object's pixels.
#include "effects/FiInShad.h"

#include <algorithm>
#include <cstdlib>

#include "effects/ShadowGlowCommon.h"

using namespace shadow_glow;

void FiInShad::Update(const Matrix4& V)
{
    rcont = {};
    if (!enable)
        return;
    vsize = size * AxisScale(V);
    reach = DeriveBlur(vsize).reach;
    const ShadowOffset offset = DeriveOffset(V, distance, angle);
    vdist = offset.vdist;
    vangle = offset.vangle;
    dx = offset.dx;
    dy = offset.dy;
}

void FiInShad::Clip(IRect& rclip, const IRect& ebox, const IRect& visible)
{
    rcont = enable ? OffsetWorkingRect(rclip, ebox, visible, dx, dy, reach) : IRect{};
}

void FiInShad::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const
{
    if (!enable || !layer.buf)
        return;
    const BlurSize blur = DeriveBlur(vsize);
    uint8_t table[256];
    BuildTable(Knee::Choke, KneeOf(Knee::Choke, choke, blur.rounded == 0), op * opacity, true, table);
    if (rcont.IsEmpty()) {
        // No coverage shifts into the layer (the offset carries all of it
        // past the part in view): every pixel of the object there lies in
        // full shadow.
        layer.TintOutside({}, (OpaqueColor(color) & 0x00FFFFFFu) | (static_cast<uint32_t>(table[0]) << 24));
        return;
    }
    AlphaMask shadowMask;
    if (!BlurredCoverage(shadowMask, rcont, ai, aiPos, blur.r))
        return;
    // Atop: only the object's pixels take the shadow; beyond the mask the
    // shifted coverage is 0, which PaintTo tints with table[0].
    shadowMask.PaintTo(layer, {rcont.left + origin.x + dx, rcont.top + origin.y + dy}, OpaqueColor(color), table,
                       PAINT_ATOP);
}

int FiInShad::ExportCr(SImage& si, const NdOutline& wol, float op) const
{
    if (!enable || wol.IsEmpty() || !si.buf)
        return 0;
    const BlurSize blur = DeriveBlur(vsize);
    const IRect r0 = wol.PixelBounds(0);
    // Grown by the offset as well as the blur margin, so that the shifted mask
    // still covers all of si: si is painted over (not atop), and a strip left
    // uncovered would miss the shadow where the coverage counts as 0.
    const int shift = std::max(std::abs(dx), std::abs(dy));
    const IRect r1 = wol.PixelBounds(3 * blur.rounded + shift);
    AlphaMask shadowMask;
    if (!BlurredOutline(shadowMask, r1, wol, blur.r))
        return -1;
    uint8_t table[256];
    BuildTable(Knee::Choke, KneeOf(Knee::Choke, choke, blur.rounded == 0), op * opacity, true, table);
    shadowMask.PaintTo(si, {r1.left - r0.left + dx, r1.top - r0.top + dy}, OpaqueColor(color), table, PAINT_OVER);
    return 0;
}
