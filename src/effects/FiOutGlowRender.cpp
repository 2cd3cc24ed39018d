// Placeholder bodies until the renderer lands.
#include "effects/FiOutGlow.h"

bool FiOutGlow::Update(const Matrix4& V, const Matrix4& P, const NdOutline& wol, IRect& bounds) { return true; }
void FiOutGlow::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) {}
void FiOutGlow::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiOutGlow::Export(cairo_t* cr, SvgWriter* svg, float op) const { return 0; }
