// The fill's part of the effect stack: gradient end points, the raster paint
// (mode copy into the empty layer) and the vector paint.
#include "effects/FiGradient.h"

#include "effects/FillPaint.h"

void FiGradient::Update(const Matrix4& M, float hx, float hy)
{
    GradientEnds(M, fill, angle, scale, horg, vorg, hx, hy, ga, gb);
}

void FiGradient::Clip(IRect& rclip, const IRect& ebox, const IRect& visible) const
{
    rclip = rclip.Union(visible.Intersect(ebox));
}

void FiGradient::Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const
{
    const FillPaint paint{fill, color, gd, ga, gb};
    PaintThroughMask(layer, ai, {aiPos.x + origin.x, aiPos.y + origin.y}, origin, paint, opacity * op, PAINT_COPY);
}

int FiGradient::Export(cairo_t* cr, SvgWriter* svg, const IRect* box, float op) const
{
    const FillPaint paint{fill, color, gd, ga, gb};
    // Cairo always paints through the clip the caller has set; the box only
    // decides what the SVG fill covers.
    return ExportPaint(cr, svg, paint, opacity * op, box, /*fillPath=*/false);
}
