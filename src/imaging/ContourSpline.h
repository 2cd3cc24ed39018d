// ContourSpline: the natural cubic spline (second derivative 0 at both ends)
// that shapes contour curves and the 256-entry transfer tables of the effects.
#pragma once

#include <vector>

class ContourSpline {
public:
    ContourSpline() = default;

    // n >= 2 points with strictly increasing x; false (and nothing built) otherwise.
    [[nodiscard]] bool Build(const double* x, const double* y, int n);
    bool IsBuilt() const { return !splines.empty(); }

    // Checked "splines!=NULL". Outside the points the end cubics are extended.
    double Eval(double x) const;

    // c(i) = 255 * Eval(i / 255) clamped to 0..255, for i = 0..255: the curve
    // sampled for a transfer table (the effects scale it by their opacity).
    void SampleCoverage(double out[256]) const;

private:
    // Point i carries the segment that ends at x (unused for i = 0).
    struct Knot {
        double x = 0, y = 0, b = 0, c = 0, d = 0;
    };
    std::vector<Knot> splines;
};
