/*
 * Checks ContourSpline, a natural cubic spline through given knots, against a slow reference
 * solved by Gaussian elimination, both at the knots and beyond them. Further tests cover collinear
 * input, zero curvature at the ends, the 256-entry coverage table clamped to 0..255, and the
 * refusal of bad knots. Build must succeed before Eval or SampleCoverage; Eval on an unbuilt
 * spline returns 0 and raises one report.
 */
#include "imaging/ContourSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Check.h"

namespace {

struct Curve {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
};

// The emboss contour presets and a transfer-table curve: uneven knots, sign
// changes of the slope, many segments.
const Curve kCurves[] = {
    {"Linear", {0, 0.5, 1}, {0, 0.5, 1}},
    {"Exponent", {0, 0.1, 1}, {0, 0.26, 1}},
    {"Logarithm", {0, 0.79, 1}, {0, 0.51, 1}},
    {"U-shape", {0, 0.5, 1}, {1, 0, 1}},
    {"W-shape", {0, 0.25, 0.5, 0.75, 1}, {1, 0, 0.5, 0, 1}},
    {"Sine", {0, 0.33, 0.67, 1}, {0, 1, 0, 1}},
    {"Stairs", {0, 0.14, 0.29, 0.43, 0.57, 0.71, 0.86, 1}, {0, 0.3, 0.2, 0.5, 0.4, 0.7, 0.6, 1}},
    {"Gaussian", {0, 0.4, 0.6, 1}, {0, 0.25, 0.75, 1}},
    {"shadow knee", {0, 0.02, 0.53, 1}, {0, 0.02, 0.98, 1}},
    {"two points", {0.2, 0.7}, {3, -1}},
};

// Reference: the natural spline's second derivatives from the full linear
// system by Gaussian elimination, evaluated in the textbook two-sided form.
class ReferenceSpline {
public:
    explicit ReferenceSpline(const Curve& c) : x_(c.x), y_(c.y), m_(c.x.size(), 0.0)
    {
        const size_t n = x_.size();
        // With two knots every second derivative stays zero, so the reference is the straight line
        // through them, as the "two points" curve needs.
        if (n < 3)
            return;
        // Natural ends fix m_0 and m_{n-1} at zero; row r of the matrix stands for knot i = r + 1,
        // and the last column holds the right-hand side.
        const size_t k = n - 2;  // unknowns m_1 .. m_{n-2}
        std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
        for (size_t r = 0; r < k; ++r) {
            const size_t i = r + 1;
            const double h0 = x_[i] - x_[i - 1], h1 = x_[i + 1] - x_[i];
            // Tridiagonal row: h0 m_{i-1} + 2(h0 + h1) m_i + h1 m_{i+1} equals six times the
            // change of slope at knot i; neighbours that are the zero ends are dropped.
            if (r > 0)
                a[r][r - 1] = h0;
            a[r][r] = 2 * (h0 + h1);
            if (r + 1 < k)
                a[r][r + 1] = h1;
            a[r][k] = 6 * ((y_[i + 1] - y_[i]) / h1 - (y_[i] - y_[i - 1]) / h0);
        }
        // Forward elimination without pivoting: with increasing knots the diagonal 2(h0 + h1)
        // exceeds the sum of its neighbours, so no pivot becomes zero.
        for (size_t p = 0; p < k; ++p) {
            for (size_t r = p + 1; r < k; ++r) {
                const double f = a[r][p] / a[p][p];
                for (size_t col = p; col <= k; ++col)
                    a[r][col] -= f * a[p][col];
            }
        }
        // Back substitution from the last row; p-- > 0 walks p from k - 1 down to 0 without
        // unsigned wrap, and column col belongs to m_[col + 1].
        for (size_t p = k; p-- > 0;) {
            double s = a[p][k];
            for (size_t col = p + 1; col < k; ++col)
                s -= a[p][col] * m_[col + 1];
            m_[p + 1] = s / a[p][p];
        }
    }

    double Eval(double t) const
    {
        // Picks the first segment whose right knot is at or beyond t, capped at the last one; t
        // below x_[0] uses the first segment, so the end cubics continue outside.
        size_t i = 1;
        while (i < x_.size() - 1 && t > x_[i])
            ++i;
        const double h = x_[i] - x_[i - 1];
        const double l = x_[i] - t, r = t - x_[i - 1];
        // The cubic terms in the distances l and r to the two knots, plus a linear part corrected
        // so the value at each knot is its y.
        return m_[i - 1] * l * l * l / (6 * h) + m_[i] * r * r * r / (6 * h) + (y_[i - 1] - m_[i - 1] * h * h / 6) * l / h +
               (y_[i] - m_[i] * h * h / 6) * r / h;
    }

private:
    std::vector<double> x_, y_, m_;
};

}  // namespace

TEST(ContourSplineTest, MatchesDenseReferenceInsideAndOutside)
{
    for (const Curve& c : kCurves) {
        ContourSpline spline;
        ASSERT_TRUE(spline.Build(c.x.data(), c.y.data(), static_cast<int>(c.x.size()))) << c.name;
        // The spline must pass through every knot.
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(spline.Eval(c.x[i]), c.y[i], 1e-12) << c.name << " knot " << i;
        const ReferenceSpline reference(c);
        // -0.25 .. 1.25: the end cubics continue outside the knots.
        for (int s = -64; s <= 320; ++s) {
            const double t = s / 256.0;
            ASSERT_NEAR(spline.Eval(t), reference.Eval(t), 1e-9) << c.name << " at " << t;
        }
    }
}

TEST(ContourSplineTest, NaturalEndsAndStraightLines)
{
    // Collinear points give the line itself, also beyond the ends.
    const double x[] = {0, 0.3, 0.45, 1};
    // Each y is 1 + 2x, e.g. 1.6 at 0.3 and 1.9 at 0.45, so every second derivative solves to
    // zero.
    const double y[] = {1, 1.6, 1.9, 3};
    ContourSpline line;
    ASSERT_TRUE(line.Build(x, y, 4));
    // -0.5 and 2.0 lie outside the knots and test the extension.
    for (double t : {-0.5, 0.1, 0.4, 0.77, 1.0, 2.0})
        EXPECT_NEAR(line.Eval(t), 1 + 2 * t, 1e-12) << t;

    // Zero second derivative at both ends: the curve is straight there.
    const Curve& w = kCurves[4];
    ContourSpline spline;
    ASSERT_TRUE(spline.Build(w.x.data(), w.y.data(), 5));
    const double e = 1e-4;
    for (double end : {0.0, 1.0}) {
        // Central second difference with step 1e-4, taking one sample on each side of the end
        // knot.
        const double second = (spline.Eval(end + e) - 2 * spline.Eval(end) + spline.Eval(end - e)) / (e * e);
        EXPECT_NEAR(second, 0, 1e-6) << end;
    }
}

TEST(ContourSplineTest, SampledCoverageIsClamped)
{
    // "Sine" overshoots above 1 and below 0 between its knots.
    const Curve& sine = kCurves[5];
    ContourSpline spline;
    ASSERT_TRUE(spline.Build(sine.x.data(), sine.y.data(), 4));
    double c[256];
    // Fills 256 entries; entry i should be 255 * Eval(i / 255), clamped into 0..255.
    spline.SampleCoverage(c);
    bool sawTop = false, sawBottom = false;
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(c[i], 0);
        ASSERT_LE(c[i], 255);
        const double raw = 255 * spline.Eval(i / 255.0);
        // sawTop and sawBottom are assigned, not accumulated, so each reflects the last
        // overshooting sample.
        if (raw > 255)
            sawTop = c[i] == 255;
        else if (raw < 0)
            sawBottom = c[i] == 0;
        else
            ASSERT_DOUBLE_EQ(c[i], raw);
    }
    EXPECT_TRUE(sawTop);
    EXPECT_TRUE(sawBottom);
    // The last sample falls on the knot at 1, where y is 1.
    EXPECT_DOUBLE_EQ(c[255], 255);
}

TEST(ContourSplineTest, BadInputIsRefusedAndUnbuiltEvalIsReported)
{
    const double x[] = {0, 0.5, 0.5, 1};
    const double y[] = {0, 1, 0, 1};
    const double nanX[] = {0, NAN, 1};
    ContourSpline spline;
    // A single knot is refused.
    EXPECT_FALSE(spline.Build(x, y, 1));
    EXPECT_FALSE(spline.Build(x, y, 4));     // equal knots
    EXPECT_FALSE(spline.Build(nanX, y, 3));  // NaN knot
    // Failed builds leave the spline unbuilt.
    EXPECT_FALSE(spline.IsBuilt());

    std::vector<std::string> reports;
    // Records each report and answers Retry so the test continues; the previous hook is restored
    // right after the call.
    ReporterHook previous = SetReporterHook([&](const std::string& r) {
        reports.push_back(r);
        return ReportChoice::Retry;
    });
    // Eval on an unbuilt spline returns 0 and raises exactly one report whose text holds the
    // failed check.
    EXPECT_EQ(spline.Eval(0.5), 0);
    SetReporterHook(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("splines!=NULL"), std::string::npos);
}
