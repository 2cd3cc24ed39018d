// What the fill and the stroke share: a colour or gradient paint, its end
// points from the object's matrix, painting it through a coverage mask, and
// writing it as a cairo source or an SVG fill.
#pragma once

#include <cstdint>

#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

// A paint as the fill and stroke blocks hold it; references into the block.
struct FillPaint {
    int32_t fill;  // FillType
    const HslColor& color;
    const Gradient& gd;
    const GradPoint& ga;
    const GradPoint& gb;
};

// The gradient end points in canvas pixels. In M's frame the object's box
// spans -hx..hx by -hy..hy; the centre is offset by (horg hx, vorg hy), the
// origin fields being fractions of the half extents. Solid paints leave ga
// and gb as they are.
void GradientEnds(const Matrix4& M, int32_t fill, float angle, float scale, float horg, float vorg, float hx, float hy,
                  GradPoint& ga, GradPoint& gb);

// Truncation of strength x 255, held to 0..255 (NaN gives 0).
uint32_t AlphaByte(float strength);

// Paints through `mask`, placed at layer pixel `pos`, with `mode` (PaintMode).
// `origin` moves the canvas-pixel gradient points into the layer.
void PaintThroughMask(SImage& layer, const AlphaMask& mask, IPoint pos, IPoint origin, const FillPaint& paint,
                      float strength, int mode);

// Writes the paint. Cairo: set as the source, then `cairo_fill` of the current
// path (fillPath) or `cairo_paint` through the clip. SVG: a fill of `box`, or
// of the current path without one. Returns 0, or cairo's status when the
// gradient pattern could not be made (the context is left untouched then).
[[nodiscard]] int ExportPaint(cairo_t* cr, SvgWriter* svg, const FillPaint& paint, float strength, const IRect* box,
                              bool fillPath);
