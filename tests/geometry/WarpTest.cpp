// Text warps on synthetic lines in font units (y up): a row of boxes standing
// on the baseline, the way a laid-out line of glyphs looks to Warp.
#include <cmath>
#include <numbers>
#include <vector>

#include "OutlineFixture.h"
#include "geometry/OutlineSupport.h"

namespace {

constexpr long kHf = 1000;  // face height of the synthetic line

// One closed contour per box, on-curve points only: boxes of width 300 every
// 400 units from x = 0, from y = -200 to 800, with a point in the middle of
// every edge so that the warp's curves are sampled along each side.
NdOutline Line(int boxes)
{
    std::vector<FT_Vector> pts;
    std::vector<short> ends;
    for (int b = 0; b < boxes; ++b) {
        const long l = b * 400, r = l + 300, bottom = -200, top = 800;
        const FT_Vector box[8] = {{l, bottom}, {(l + r) / 2, bottom}, {r, bottom}, {r, 300},
                                  {r, top},    {(l + r) / 2, top},    {l, top},    {l, 300}};
        pts.insert(pts.end(), box, box + 8);
        ends.push_back(static_cast<short>(pts.size() - 1));
    }
    NdOutline o;
    EXPECT_EQ(FT_Outline_New(outline_detail::Library(), static_cast<FT_UInt>(pts.size()),
                             static_cast<FT_Int>(ends.size()), &o),
              0);
    for (size_t i = 0; i < pts.size(); ++i) {
        o.points[i] = pts[i];
        o.tags[i] = FT_CURVE_TAG_ON;
    }
    for (size_t i = 0; i < ends.size(); ++i)
        o.contours[i] = ends[i];
    return o;
}

std::vector<FT_Vector> PointsOf(const NdOutline& o) { return {o.points, o.points + o.n_points}; }

class WarpTest : public OutlineTest {};

// An arch whose size cancels (warp1 = 0.5, so a = 0) and styles that are no warp give every
// point back exactly.
TEST_F(WarpTest, FlatEnvelopesAndNonStylesKeepEveryPoint)
{
    struct Case {
        const char* name;
        int style;
        float warp1;
        float warp2;
    } cases[] = {
        {"arch at 0.5", 6, 0.5f, 0.0f},
        {"arch at 0.5, origin moved", 6, 0.5f, -0.4f},
        {"style 0", 0, 1.0f, 0.0f},
        {"style 7", 7, 1.0f, 0.0f},
        {"negative style", -1, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        NdOutline o = Line(7);
        const auto before = PointsOf(o);
        o.Warp(c.warp1, c.warp2, c.style, kHf);
        const auto after = PointsOf(o);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].x, before[i].x) << c.name << " point " << i;
            EXPECT_EQ(after[i].y, before[i].y) << c.name << " point " << i;
        }
    }
}

// The envelope curves: which edge stays, where the middle goes, x never moves.
TEST_F(WarpTest, EnvelopesBendTheirEdges)
{
    // Line(7) spans x 0..2700, y -200..800: Xc = 1350, exactly the middle of
    // box 3 (1200..1500), whose edge midpoints are points 1 (bottom) and 5 (top).
    const size_t bottomMid = 3 * 8 + 1, topMid = 3 * 8 + 5;
    const float warp1 = 1.0f;  // a = 1 (styles 3..5), a = 1 (style 6): h = 1000
    struct Case {
        const char* name;
        int style;
        long top;     // the top edge's middle after the warp
        long bottom;  // the bottom edge's middle
    } cases[] = {
        {"arc lower", 3, 800, -200 - 2000},
        {"arc upper", 4, 800 + 2000, -200},
        {"bulge", 5, 800 + 1000, -200 - 1000},
        {"arch", 6, 800 + 1000, -200 + 1000},
    };
    for (const Case& c : cases) {
        NdOutline o = Line(7);
        const auto before = PointsOf(o);
        o.Warp(warp1, 0, c.style, kHf);
        EXPECT_EQ(o.points[topMid].y, c.top) << c.name;
        EXPECT_EQ(o.points[bottomMid].y, c.bottom) << c.name;
        for (int i = 0; i < o.n_points; ++i) {
            EXPECT_EQ(o.points[i].x, before[i].x) << c.name;
            // The flat edge of an arc stays where it was.
            if (c.style == 3 && before[i].y == 800) {
                EXPECT_EQ(o.points[i].y, 800) << c.name << " point " << i;
            }
            if (c.style == 4 && before[i].y == -200) {
                EXPECT_EQ(o.points[i].y, -200) << c.name << " point " << i;
            }
        }
        // Symmetric about the middle: box 0's left edge mirrors box 6's right edge.
        EXPECT_EQ(o.points[6].y, o.points[6 * 8 + 4].y) << c.name;
    }
}

// warp2 moves the middle control point (and one end with it) by Xc x warp2,
// so the peak of a bulge lies there.
TEST_F(WarpTest, WarpOriginMovesThePeak)
{
    NdOutline o = Line(7);
    // Xc = 1350; warp2 = 1/3 puts the peak at 1800, outside every box, so
    // compare the tops of the boxes either side of it instead: box 4 (1600..1900)
    // now rises highest.
    o.Warp(1.0f, 1.0f / 3, 5, kHf);
    long best = 0;
    int bestBox = -1;
    for (int b = 0; b < 7; ++b)
        if (o.points[b * 8 + 5].y > best) {
            best = o.points[b * 8 + 5].y;
            bestBox = b;
        }
    EXPECT_EQ(bestBox, 4);
}

// Circles: every point keeps its height as its distance from the centre, and
// with warp1 = 1 a long line closes the circle (its two ends meet).
TEST_F(WarpTest, CirclesWrapTheLine)
{
    for (int style : {1, 2}) {
        NdOutline o = Line(40);  // 15,900 units long: R = W / 2 pi, about 2,531 > Hf
        const auto before = PointsOf(o);
        const double W = 15900;
        const double R = static_cast<float>(W / 6.2831855f);
        const double hh = 500, cx = W / 2;
        o.Warp(1.0f, 0, style, kHf);
        // style 1: centre below the line, points at y + R - hh from it;
        // style 2: centre above, points at R - y + hh.
        const double centreY = style == 1 ? hh - R : hh + R;
        for (size_t i = 0; i < before.size(); ++i) {
            const double expected = style == 1 ? before[i].y + R - hh : R - before[i].y + hh;
            const double dist = std::hypot(o.points[i].x - cx, o.points[i].y - centreY);
            EXPECT_NEAR(dist, expected, 1.5) << "style " << style << " point " << i;
        }
        // The first box's left edge and the last box's right edge meet at the far side.
        const FT_Vector left = o.points[6];
        const FT_Vector right = o.points[39 * 8 + 4];
        EXPECT_NEAR(left.x, right.x, 2) << style;
        EXPECT_NEAR(left.y, right.y, 2) << style;
    }
}

// A short line cannot close the circle: the radius is at least the face
// height (times 1 + k), and at warp1 = 0 it is about 101 face heights.
TEST_F(WarpTest, CircleRadiusFollowsWarpSize)
{
    for (const auto& [warp1, radius] : {std::pair{1.0f, 1000.0f * (1 + std::exp(0.0f) * 100 / std::exp(10.0f))},
                                        std::pair{0.0f, 101000.0f}}) {
        NdOutline o = Line(3);  // 1,100 units: 2 pi Hf is far longer
        const auto before = PointsOf(o);
        o.Warp(warp1, 0, 1, kHf);
        const double centreY = 500 - radius;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(std::hypot(o.points[i].x - 550.0, o.points[i].y - centreY), before[i].y + radius - 500, 1.5)
                << "warp1 " << warp1 << " point " << i;
    }
}

// warp2 = 1 turns the line half a circle: its middle goes to the bottom.
TEST_F(WarpTest, CircleOriginTurnsTheLine)
{
    NdOutline o = Line(40);
    const size_t mid = 20 * 8 + 1;  // bottom middle of box 20 (8000..8300)
    const FT_Vector p = o.points[mid];
    o.Warp(1.0f, 1.0f, 1, kHf);
    const double R = static_cast<float>(15900 / 6.2831855f);
    const double theta = (p.x - 7950.0) / R + std::numbers::pi;
    const double rho = p.y + R - 500;
    EXPECT_NEAR(o.points[mid].y, rho * std::cos(theta) + 500 - R, 1);
    EXPECT_LT(o.points[mid].y, 500 - R);  // below the circle's centre
}

// The extra points (the caret's ends) bend exactly like outline points and do
// not take part in the control box.
TEST_F(WarpTest, ExtraPointsBendLikeTheOutline)
{
    for (int style = 1; style <= 6; ++style) {
        NdOutline o = Line(7);
        FT_Vector extra[2] = {o.points[8 * 2 + 3], o.points[8 * 5 + 6]};
        o.Warp(0.8f, 0.1f, style, kHf, extra, 2);
        EXPECT_EQ(extra[0].x, o.points[8 * 2 + 3].x) << style;
        EXPECT_EQ(extra[0].y, o.points[8 * 2 + 3].y) << style;
        EXPECT_EQ(extra[1].x, o.points[8 * 5 + 6].x) << style;
        EXPECT_EQ(extra[1].y, o.points[8 * 5 + 6].y) << style;

        NdOutline a = Line(7), b = Line(7);
        FT_Vector far[1] = {{100000, 100000}};
        a.Warp(0.8f, 0.1f, style, kHf);
        b.Warp(0.8f, 0.1f, style, kHf, far, 1);
        EXPECT_TRUE(a.Equals(b)) << style;
    }
}

// Values no dialog offers but a file or key path can: the line stays usable
// and nothing is reported.
TEST_F(WarpTest, OutOfRangeValuesAreHarmless)
{
    NdOutline o = Line(7);
    const auto before = PointsOf(o);
    // Far past -1 the middle control point passes the right end.
    o.Warp(1.0f, -40.0f, 5, kHf);
    o.Warp(1.0f, 40.0f, 5, kHf);
    o.Warp(std::nanf(""), 0, 1, kHf);
    o.Warp(-1e30f, 0, 1, kHf);
    EXPECT_EQ(o.n_points, static_cast<short>(before.size()));
    NdOutline empty;
    empty.Warp(1, 0, 1, kHf);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
