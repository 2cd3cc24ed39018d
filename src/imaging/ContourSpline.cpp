/*
 * Fits a natural cubic spline through strictly increasing points and evaluates it. Build solves
 * for the second derivatives by a forward sweep and back substitution, then stores on each knot
 * the slope b, curvature c and third derivative d of the segment ending there. Eval finds that
 * segment by bisection and expands the cubic around its right end. Eval returns 0 until Build
 * succeeds.
 */
#include "imaging/ContourSpline.h"

#include <algorithm>

#include "base/Check.h"

bool ContourSpline::Build(const double* x, const double* y, int n)
{
    splines.clear();
    if (n < 2 || !x || !y)
        return false;
    for (int i = 1; i < n; ++i) {
        if (!(x[i] > x[i - 1]))  // equal or falling knots would divide by zero
            return false;
    }

    std::vector<Knot> k(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        k[i].x = x[i];
        k[i].y = y[i];
    }

    // Tridiagonal system for the second derivatives c_i with c_0 = c_{n-1} = 0,
    // solved by a forward sweep c_i = alpha_i * c_{i+1} + beta_i.
    std::vector<double> alpha(static_cast<size_t>(n), 0.0), beta(static_cast<size_t>(n), 0.0);
    for (int i = 1; i < n - 1; ++i) {
        const double hPrev = x[i] - x[i - 1];
        const double h = x[i + 1] - x[i];
        // g is the pivot after eliminating c_{i-1}; the zero alpha[0] and beta[0] encode c_0 = 0.
        const double g = 2 * (hPrev + h) + alpha[i - 1] * hPrev;
        alpha[i] = -h / g;
        beta[i] = (6 * ((y[i + 1] - y[i]) / h - (y[i] - y[i - 1]) / hPrev) - beta[i - 1] * hPrev) / g;
    }
    k[0].c = k[n - 1].c = 0;
    for (int i = n - 2; i >= 1; --i)
        k[i].c = alpha[i] * k[i + 1].c + beta[i];

    for (int i = n - 1; i >= 1; --i) {
        const double h = x[i] - x[i - 1];
        k[i].d = (k[i].c - k[i - 1].c) / h;
        // b is the slope at x_i, so Eval expands around the right end with dx <= 0.
        k[i].b = (2 * k[i].c + k[i - 1].c) * h / 6 + (y[i] - y[i - 1]) / h;
    }
    splines = std::move(k);
    return true;
}

double ContourSpline::Eval(double x) const
{
    if (!VM_CHECK_NAMED("splines!=NULL", !splines.empty()))
        return 0;
    const int n = static_cast<int>(splines.size());
    int i;
    if (x <= splines[0].x) {
        // Below the first knot, the first segment's cubic is extended.
        i = 1;
    } else if (x >= splines[n - 1].x) {
        i = n - 1;
    } else {
        // Smallest i with x <= x_i: x_lo < x <= x_hi throughout.
        int lo = 0, hi = n - 1;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (x <= splines[mid].x)
                hi = mid;
            else
                lo = mid;
        }
        i = hi;
    }
    const Knot& s = splines[i];
    const double dx = x - s.x;
    return s.y + (s.b + (s.c / 2 + s.d / 6 * dx) * dx) * dx;
}

void ContourSpline::SampleCoverage(double out[256]) const
{
    for (int i = 0; i < 256; ++i) {
        const double c = 255 * Eval(i / 255.0);
        // A NaN from Eval fails both comparisons and becomes 0.
        out[i] = c > 0 ? (c < 255 ? c : 255) : 0;
    }
}
