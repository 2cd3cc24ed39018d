// Placeholder bodies until the renderer lands.
#include "effects/FiReflect.h"

void FiReflect::Update(IRect& bounds) {}
void FiReflect::Clip(IRect& visible) const {}
void FiReflect::Render(const SImage& layer, IPoint origin, float op) {}
void FiReflect::Overlay(SImage& dest, IPoint zpos, int blend) const {}
IRect FiReflect::Rect() const { return {}; }
int FiReflect::Export(cairo_t* cr, SvgWriter* svg, const SImage& objectImage, IPoint imagePos, float op) const { return 0; }
