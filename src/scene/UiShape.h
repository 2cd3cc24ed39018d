// UiShape: a shape that draws interface marks on the canvas. Paths are built
// point by point in canvas pixels and closed into contours of the canvas
// outline; rendering always uses identity view matrices.
#pragma once

#include <vector>

#include "scene/NdShape.h"

class UiShape : public NdShape {
public:
    struct PathPoint {
        long x;  // 26.6
        long y;
        char tag;
    };
    std::vector<PathPoint> pending;

    UiShape() = default;

    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void QuadTo(float cx, float cy, float x, float y);
    void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // Appends the pending points as one contour of the canvas outline. With
    // `finish`, an outline with area becomes the source outline.
    void Close(bool finish);
    // The quadrilateral a - n, b - n, b + n, a + n (n: unit normal x t/2).
    void ThickSegment(float ax, float ay, float bx, float by, float t);

    int Render(SImage& img, IPoint zpos) override;
};
