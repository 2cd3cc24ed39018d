// NdOutline::Warp: the six text warps. They bend a laid-out line of glyphs in
// font units (y up), after the italic slant and before the placement.
//
// Circles (1, 2) wrap the line around a circle whose circumference is at
// least the line's width; envelopes (3..6) move every point vertically
// between a bottom and a top curve, each a natural cubic spline through three
// control points. All results are truncated toward zero.
#include <cmath>
#include <numbers>

#include "geometry/NdOutline.h"
#include "geometry/OutlineSupport.h"
#include "imaging/ContourSpline.h"

using outline_detail::Truncate;

namespace {

enum WarpStyle { WARP_CIRCLE_INSIDE = 1, WARP_CIRCLE_OUTSIDE, WARP_ARC_LOWER, WARP_ARC_UPPER, WARP_BULGE, WARP_ARCH };

struct Box {
    long xMin, yMin, xMax, yMax;
};

// Applies f to the extra points first, then to every outline point.
template <class F>
void ForEachPoint(FT_Outline& outline, FT_Vector* extra, int extraCount, F&& f)
{
    for (int i = 0; i < extraCount; ++i)
        f(extra[i]);
    for (int i = 0; i < outline.n_points; ++i)
        f(outline.points[i]);
}

void WarpCircle(FT_Outline& outline, const Box& b, float warp1, float warp2, bool inside, long hf,
                FT_Vector* extra, int extraCount)
{
    const long width = b.xMax - b.xMin;
    // Single precision as the radius rule is defined: with warp1 = 1 the
    // circle is as small as the line allows, at 0 it is 101 face heights.
    const float r0 = static_cast<float>(width) / 6.2831855f;
    const float k = std::exp((1.0f - warp1) * 10.0f) * 100.0f / std::exp(10.0f);
    const float r = std::fmax(r0, static_cast<float>(hf) * (1.0f + k));
    // A warp1 read from a file may make the radius useless (NaN, infinite).
    if (!(r > 0) || !std::isfinite(r))
        return;
    const double R = r;
    const double hh = static_cast<double>(b.yMax - b.yMin) / 2;
    const double cx = static_cast<double>(b.xMin + b.xMax) / 2;
    const double phi = static_cast<double>(warp2) * std::numbers::pi;
    ForEachPoint(outline, extra, extraCount, [&](FT_Vector& p) {
        const double theta = (static_cast<double>(p.x) - cx) / R + phi;
        const double y = static_cast<double>(p.y);
        if (inside) {
            const double rho = y + R - hh;
            p.x = Truncate(cx + rho * std::sin(theta));
            p.y = Truncate(rho * std::cos(theta) + hh - R);
        } else {
            const double rho = R - y + hh;
            p.x = Truncate(cx + rho * std::sin(theta));
            p.y = Truncate(hh + R - rho * std::cos(theta));
        }
    });
}

void WarpEnvelope(FT_Outline& outline, const Box& b, float warp1, float warp2, int style, long hf,
                  FT_Vector* extra, int extraCount)
{
    const double a = style == WARP_ARCH ? 2.0 * warp1 - 1 : 1.5 * warp1 - 0.5;
    const double h = a * static_cast<double>(hf);

    double x0 = static_cast<double>(b.xMin) - static_cast<double>(hf) / 2;
    double xc = static_cast<double>((b.xMin + b.xMax) / 2);  // integer division, as laid out
    double x1 = static_cast<double>(b.xMax) + static_cast<double>(hf) / 2;
    const double d = xc * static_cast<double>(warp2);
    if (warp2 < 0) {
        x0 += d;
        xc += d;
    } else if (warp2 > 0) {
        xc += d;
        x1 += d;
    }

    const double yMin = static_cast<double>(b.yMin);
    const double yMax = static_cast<double>(b.yMax);
    double top = yMax;
    double bottom = yMin;
    switch (style) {
    case WARP_ARC_LOWER:
        bottom = yMin - 2 * h;
        break;
    case WARP_ARC_UPPER:
        top = yMax + 2 * h;
        break;
    case WARP_BULGE:
        top = yMax + h;
        bottom = yMin - h;
        break;
    default:  // WARP_ARCH
        top = yMax + h;
        bottom = yMin + h;
        break;
    }

    const double xs[3] = {x0, xc, x1};
    const double tops[3] = {yMax, top, yMax};
    const double bottoms[3] = {yMin, bottom, yMin};
    ContourSpline topCurve;
    ContourSpline bottomCurve;
    // A warp origin far outside -1..1 (possible through a file or a key path)
    // can put the control abscissae out of order; the line then stays flat.
    if (!topCurve.Build(xs, tops, 3) || !bottomCurve.Build(xs, bottoms, 3))
        return;

    const double span = yMax - yMin;
    ForEachPoint(outline, extra, extraCount, [&](FT_Vector& p) {
        const double x = static_cast<double>(p.x);
        const double y = static_cast<double>(p.y);
        const double lo = bottomCurve.Eval(x);
        const double hi = topCurve.Eval(x);
        // bottom x (1 - t) + top x t with t = (y - yMin) / span, written as one
        // quotient: with flat curves (integer control values) every product is
        // an exact integer, so an unbent envelope gives every point back
        // exactly instead of one unit lower after truncation.
        const double bent = span > 0 ? (lo * (yMax - y) + hi * (y - yMin)) / span : lo;
        p.y = Truncate(bent);
    });
}

}  // namespace

void NdOutline::Warp(float warp1, float warp2, int style, long hf, FT_Vector* extra, int extraCount)
{
    if (IsEmpty() || style < WARP_CIRCLE_INSIDE || style > WARP_ARCH)
        return;
    const FT_BBox cb = ControlBox();
    const Box box{cb.xMin, cb.yMin, cb.xMax, cb.yMax};
    if (style <= WARP_CIRCLE_OUTSIDE)
        WarpCircle(*this, box, warp1, warp2, style == WARP_CIRCLE_INSIDE, hf, extra, extraCount);
    else
        WarpEnvelope(*this, box, warp1, warp2, style, hf, extra, extraCount);
}
