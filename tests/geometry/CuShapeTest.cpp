#include "geometry/CuShape.h"

#include <gtest/gtest.h>

#include "OutlineFixture.h"

namespace {

Point3 Pt(float x, float y) { return {x, y, 0}; }

int ConicCount(const NdOutline& o)
{
    int n = 0;
    for (int i = 0; i < o.n_points; ++i)
        n += FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_CONIC;
    return n;
}

// The cut region of a curve, scaled from gloss units (square -1500..1500) to a
// 60-pixel square at (2, 2), rendered into a 64 x 64 mask.
AlphaMask RenderCut(CuShape& cs)
{
    AlphaMask mask = Mask(64, 64);
    cs.outline.Transform(Matrix4::Scale(0.02f) * Matrix4::Translate(32, 32));
    EXPECT_EQ(cs.outline.Render(mask, {0, 0}), 0);
    return mask;
}

}  // namespace

class CuShapeTest : public OutlineTest {};

TEST_F(CuShapeTest, RoundedSquareIsOneContourOfTwelvePoints)
{
    CuShape cs;
    ASSERT_EQ(cs.RoundedSquare(1000, 500), 0);
    const NdOutline& o = cs.outline;
    ASSERT_EQ(o.n_contours, 1);
    EXPECT_EQ(o.n_points, 12);
    EXPECT_EQ(o.contours[0], 11);
    EXPECT_EQ(ConicCount(o), 4);
    // Starts at (500, 1000); the implicit closing edge returns there from (-500, 1000).
    EXPECT_EQ(o.points[0].x, 500 * 64);
    EXPECT_EQ(o.points[0].y, 1000 * 64);
    EXPECT_EQ(o.points[11].x, -500 * 64);
    EXPECT_EQ(o.points[11].y, 1000 * 64);
    const FT_BBox box = o.ControlBox();
    EXPECT_EQ(box.xMin, -1000 * 64);
    EXPECT_EQ(box.xMax, 1000 * 64);
    EXPECT_EQ(box.yMin, -1000 * 64);
    EXPECT_EQ(box.yMax, 1000 * 64);
    EXPECT_TRUE(cs.newpnts.empty());
    EXPECT_EQ(cs.last.x, -500);
    EXPECT_EQ(cs.last.y, 1000);
}

TEST_F(CuShapeTest, PointsAreTruncatedTowardZero)
{
    CuShape cs;
    cs.MoveTo(Pt(1.999f, -1.999f));
    cs.LineTo(Pt(10, 0));
    cs.LineTo(Pt(10, 10));
    ASSERT_EQ(cs.ClosePath(), 0);
    EXPECT_EQ(cs.outline.points[0].x, 127);   // 127.936
    EXPECT_EQ(cs.outline.points[0].y, -127);  // not -128
    // A second contour is appended after the first.
    cs.MoveTo(Pt(20, 20));
    cs.LineTo(Pt(30, 20));
    cs.LineTo(Pt(30, 30));
    ASSERT_EQ(cs.ClosePath(), 0);
    EXPECT_EQ(cs.outline.n_contours, 2);
    EXPECT_EQ(cs.outline.n_points, 6);
    EXPECT_EQ(cs.outline.contours[1], 5);
    cs.Reset();
    EXPECT_TRUE(cs.outline.IsEmpty());
}

TEST_F(CuShapeTest, MisuseIsReported)
{
    CuShape cs;
    EXPECT_NE(cs.RoundedSquare(500, 1000), 0);
    EXPECT_EQ(TakeReport(), "a>b");
    EXPECT_TRUE(cs.outline.IsEmpty());

    cs.MoveTo(Pt(0, 0));
    cs.LineTo(Pt(1, 0));
    cs.MoveTo(Pt(5, 5));  // the open contour is dropped
    EXPECT_EQ(TakeReport(), "newpnts.size()==0");
    EXPECT_EQ(cs.newpnts.size(), 1u);
}

// Each row: the curve P0..P3, then the expected control box of the region in
// gloss units (the region always reaches the top edge y = -1500).
struct CutCase {
    const char* name;
    Point3 p[4];
    int xMin, yMin, xMax, yMax;
};

class CutRegionTest : public CuShapeTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutRegionTest, RegionHasAreaAndTheExpectedBounds)
{
    const CutCase& c = GetParam();
    CuShape cs;
    ASSERT_EQ(cs.CutRegion(c.p[0], c.p[1], c.p[2], c.p[3]), 0);
    ASSERT_FALSE(cs.outline.IsEmpty());
    EXPECT_EQ(cs.outline.n_contours, 1);
    EXPECT_TRUE(cs.outline.HasArea());
    const FT_BBox box = cs.outline.ControlBox();
    EXPECT_EQ(box.xMin, c.xMin * 64);
    EXPECT_EQ(box.yMin, c.yMin * 64);
    EXPECT_EQ(box.xMax, c.xMax * 64);
    EXPECT_EQ(box.yMax, c.yMax * 64);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CutRegionTest,
    ::testing::Values(
        // Horizontal end tangents leave through the sides x = +-1500.
        CutCase{"Line", {Pt(-1000, 0), Pt(-333, 0), Pt(333, 0), Pt(1000, 0)}, -1500, -1500, 1500, 0},
        // Control points below the ends: the region bulges down to them.
        CutCase{"Arc", {Pt(-1000, 0), Pt(-500, 500), Pt(500, 500), Pt(1000, 0)}, -1500, -1500, 1500, 500},
        // Tangents pointing down reach the bottom edge: the region takes the bottom corners too.
        CutCase{"Default", {Pt(-1000, 500), Pt(-500, -500), Pt(500, -500), Pt(1000, 500)}, -1500, -1500, 1500, 1500},
        // Tangents pointing up end on the top edge.
        CutCase{"Cap", {Pt(-1000, 0), Pt(-500, 800), Pt(500, 800), Pt(1000, 0)}, -1500, -1500, 1500, 800},
        // Equal points: no tangent, the sides are reached at the ends' own height.
        CutCase{"Degenerate", {Pt(-1000, 200), Pt(-1000, 200), Pt(1000, 200), Pt(1000, 200)}, -1500, -1500, 1500,
                200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CuShapeTest, LineCutCoversTheUpperHalfExactly)
{
    CuShape cs;
    ASSERT_EQ(cs.CutRegion(Pt(-1000, 0), Pt(-333, 0), Pt(333, 0), Pt(1000, 0)), 0);
    // Start (1500, -1500), down the right side to (1500, 0), P3, two quadratics, (-1500, 0), closed along the top.
    EXPECT_EQ(cs.outline.n_points, 9);
    EXPECT_EQ(cs.outline.points[0].x, 1500 * 64);
    EXPECT_EQ(cs.outline.points[0].y, -1500 * 64);
    EXPECT_EQ(cs.outline.points[1].x, 1500 * 64);
    EXPECT_EQ(cs.outline.points[1].y, 0);
    const AlphaMask mask = RenderCut(cs);
    // Rows 2..31 inside columns 2..61; the scale's 16.16 truncation may
    // shave a fraction of a pixel off the square's outer edges.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 3 && x < 61 && y >= 3 && y < 32;
            const bool outside = x < 1 || x >= 63 || y < 1 || y >= 32;
            if (inside || outside) {
                ASSERT_EQ(mask.Row(y)[x], inside ? 255 : 0) << x << "," << y;
            }
        }
}

TEST_F(CuShapeTest, ArcCutFollowsTheCurve)
{
    CuShape cs;
    ASSERT_EQ(cs.CutRegion(Pt(-1000, 0), Pt(-500, 500), Pt(500, 500), Pt(1000, 0)), 0);
    const AlphaMask mask = RenderCut(cs);
    // The curve passes y = 0 at x = +-1000 and y = 500 (row 42) at x = 0 (column 32).
    EXPECT_EQ(mask.Row(40)[32], 255);
    EXPECT_EQ(mask.Row(44)[32], 0);
    EXPECT_EQ(mask.Row(30)[12], 255);
    EXPECT_EQ(mask.Row(34)[12], 0);
    EXPECT_EQ(mask.Row(3)[3], 255);  // the top corners belong to the region
}
