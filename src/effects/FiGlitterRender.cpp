// The gloss's part of the effect stack: the gloss outline cut from a square by
// the user's curve and placed on the object, its white fading highlight
// painted atop the object's pixels (raster), and its vector forms.
#include "effects/FiGlitter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/Check.h"
#include "geometry/CuShape.h"

namespace {

// Curve points beyond 100 object boxes change nothing visible (the region is
// closed against a square of 1.5 boxes) but a file may hold any float: held
// here so that the outline stays far inside FreeType's coordinate range.
constexpr float kMaxGlossUnits = 100000;

constexpr HslColor kWhite{0, 0, 240};
constexpr SvgColor kSvgWhite{1, 1, 1};

struct PatternHandle {
    cairo_pattern_t* pattern;
    explicit PatternHandle(cairo_pattern_t* p) : pattern(p) {}
    ~PatternHandle() { cairo_pattern_destroy(pattern); }
    PatternHandle(const PatternHandle&) = delete;
    PatternHandle& operator=(const PatternHandle&) = delete;
};

Point3 Held(const Point3f& p)
{
    return {std::clamp(p.x, -kMaxGlossUnits, kMaxGlossUnits), std::clamp(p.y, -kMaxGlossUnits, kMaxGlossUnits), 0};
}

float Unit(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }

GradPoint Mapped(const Matrix4& T, double x, double y)
{
    const Point3 p = T.MapPoint(static_cast<float>(x), static_cast<float>(y));
    return {p.x, p.y, p.z};
}

int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL)); }

// Strengths of the two white stops: full at G1, faded by `grad` at G2. Values
// from a file outside the controls' ranges are held to 0..1.
void GlossStops(const FiGlitter& g, float op, float& start, float& end)
{
    start = Unit(g.opacity / 240 * op);
    end = Unit(1 - Unit(g.grad)) * start;
}

}  // namespace

void FiGlitter::Update(float hx, float hy, const Matrix4& M)
{
    shape.v.Free();
    rect = {};
    if (!enable)
        return;

    const Point3 P0 = Held(pts[0]), P1 = Held(pts[1]), P2 = Held(pts[2]), P3 = Held(pts[3]);
    CuShape cut;
    if (cut.CutRegion(P0, P1, P2, P3) != 0)
        return;

    // Gloss units (box -1000..1000, y down) -> rotated -> the object's
    // normalised frame -> canvas.
    const float turn = RadiansFromDegrees(std::fmod(static_cast<double>(rotate), 360.0));
    const Matrix4 T = Matrix4::RotateZ(turn) * Matrix4::Scale(hx / 1000, hy / 1000) * M;
    shape.v = std::move(cut.outline);
    shape.v.Transform(T);
    rect = shape.v.PixelBounds(0);

    // A segment through (0, k - 1000), midway between the top edge and the
    // curve's lowest point, turned by `grada`.
    const double u = std::fmod(static_cast<double>(grada), 360.0) * kStylePi / 180.0 + kStylePi / 2;
    const double yMax = std::max({P0.y, P1.y, P2.y, P3.y});
    const double k = (yMax + 1000) / 2;
    g1 = Mapped(T, 1000 * std::cos(u), k * std::sin(u) + k - 1000);
    g2 = Mapped(T, -1000 * std::cos(u), k - 1000 - k * std::sin(u));
}

void FiGlitter::Render(SImage& layer, IPoint origin, float op) const
{
    if (!enable || shape.v.IsEmpty() || !layer.buf || rect.IsEmpty())
        return;
    const IRect glossInLayer{ClampToInt(static_cast<long long>(rect.left) + origin.x),
                             ClampToInt(static_cast<long long>(rect.top) + origin.y),
                             ClampToInt(static_cast<long long>(rect.right) + origin.x),
                             ClampToInt(static_cast<long long>(rect.bottom) + origin.y)};
    const IRect paintArea = layer.Bounds().Intersect(glossInLayer);
    if (paintArea.IsEmpty())
        return;

    AlphaMask ai;
    if (!VM_CHECK_NAMED("ai.Init(ri.Width(),ri.Height())!=NULL",
                        ai.Init(paintArea.Width(), paintArea.Height()) != nullptr))
        return;
    // Render moves the points to the mask and back: the outline is unchanged
    // afterwards. A rasteriser failure is not a program error; nothing is
    // painted then.
    NdOutline& outline = const_cast<NdOutline&>(shape.v);
    if (outline.Render(ai, {paintArea.left - origin.x, paintArea.top - origin.y}) != 0)
        return;

    float start = 0, end = 0;
    GlossStops(*this, op, start, end);
    const Gradient gd(kWhite, start, kWhite, end);
    const auto shifted = [&](const GradPoint& p) {
        return GradPoint{p.x + static_cast<float>(origin.x), p.y + static_cast<float>(origin.y), p.z};
    };
    // Atop: the highlight shows only over the object's own pixels.
    gd.PaintThroughMask(layer, ai, {paintArea.left, paintArea.top}, shifted(g1), shifted(g2), 1.0f, PAINT_ATOP,
                        /*radial=*/false);
}

int FiGlitter::Export(cairo_t* cr, SvgWriter* svg, float op) const
{
    if (!enable || shape.v.IsEmpty())
        return 0;
    float start = 0, end = 0;
    GlossStops(*this, op, start, end);
    if (cr) {
        if (const long e = VM_CHECK_CODE_NAMED("shape.Export(cr,NULL)", shape.v.Export(cr, nullptr)))
            return static_cast<int>(e);
        if (grad != 0) {
            PatternHandle handle(cairo_pattern_create_linear(g1.x, g1.y, g2.x, g2.y));
            cairo_pattern_add_color_stop_rgba(handle.pattern, 0, 1, 1, 1, start);
            cairo_pattern_add_color_stop_rgba(handle.pattern, 1, 1, 1, 1, end);
            // End points that are not finite (a singular transform) give a
            // pattern in error, which would put the whole context in error.
            if (const cairo_status_t status = cairo_pattern_status(handle.pattern)) {
                cairo_new_path(cr);
                return static_cast<int>(status);
            }
            cairo_set_source(cr, handle.pattern);
            cairo_fill(cr);
        } else {
            cairo_set_source_rgba(cr, 1, 1, 1, start);
            cairo_fill(cr);
        }
    }
    if (svg) {
        if (const long e = VM_CHECK_CODE_NAMED("shape.Export(NULL,svg)", shape.v.Export(nullptr, svg)))
            return static_cast<int>(e);
        if (grad != 0) {
            svg->LinearGradient(g1.x, g1.y, g2.x, g2.y);
            svg->AddStop(0, kSvgWhite, start);
            svg->AddStop(1, kSvgWhite, end);
            svg->FillGradient();
        } else {
            svg->FillColor(kSvgWhite, start);
        }
    }
    return 0;
}

int FiGlitter::Export(cairo_t* cr, SvgWriter* svg, const NdOutline& mask, float op) const
{
    // Nothing to clip to, or nothing to show: no clip group either.
    if (!enable || shape.v.IsEmpty() || mask.IsEmpty())
        return 0;
    if (cr) {
        cairo_save(cr);
        long e = VM_CHECK_CODE_NAMED("mask->Export(cr,NULL)", mask.Export(cr, nullptr));
        if (e == 0) {
            cairo_clip(cr);
            e = Export(cr, nullptr, op);
        }
        cairo_restore(cr);
        if (e)
            return static_cast<int>(e);
    }
    if (svg) {
        if (const long e = VM_CHECK_CODE_NAMED("mask->Export(NULL,svg)", mask.Export(nullptr, svg)))
            return static_cast<int>(e);
        svg->bclip();
        const int e = Export(nullptr, svg, op);
        svg->eclip();
        return e;
    }
    return 0;
}
