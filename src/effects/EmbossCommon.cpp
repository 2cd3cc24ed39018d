/*
 * Builds the eight contour splines from fixed knot tables once, on first request. It turns a
 * chosen curve into a 256-entry integer height table scaled by depth and opacity. The curve lookup
 * clamps its index, and the table builder holds depth and opacity to their ranges, so values read
 * from a file still select a real curve and give limited scale factors.
 */
#include "effects/EmbossCommon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "effects/FiEmboss.h"

namespace {

// Only the first n entries of x and y are used; eight slots fit the longest table (Stairs).
struct ContourPoints {
    int n;
    double x[8];
    double y[8];
};

// Knots and values on 0..1, in the order of kEmbossContourLabels.
constexpr ContourPoints kContourPoints[kEmbossContours] = {
    {3, {0, 0.5, 1}, {0, 0.5, 1}},                                                      // Linear
    {3, {0, 0.1, 1}, {0, 0.26, 1}},                                                     // Exponent
    {3, {0, 0.79, 1}, {0, 0.51, 1}},                                                    // Logarithm
    {3, {0, 0.5, 1}, {1, 0, 1}},                                                        // U-shape
    {5, {0, 0.25, 0.5, 0.75, 1}, {1, 0, 0.5, 0, 1}},                                    // W-shape
    {4, {0, 0.33, 0.67, 1}, {0, 1, 0, 1}},                                              // Sine
    {8, {0, 0.14, 0.29, 0.43, 0.57, 0.71, 0.86, 1}, {0, 0.3, 0.2, 0.5, 0.4, 0.7, 0.6, 1}},  // Stairs
    {4, {0, 0.4, 0.6, 1}, {0, 0.25, 0.75, 1}},                                          // Gaussian
};

std::array<ContourSpline, kEmbossContours> BuildContours()
{
    std::array<ContourSpline, kEmbossContours> curves;
    for (int i = 0; i < kEmbossContours; ++i)
        (void)curves[i].Build(kContourPoints[i].x, kContourPoints[i].y, kContourPoints[i].n);
    return curves;
}

}  // namespace

const ContourSpline& EmbossContour(int index)
{
    // The function-local static builds all eight curves once, on the first call, and C++ makes
    // that initialisation thread-safe.
    static const std::array<ContourSpline, kEmbossContours> curves = BuildContours();
    return curves[static_cast<size_t>(std::clamp(index, 0, kEmbossContours - 1))];
}

void EmbossHeightTable(int contour, float depth, float op, int32_t h[256])
{
    const ContourSpline& curve = EmbossContour(contour);
    // NaN fails the comparisons and counts as 0.
    const double d = depth > 0 ? std::min(depth, kEmbossMaxDepth) : 0.0;
    // E.g. depth 500 is held to 382.5, op 2 to 1, and op -1 to 0.
    const double o = op > 0 ? std::min(op, 1.0f) : 0.0;
    for (int i = 0; i < 256; ++i)
        h[i] = static_cast<int32_t>(std::trunc(curve.Eval(i / 255.0) * d * o));
}
