// Placeholder bodies until the renderer lands.
#include "effects/FiGlitter.h"

void FiGlitter::Update(float hx, float hy, const Matrix4& M) {}
void FiGlitter::Render(SImage& layer, IPoint origin, float op) const {}
int FiGlitter::Export(cairo_t* cr, SvgWriter* svg, float op) const { return 0; }
int FiGlitter::Export(cairo_t* cr, SvgWriter* svg, const NdOutline& mask, float op) const { return 0; }
