// Placeholder bodies until the renderer lands.
#include "effects/FiOutShad.h"

void FiOutShad::Update(const Matrix4& V, IRect& bounds) {}
void FiOutShad::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) {}
void FiOutShad::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiOutShad::Export(cairo_t* cr, SvgWriter* svg, const NdOutline& wol, float op) const { return 0; }
