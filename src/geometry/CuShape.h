// CuShape: outlines built procedurally from pen moves, straight lines and
// quadratic curves. Two generated shapes use it: the region the gloss effect's
// dividing curve cuts from a square (CutRegion), and the rounded square the
// style library previews its styles on (RoundedSquare).
//
// Coordinates are reals in pixels (or any unit the caller later transforms
// from); they are stored at 64 units per unit, truncated toward zero.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Matrix4.h"
#include "geometry/NdOutline.h"

class CuShape {
public:
    // Half the side of the square the gloss region is closed against, in
    // gloss units (the object's box is -1000..1000).
    static constexpr float kCutSquare = 1500;

    struct NewPoint {
        long x = 0;  // 26.6
        long y = 0;
        uint8_t tag = 0;  // FT_CURVE_TAG_ON or FT_CURVE_TAG_CONIC
    };

    NdOutline outline;              // contours finished so far
    std::vector<NewPoint> newpnts;  // points of the contour being built
    Point3 last;                    // the current pen position

    // Frees the outline, drops the pending points, pen at (0, 0, 0).
    void Reset();
    // Starts a contour; checked "newpnts.size()==0" (a contour still open is a
    // program error: its points would be joined to the new one).
    void MoveTo(Point3 p);
    void LineTo(Point3 p);
    // c is the quadratic control point.
    void QuadTo(Point3 c, Point3 p);
    // Appends the pending points as one new contour. Returns 0, -1 when the
    // outline's 16-bit counts would overflow (nothing changes then), or
    // FreeType's error code after reporting it.
    [[nodiscard]] int ClosePath();

    // The part of the square -1500..1500 on the negative-y side of the curve
    // that runs from P3 back to P0 (two quadratic segments through the middle
    // of P1 and P2), both ends extended along their tangents to the square.
    [[nodiscard]] int CutRegion(Point3 P0, Point3 P1, Point3 P2, Point3 P3);
    // A square of half side a with its corners rounded from b on; checked "a>b".
    [[nodiscard]] int RoundedSquare(float a, float b);
};
