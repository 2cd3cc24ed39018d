// Shapes for tests, given in canvas pixels: each lands on its path at the
// identity view.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/Matrix4.h"
#include "imaging/HslColor.h"
#include "scene/NdShape.h"

using Elements = std::vector<std::vector<double>>;

// A shape whose outline lands on the given canvas path at the identity view.
inline std::unique_ptr<NdShape> PathShape(const Elements& elements, HslColor color)
{
    auto s = std::make_unique<NdShape>();
    EXPECT_TRUE(s->ol.FromJson(elements));
    Matrix4 N;
    s->ol.NormalizeMatrix(N);
    s->transform = N.Inverse();
    s->grad.color = color;
    return s;
}

inline Elements RectPath(double l, double t, double r, double b)
{
    return {{0, l, t}, {1, r, t}, {1, r, b}, {1, l, b}};
}

// A circle of four cubic arcs, clockwise on the canvas when `reverse`.
inline Elements CirclePath(double cx, double cy, double rad, bool reverse = false)
{
    const double k = 0.5522847498 * rad;
    Elements e = {{0, cx + rad, cy},
                  {3, cx + rad, cy + k, cx + k, cy + rad, cx, cy + rad},
                  {3, cx - k, cy + rad, cx - rad, cy + k, cx - rad, cy},
                  {3, cx - rad, cy - k, cx - k, cy - rad, cx, cy - rad},
                  {3, cx + k, cy - rad, cx + rad, cy - k, cx + rad, cy}};
    if (!reverse)
        return e;
    return {{0, cx + rad, cy},
            {3, cx + rad, cy - k, cx + k, cy - rad, cx, cy - rad},
            {3, cx - k, cy - rad, cx - rad, cy - k, cx - rad, cy},
            {3, cx - rad, cy + k, cx - k, cy + rad, cx, cy + rad},
            {3, cx + k, cy + rad, cx + rad, cy + k, cx + rad, cy}};
}

inline std::unique_ptr<NdShape> RectShape(double l, double t, double r, double b, HslColor color = {0, 240, 120})
{
    return PathShape(RectPath(l, t, r, b), color);
}

inline std::unique_ptr<NdShape> CircleShape(double cx, double cy, double rad, HslColor color = {80, 240, 120})
{
    return PathShape(CirclePath(cx, cy, rad), color);
}
