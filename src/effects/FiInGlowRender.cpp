// The inner glow's part of the effect stack: the object's coverage, blurred,
// mapped through the edge or centre table and painted atop the object's pixels.
#include "effects/FiInGlow.h"

#include "effects/ShadowGlowCommon.h"

using namespace shadow_glow;

namespace {

// Edge glows where the blurred coverage is low (the inverted curve), centre
// where it is high.
bool Inverted(int32_t style) { return style != INGLOW_CENTER; }

}  // namespace

void FiInGlow::Update(const Matrix4& V)
{
    rcont = {};
    if (!enable)
        return;
    vsize = size * AxisScale(V);
    reach = DeriveBlur(vsize).reach;
}

void FiInGlow::Clip(IRect& rclip, const IRect& ebox, const IRect& visible)
{
    rcont = enable ? OffsetWorkingRect(rclip, ebox, visible, 0, 0, reach) : IRect{};
}

void FiInGlow::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const
{
    if (!enable || rcont.IsEmpty() || !layer.buf)
        return;
    const BlurSize blur = DeriveBlur(vsize);
    AlphaMask glowMask;
    if (!BlurredCoverage(glowMask, rcont, ai, aiPos, blur.r))
        return;
    uint8_t table[256];
    BuildTable(Knee::Choke, KneeOf(Knee::Choke, choke, blur.rounded == 0), op * opacity, Inverted(style), table);
    glowMask.PaintTo(layer, {rcont.left + origin.x, rcont.top + origin.y}, OpaqueColor(color), table, PAINT_ATOP);
}

int FiInGlow::ExportCr(SImage& si, const NdOutline& wol, float op) const
{
    if (!enable || wol.IsEmpty() || !si.buf)
        return 0;
    const BlurSize blur = DeriveBlur(vsize);
    const IRect r0 = wol.PixelBounds(0);
    const IRect r1 = wol.PixelBounds(3 * blur.rounded);
    AlphaMask glowMask;
    if (!BlurredOutline(glowMask, r1, wol, blur.r))
        return -1;
    uint8_t table[256];
    BuildTable(Knee::Choke, KneeOf(Knee::Choke, choke, blur.rounded == 0), op * opacity, Inverted(style), table);
    glowMask.PaintTo(si, {r1.left - r0.left, r1.top - r0.top}, OpaqueColor(color), table, PAINT_OVER);
    return 0;
}
