// The shapes the scene benchmarks are built from: circles, squares and
// rounded squares placed straight on the canvas (identity view), and the
// full effect set a logo object carries.
#pragma once

#include <memory>
#include <vector>

#include "geometry/Matrix4.h"
#include "scene/NdShape.h"

namespace bench {

using Path = std::vector<std::vector<double>>;

constexpr double kArc = 0.5522847498;  // cubic control distance of a quarter circle

inline Path CirclePath(double cx, double cy, double r)
{
    const double k = kArc * r;
    return {{0, cx + r, cy},
            {3, cx + r, cy + k, cx + k, cy + r, cx, cy + r},
            {3, cx - k, cy + r, cx - r, cy + k, cx - r, cy},
            {3, cx - r, cy - k, cx - k, cy - r, cx, cy - r},
            {3, cx + k, cy - r, cx + r, cy - k, cx + r, cy}};
}

inline Path SquarePath(double cx, double cy, double r)
{
    return {{0, cx - r, cy - r}, {1, cx + r, cy - r}, {1, cx + r, cy + r}, {1, cx - r, cy + r}};
}

// A square of half side r with corners rounded at 0.3 r.
inline Path RoundedSquarePath(double cx, double cy, double r)
{
    const double l = cx - r, t = cy - r, rr = cx + r, b = cy + r, c = 0.3 * r, kc = kArc * c;
    return {{0, l + c, t},
            {1, rr - c, t},
            {3, rr - c + kc, t, rr, t + c - kc, rr, t + c},
            {1, rr, b - c},
            {3, rr, b - c + kc, rr - c + kc, b, rr - c, b},
            {1, l + c, b},
            {3, l + c - kc, b, l, b - c + kc, l, b - c},
            {1, l, t + c},
            {3, l, t + c - kc, l + c - kc, t, l + c, t}};
}

// A shape whose outline lands on `path` (canvas pixels) at the identity view;
// null when the path does not make an outline.
inline std::unique_ptr<NdShape> ShapeOnPath(const Path& path)
{
    auto s = std::make_unique<NdShape>();
    if (!s->ol.FromJson(path))
        return nullptr;
    Matrix4 N;
    s->ol.NormalizeMatrix(N);
    s->transform = N.Inverse();
    return s;
}

// Object i of a 5 x 4 grid of alternating circles and rounded squares, the
// first centred on (x0, y0), with every effect on.
inline std::unique_ptr<NdShape> EffectShape(int i, double x0, double y0)
{
    const double cx = x0 + (i % 5) * 390, cy = y0 + (i / 5) * 255, r = 80 + (i % 3) * 15;
    auto s = ShapeOnPath(i % 2 ? RoundedSquarePath(cx, cy, r) : CirclePath(cx, cy, r));
    if (!s)
        return nullptr;
    s->grad.color = {static_cast<float>(i * 12), 200, 120};
    s->grad.fill = i % 3;
    s->stroke.enable = 1;
    s->stroke.size = 6;
    s->outshad.enable = 1;
    s->outshad.size = 4;
    s->outshad.distance = 6;
    s->outglow.enable = 1;
    s->outglow.size = 6;
    s->inshad.enable = 1;
    s->inshad.size = 4;
    s->inglow.enable = 1;
    s->inglow.size = 6;
    s->inglow.style = i % 2;
    s->emboss.enable = 1;
    s->emboss.size = 3;
    s->emboss.soften = 2;
    s->glitter.enable = 1;
    s->reflect.enable = 1;
    s->reflect.opacity = 0.4f;
    return s;
}

}  // namespace bench
