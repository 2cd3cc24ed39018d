// Shared helpers of the scene tests: shapes in canvas pixels, pixel probes,
// and a reporter hook that collects checked-step reports (a test must leave
// none unless it takes them).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Check.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"
#include "scene/SceneDebug.h"
#include "support/Reports.h"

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

inline uint32_t Pixel(const SImage& img, int x, int y) { return img.Row(y)[x]; }
inline int Alpha(const SImage& img, int x, int y) { return static_cast<int>(Pixel(img, x, y) >> 24); }

class SceneTest : public NoReportsTest {};
