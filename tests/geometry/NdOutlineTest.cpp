// Outline geometry: merge, invert, transforms, strokes, bounds and rendering.
#include <cairo.h>

#include <cstring>
#include <numbers>

#include "OutlineFixture.h"
#include "geometry/OutlineSupport.h"

namespace {

// A single closed contour of n points (all on-curve) in one row of pixels.
NdOutline Zigzag(int n)
{
    Elements e{{0, 0, 0}};
    for (int i = 1; i < n; ++i)
        e.push_back({1, i * 0.5, (i % 2) * 3.0});
    return Path(e);
}

int Sum(const AlphaMask& m)
{
    int s = 0;
    for (int i = 0; i < m.w * m.h; ++i)
        s += m.buf[i];
    return s;
}

// ---------------------------------------------------------------- merge ---

TEST_F(OutlineTest, MergeAppendsContoursAndDropsEvenOdd)
{
    NdOutline a = Rect(0, 0, 10, 10);
    a.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    NdOutline b = Path({{0, 20, 20}, {1, 30, 20}, {1, 30, 30}});
    NdOutline bCopy;
    ASSERT_EQ(b.CopyTo(bCopy), 0);

    ASSERT_EQ(a.Merge(b), 0);
    EXPECT_EQ(a.n_points, 7);
    ASSERT_EQ(a.n_contours, 2);
    EXPECT_EQ(a.contours[0], 3);
    EXPECT_EQ(a.contours[1], 6);
    EXPECT_EQ(a.points[4].x, 20 * 64);
    EXPECT_FALSE(a.flags & FT_OUTLINE_EVEN_ODD_FILL);
    EXPECT_TRUE(b.Equals(bCopy));

    // Into an empty outline, and into itself.
    NdOutline empty;
    ASSERT_EQ(empty.Merge(b), 0);
    EXPECT_TRUE(empty.Equals(b));
    ASSERT_EQ(b.Merge(b), 0);
    EXPECT_EQ(b.n_points, 6);
    EXPECT_EQ(b.contours[1], 5);
}

TEST_F(OutlineTest, MergeOverflowLeavesBothUnchanged)
{
    NdOutline a = Zigzag(16384);
    NdOutline b = Zigzag(16384);
    NdOutline aCopy, bCopy;
    ASSERT_EQ(a.CopyTo(aCopy), 0);
    ASSERT_EQ(b.CopyTo(bCopy), 0);
    EXPECT_EQ(a.Merge(b), -1);
    EXPECT_TRUE(a.Equals(aCopy));
    EXPECT_TRUE(b.Equals(bCopy));

    // 32,767 in all still fits.
    NdOutline c = Zigzag(16383);
    EXPECT_EQ(a.Merge(c), 0);
    EXPECT_EQ(a.n_points, 32767);
}

TEST_F(OutlineTest, MergingAnEmptyOutlineIsReported)
{
    NdOutline a = Rect(0, 0, 10, 10);
    NdOutline empty;
    EXPECT_NE(a.Merge(empty), 0);
    EXPECT_EQ(TakeReport(), "(p1>=0)&&(c1>=0)&&(p2>0)&&(c2>0)");
    EXPECT_EQ(a.n_points, 4);
}

// --------------------------------------------------------------- invert ---

TEST_F(OutlineTest, InvertCutsTheShapeOutOfTheRectangle)
{
    // Either way round, the square becomes a hole under non-zero filling.
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        NdOutline o = clockwise ? Path({{0, 10, 10}, {1, 10, 20}, {1, 20, 20}, {1, 20, 10}}) : Rect(10, 10, 20, 20);
        ASSERT_EQ(o.Invert({0, 0, 30, 30}), 0);
        EXPECT_EQ(o.n_contours, 2);
        AlphaMask m = Mask(30, 30);
        ASSERT_EQ(o.Render(m, {0, 0}), 0);
        EXPECT_EQ(m.Row(15)[15], 0);
        EXPECT_EQ(m.Row(10)[10], 0);
        EXPECT_EQ(m.Row(5)[5], 255);
        EXPECT_EQ(m.Row(25)[25], 255);
        EXPECT_EQ(m.Row(15)[9], 255);
        EXPECT_EQ(Sum(m), (900 - 100) * 255);
    }
}

TEST_F(OutlineTest, InvertOfAFullOutlineIsSkippedWithoutReport)
{
    NdOutline o = Zigzag(32765);
    EXPECT_EQ(o.Invert({0, 0, 10, 10}), -1);
    EXPECT_EQ(o.n_points, 32765);
}

// ----------------------------------------------------------- transforms ---

TEST_F(OutlineTest, TransformTruncatesAndNormalisesOrientation)
{
    NdOutline o = Path({{0, 1, 1}, {1, 2, 1}, {1, 2, 2}, {1, 1, 2}});
    Matrix4 m = Matrix4::Scale(1.5f, 1.0f) * Matrix4::Translate(0.3f, -0.3f);
    o.Transform(m);
    // x: 64 * 1.5 + truncate(0.3 * 64) = 96 + 19; y: 64 - 19.
    FT_BBox box = o.ControlBox();
    EXPECT_EQ(box.xMin, 115);
    EXPECT_EQ(box.yMin, 45);
    EXPECT_EQ(box.xMax, 211);
    EXPECT_EQ(box.yMax, 109);
    EXPECT_NE(FT_Outline_Get_Orientation(o.Ft()), FT_ORIENTATION_POSTSCRIPT);

    // A mirror reverses the winding; the outline is turned back.
    o.Transform(Matrix4::Scale(-1, 1));
    EXPECT_NE(FT_Outline_Get_Orientation(o.Ft()), FT_ORIENTATION_POSTSCRIPT);

    // Entries far beyond FreeType's range are clamped, not undefined.
    o.Transform(Matrix4::Scale(1e30f, -1e30f));
    EXPECT_FALSE(o.IsEmpty());
}

TEST_F(OutlineTest, ShearMovesXByTruncatedSlant)
{
    NdOutline o = Path({{0, 0, 0}, {1, 1, 0}, {1, 0, -1}});
    o.Shear(0.3);
    EXPECT_EQ(o.points[0].x, 0);
    EXPECT_EQ(o.points[1].x, 64);
    EXPECT_EQ(o.points[2].x, -19);  // truncate(-64 * 0.3) = -19
}

TEST_F(OutlineTest, EmboldenMovesCornersOutwardAlongTheBisector)
{
    NdOutline o = Rect(0, 0, 10, 10);
    o.NormalizeOrientation();
    o.Embolden(64);
    // Each corner moves 64 * sqrt(1/2) = 45.25 on both axes, truncated.
    const FT_BBox box = o.ControlBox();
    EXPECT_EQ(box.xMin, -45);
    EXPECT_EQ(box.yMin, -45);
    EXPECT_EQ(box.xMax, 640 + 45);
    EXPECT_EQ(box.yMax, 640 + 45);

    // A negative distance thins; a zero-length edge adds no normal, so the
    // repeated corner moves along its one real edge's normal only.
    NdOutline r = Path({{0, 0, 0}, {1, 0, 0}, {1, 0, 10}, {1, 10, 10}, {1, 10, 0}});
    r.Embolden(-64);
    EXPECT_EQ(r.points[2].x, 45);
    EXPECT_EQ(r.points[2].y, 640 - 45);
    EXPECT_EQ(r.points[1].x, 64);
    EXPECT_EQ(r.points[1].y, 0);
}

// -------------------------------------------------------------- strokes ---

TEST_F(OutlineTest, StrokeOfASquareIsARing)
{
    NdOutline square = Rect(10, 10, 110, 110);
    // Strokes take normalised outlines: the left border is then the outside.
    square.NormalizeOrientation();
    NdOutline ring;
    ASSERT_EQ(ring.Stroke(5 * 64, square), 0);
    EXPECT_EQ(ring.n_contours, 2);
    AlphaMask m = Mask(120, 120);
    ASSERT_EQ(ring.Render(m, {0, 0}), 0);
    EXPECT_EQ(m.Row(60)[60], 0);    // inside the hole
    EXPECT_EQ(m.Row(60)[10], 255);  // on the edge
    EXPECT_EQ(m.Row(60)[6], 255);   // 4 px outside the edge
    EXPECT_EQ(m.Row(60)[14], 255);  // 4 px inside the edge
    EXPECT_EQ(m.Row(60)[3], 0);     // 7 px outside
    EXPECT_EQ(m.Row(60)[17], 0);    // 7 px inside

    NdOutline grown;
    ASSERT_EQ(grown.StrokeOutside(5 * 64, square), 0);
    EXPECT_EQ(grown.n_contours, 1);
    AlphaMask g = Mask(120, 120);
    ASSERT_EQ(grown.Render(g, {0, 0}), 0);
    EXPECT_EQ(g.Row(60)[60], 255);
    EXPECT_EQ(g.Row(60)[6], 255);
    EXPECT_EQ(g.Row(60)[3], 0);

    // The source may be the outline itself.
    ASSERT_EQ(square.Stroke(5 * 64, square), 0);
    EXPECT_TRUE(square.Equals(ring));
}

TEST_F(OutlineTest, EmptyOrOversizedStrokeReturnsMinusOneAndStaysEmpty)
{
    NdOutline o = Rect(0, 0, 1, 1);
    NdOutline point = Path({{0, 5, 5}});
    EXPECT_EQ(o.Stroke(64, point), -1);
    EXPECT_TRUE(o.IsEmpty());
    NdOutline empty;
    EXPECT_EQ(o.StrokeOutside(64, empty), -1);
    EXPECT_TRUE(o.IsEmpty());

    // 20,000 points stroked on both sides pass the 32,000 limit.
    NdOutline big = Zigzag(20000);
    EXPECT_EQ(o.Stroke(64, big), -1);
    EXPECT_TRUE(o.IsEmpty());
}

TEST_F(OutlineTest, ExtractContourCopiesOneContour)
{
    NdOutline o = Path({{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {0, 20, 20}, {2, 25, 15, 30, 20}, {1, 25, 30}});
    NdOutline second;
    ASSERT_EQ(o.ExtractContour(1, second), 0);
    ASSERT_EQ(second.n_points, 4);
    ASSERT_EQ(second.n_contours, 1);
    EXPECT_EQ(second.contours[0], 3);
    EXPECT_EQ(second.points[0].x, 20 * 64);
    EXPECT_EQ(second.tags[1], FT_CURVE_TAG_CONIC);
    EXPECT_EQ(o.ExtractContour(2, second), -1);
    EXPECT_EQ(o.ExtractContour(-1, second), -1);
    ASSERT_EQ(o.ExtractContour(0, o), 0);
    EXPECT_EQ(o.n_points, 3);
}

TEST_F(OutlineTest, EqualsComparesArraysNotFlags)
{
    NdOutline a = Rect(0, 0, 10, 10);
    NdOutline b;
    ASSERT_EQ(a.CopyTo(b), 0);
    b.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    EXPECT_TRUE(a.Equals(b));
    b.points[2].x += 1;
    EXPECT_FALSE(a.Equals(b));
    NdOutline e1, e2;
    EXPECT_TRUE(e1.Equals(e2));
    EXPECT_FALSE(a.Equals(e1));
    EXPECT_FALSE(e1.Equals(a));
}

// --------------------------------------------------------------- bounds ---

TEST_F(OutlineTest, PixelBoundsRoundHalfAwayAndGrowByMarginPlusOne)
{
    struct Case {
        double left, top, right, bottom;
        int margin;
        IRect expected;
    } const cases[] = {
        {0.5, 0.5, 10.5, 10.5, 0, {0, 0, 12, 12}},
        {-10.5, -10.5, -0.5, -0.5, 0, {-12, -12, 0, 0}},
        {0.25, 1.75, 3.0, 4.49, 2, {-3, -1, 6, 7}},
    };
    for (const Case& c : cases) {
        const NdOutline o = Rect(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(o.PixelBounds(c.margin), c.expected) << c.left << " " << c.top << " margin " << c.margin;
    }
    EXPECT_EQ(NdOutline().PixelBounds(0), (IRect{-1, -1, 1, 1}));
}

TEST_F(OutlineTest, HasAreaNeedsOneWholePixelEachWay)
{
    EXPECT_TRUE(Rect(0, 0, 1, 1).HasArea());
    EXPECT_FALSE(Rect(0, 0, 0.98, 5).HasArea());
    EXPECT_FALSE(Rect(0, 0, 5, 0).HasArea());
    EXPECT_FALSE(NdOutline().HasArea());
}

TEST_F(OutlineTest, NormalizeMatrixCentresAndScalesTheLongerSide)
{
    const NdOutline o = Rect(100, 50, 300, 150);
    Matrix4 m = Matrix4::Zero();
    float hx = 0, hy = 0;
    o.NormalizeMatrix(m, &hx, &hy);
    EXPECT_FALSE(NdOutline::degenerate);
    EXPECT_FLOAT_EQ(hx, 0.5f);
    EXPECT_FLOAT_EQ(hy, 0.25f);
    // y points up in the normalised frame.
    const Point3 topLeft = m.MapPoint(100, 50);
    EXPECT_NEAR(topLeft.x, -0.5, 1e-6);
    EXPECT_NEAR(topLeft.y, 0.25, 1e-6);
    const Point3 bottomRight = m.MapPoint(300, 150);
    EXPECT_NEAR(bottomRight.x, 0.5, 1e-6);
    EXPECT_NEAR(bottomRight.y, -0.25, 1e-6);

    const NdOutline flat = Path({{0, 0, 7}, {1, 10, 7}});
    hx = hy = 9;
    flat.NormalizeMatrix(m, &hx, &hy);
    EXPECT_EQ(m, Matrix4::Identity());
    EXPECT_TRUE(NdOutline::degenerate);
    EXPECT_EQ(hx, 9);
    EXPECT_EQ(hy, 9);

    // The flag describes the latest outline only.
    o.NormalizeMatrix(m);
    EXPECT_FALSE(NdOutline::degenerate);
}

// --------------------------------------------------------------- render ---

TEST_F(OutlineTest, RenderPlacesCanvasPixelsAtTheMaskOrigin)
{
    struct Case {
        double x, y;   // pixel square (x..x+1, y..y+1)
        int col, row;  // the one mask pixel it must cover
    } const cases[] = {{10, 20, 0, 0}, {12, 20, 2, 0}, {10, 23, 0, 3}, {13, 22, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        NdOutline o = Rect(c.x, c.y, c.x + 1, c.y + 1);
        AlphaMask m = Mask(4, 4);
        ASSERT_EQ(o.Render(m, {10, 20}), 0);
        EXPECT_EQ(m.Row(c.row)[c.col], 255);
        EXPECT_EQ(Sum(m), 255);
        // The outline is back where it was.
        EXPECT_EQ(o.points[0].x, static_cast<FT_Pos>(c.x * 64));
    }
}

TEST_F(OutlineTest, RenderWritesCoverageInsteadOfAccumulating)
{
    NdOutline half = Rect(0, 0, 0.5, 1);
    AlphaMask m = Mask(3, 1);
    for (int i = 0; i < 3; ++i)
        m.buf[i] = 7;
    ASSERT_EQ(half.Render(m, {0, 0}), 0);
    const int first = m.buf[0];
    EXPECT_NEAR(first, 128, 1);
    ASSERT_EQ(half.Render(m, {0, 0}), 0);
    EXPECT_EQ(m.buf[0], first);
    EXPECT_EQ(m.buf[1], 7);
    EXPECT_EQ(m.buf[2], 7);
}

TEST_F(OutlineTest, RenderFollowsTheEvenOddFlag)
{
    NdOutline o = Rect(0, 0, 4, 4);
    ASSERT_EQ(o.Merge(Rect(2, 0, 6, 4)), 0);
    AlphaMask nonZero = Mask(6, 4);
    ASSERT_EQ(o.Render(nonZero, {0, 0}), 0);
    EXPECT_EQ(nonZero.Row(1)[3], 255);
    o.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    AlphaMask evenOdd = Mask(6, 4);
    ASSERT_EQ(o.Render(evenOdd, {0, 0}), 0);
    EXPECT_EQ(evenOdd.Row(1)[3], 0);
    EXPECT_EQ(evenOdd.Row(1)[1], 255);
}

// One contour: a spine along the bottom and `bars` teeth of 2 pixels with
// 2-pixel gaps above it, so every row through the teeth crosses 2 x bars edges.
NdOutline Comb(int bars, double height)
{
    Elements e{{0, 0, height + 4}};
    for (int i = 0; i < bars; ++i) {
        const double x = 4.0 * i;
        e.push_back({1, x, 0});
        e.push_back({1, x + 2, 0});
        e.push_back({1, x + 2, height});
        e.push_back({1, x + 4, height});
    }
    e.push_back({1, 4.0 * bars, height + 4});
    return Path(e);
}

// More edges in a row than FreeType's cell pool holds: the render must still
// be whole. The cairo fill of the same path is the reference.
TEST_F(OutlineTest, RenderOfAManyEdgedRowIsComplete)
{
    constexpr int kBars = 1600;
    constexpr int kWidth = 4 * kBars, kHeight = 24;
    NdOutline comb = Comb(kBars, 20);
    ASSERT_GT(comb.n_points, 6000);

    // FreeType alone gives up on this outline.
    {
        AlphaMask raw = Mask(kWidth, kHeight);
        FT_Bitmap bitmap{};
        bitmap.rows = kHeight;
        bitmap.width = kWidth;
        bitmap.pitch = -kWidth;
        bitmap.buffer = raw.buf;
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params{};
        params.target = &bitmap;
        params.source = comb.Ft();
        params.flags = FT_RASTER_FLAG_AA;
        ASSERT_NE(FT_Outline_Render(outline_detail::Library(), comb.Ft(), &params), 0);
    }

    AlphaMask ours = Mask(kWidth, kHeight);
    ASSERT_EQ(comb.Render(ours, {0, 0}), 0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    ASSERT_EQ(comb.Export(cr, nullptr), 0);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, std::abs(data[y * stride + x] - ours.Row(y)[x]));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Straight edges on whole pixels: both rasterisers agree exactly.
    EXPECT_LE(worst, 1);
    // Spot checks: a tooth in the last bar, a gap, the spine under the first.
    EXPECT_EQ(ours.Row(10)[kWidth - 4], 255);
    EXPECT_EQ(ours.Row(10)[kWidth - 2], 0);
    EXPECT_EQ(ours.Row(22)[1], 255);
}

// Column tiles of any width give the whole render's coverage, bit for bit,
// with curves, overlapping contours under either fill rule and a mask origin
// off the outline's.
TEST_F(OutlineTest, ColumnTilesMatchTheWholeRender)
{
    NdOutline o = Path({{0, 3.3, 30}, {2, 3, 2, 30, 4}, {1, 57, 12}, {3, 70, 20, 62, 40, 50, 55}, {2, 30, 60, 12, 48}});
    ASSERT_EQ(o.Merge(Rect(20.5, 20.25, 40, 44)), 0);
    ASSERT_EQ(o.Merge(Comb(12, 9)), 0);
    for (const bool evenOdd : {false, true}) {
        if (evenOdd)
            o.flags |= FT_OUTLINE_EVEN_ODD_FILL;
        AlphaMask whole = Mask(70, 64);
        ASSERT_EQ(o.Render(whole, {-2, -1}), 0);
        for (const int columns : {1, 2, 7, 32, 70}) {
            SCOPED_TRACE(testing::Message() << "even-odd " << evenOdd << ", columns " << columns);
            AlphaMask tiled = Mask(70, 64);
            ASSERT_EQ(o.RenderInColumns(tiled, {-2, -1}, columns), 0);
            EXPECT_EQ(std::memcmp(whole.buf, tiled.buf, 70 * 64), 0);
        }
    }
}

TEST_F(OutlineTest, RenderOfAnEmptyOutlineIsReported)
{
    NdOutline o;
    AlphaMask m = Mask(2, 2);
    EXPECT_NE(o.Render(m, {0, 0}), 0);
    EXPECT_EQ(TakeReport(), "IsEmpty()");
}

}  // namespace
