// Placeholder bodies until the renderer lands.
#include "effects/FiStroke.h"

bool FiStroke::Update(const Matrix4& M, const NdOutline& wol, IRect& bounds, float hx, float hy) { return true; }
void FiStroke::Render(SImage& layer, IPoint origin, float op) const {}
int FiStroke::Export(cairo_t* cr, SvgWriter* svg, float op) const { return 0; }
