// Placeholder bodies until the renderer lands.
#include "effects/FiGradient.h"

void FiGradient::Update(const Matrix4& M, float hx, float hy) {}
void FiGradient::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) const {}
void FiGradient::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const {}
int FiGradient::Export(cairo_t* cr, SvgWriter* svg, const IRect* box, float op) const { return 0; }
