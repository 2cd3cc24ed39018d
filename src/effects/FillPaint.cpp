/*
 * Paint shared by the fill and stroke blocks. GradientEnds turns angle, scale and origin into two
 * end points mapped by the object's matrix, PaintThroughMask uses them for raster painting, and
 * ExportPaint uses them for cairo and SVG output. A solid paint becomes one RGB colour with
 * strength as its alpha. A gradient paint uses the gradient's merged stops, with strength
 * multiplied into each stop's opacity. Raster painting shifts the canvas-pixel end points by
 * origin into the layer, while export uses them as they are.
 */
#include "effects/FillPaint.h"

#include <cairo.h>

#include <cmath>
#include <vector>

#include "imaging/HslColor.h"

namespace {

// Destroys the pattern on every return from ExportPaint, the early status return included; copying
// is deleted so it is destroyed only once.
struct PatternHandle {
    cairo_pattern_t* pattern = nullptr;
    explicit PatternHandle(cairo_pattern_t* p) : pattern(p) {}
    ~PatternHandle()
    {
        if (pattern)
            cairo_pattern_destroy(pattern);
    }
    PatternHandle(const PatternHandle&) = delete;
    PatternHandle& operator=(const PatternHandle&) = delete;
};

GradPoint Mapped(const Matrix4& M, float x, float y)
{
    // z is kept because Distance measures over all three coordinates.
    const Point3 p = M.MapPoint(x, y);
    return {p.x, p.y, p.z};
}

// Distance over all three coordinates, as the raster painter measures it.
double Distance(const GradPoint& a, const GradPoint& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SvgColor UnitRgb(uint32_t rgb)
{
    // Splits 0xRRGGBB into 0..1 channels; e.g. 0x00FF80 gives 0, 1 and 128/255.
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f};
}

SvgBox ToSvgBox(const IRect& r)
{
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Width()),
            static_cast<float>(r.Height())};
}

void ApplyCairoSource(cairo_t* cr, bool fillPath)
{
    // Without fillPath the source covers the whole clip, not just the current path.
    if (fillPath)
        cairo_fill(cr);
    else
        cairo_paint(cr);
}

}  // namespace

void GradientEnds(const Matrix4& M, int32_t fill, float angle, float scale, float horg, float vorg, float hx, float hy,
                  GradPoint& ga, GradPoint& gb)
{
    // Example: horg 0.5 with hx 40 moves the centre 20 units right.
    const float ox = horg * hx;
    const float oy = vorg * hy;
    if (fill == FILL_LINEAR) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Half the box's extent along the angle, so the ramp spans the box.
        const float L = (std::fabs(c) * hx + std::fabs(s) * hy) * scale;
        ga = Mapped(M, ox - L * c, oy - L * s);
        gb = Mapped(M, ox + L * c, oy + L * s);
    } else if (fill == FILL_RADIAL) {
        // The rim passes through the box's corners at scale 1.
        ga = Mapped(M, ox, oy);
        // The rim radius is scale times the half diagonal; e.g. hx 3, hy 4, scale 1 gives 5.
        gb = Mapped(M, ox + scale * std::sqrt(hx * hx + hy * hy), oy);
    }
}

uint32_t AlphaByte(float strength)
{
    const float v = strength * 255;
    // Written as !(v > 0) so that NaN, zero and negatives all give 0.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Truncates: strength 0.5 gives 127.5, stored as 127.
    return static_cast<uint32_t>(v);
}

void PaintThroughMask(SImage& layer, const AlphaMask& mask, IPoint pos, IPoint origin, const FillPaint& paint,
                      float strength, int mode)
{
    if (paint.fill == FILL_SOLID) {
        // The alpha byte goes above the RGB bits and no table is used; e.g. strength 1 gives
        // 0xFF000000 combined with the colour.
        const uint32_t color = (AlphaByte(strength) << 24) | HslToRgb(paint.color);
        mask.PaintTo(layer, pos, color, nullptr, mode);
        return;
    }
    // An unusable gradient paints nothing.
    if (!paint.gd.IsUsable())
        return;
    // Only x and y move into layer coordinates; z is left as it is.
    const auto shifted = [&](const GradPoint& p) {
        return GradPoint{p.x + static_cast<float>(origin.x), p.y + static_cast<float>(origin.y), p.z};
    };
    paint.gd.PaintThroughMask(layer, mask, pos, shifted(paint.ga), shifted(paint.gb), strength, mode,
                              paint.fill == FILL_RADIAL);
}

int ExportPaint(cairo_t* cr, SvgWriter* svg, const FillPaint& paint, float strength, const IRect* box, bool fillPath)
{
    if (paint.fill == FILL_SOLID) {
        const SvgColor rgb = UnitRgb(HslToRgb(paint.color));
        if (cr) {
            cairo_set_source_rgba(cr, rgb.r, rgb.g, rgb.b, strength);
            ApplyCairoSource(cr, fillPath);
        }
        if (svg) {
            const SvgBox svgBox = box ? ToSvgBox(*box) : SvgBox{};
            svg->FillColor(rgb, strength, box ? &svgBox : nullptr);
        }
        return 0;
    }

    // An unusable gradient leaves stops empty, so both outputs get a gradient with no stops.
    std::vector<MergedStop> stops;
    if (paint.gd.IsUsable())
        paint.gd.MergedStops(stops);
    const bool radial = paint.fill == FILL_RADIAL;
    // Only the radial form uses this distance, as its outer radius.
    const double radius = Distance(paint.ga, paint.gb);

    if (cr) {
        // The radial form is two circles centred on ga: radius 0 and radius equal to the distance
        // to gb.
        PatternHandle handle(radial ? cairo_pattern_create_radial(paint.ga.x, paint.ga.y, 0, paint.ga.x, paint.ga.y, radius)
                                    : cairo_pattern_create_linear(paint.ga.x, paint.ga.y, paint.gb.x, paint.gb.y));
        for (const MergedStop& s : stops)
            cairo_pattern_add_color_stop_rgba(handle.pattern, s.position, s.red, s.green, s.blue, s.opacity * strength);
        // End points that are not finite (a singular transform) give a pattern
        // in error; setting it would put the whole context into error.
        if (const cairo_status_t status = cairo_pattern_status(handle.pattern))
            return static_cast<int>(status);
        cairo_set_source(cr, handle.pattern);
        ApplyCairoSource(cr, fillPath);
    }
    if (svg) {
        // SVG gets the same end points and radius, without a status check.
        if (radial)
            svg->RadialGradient(paint.ga.x, paint.ga.y, static_cast<float>(radius));
        else
            svg->LinearGradient(paint.ga.x, paint.ga.y, paint.gb.x, paint.gb.y);
        for (const MergedStop& s : stops)
            svg->AddStop(s.position, {s.red, s.green, s.blue}, s.opacity * strength);
        // Without a box, the SVG fill applies to the current path.
        const SvgBox svgBox = box ? ToSvgBox(*box) : SvgBox{};
        svg->FillGradient(box ? &svgBox : nullptr);
    }
    return 0;
}
