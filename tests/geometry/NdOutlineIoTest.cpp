// Outline forms: path text, JSON, archive records and vector export.
#include <cairo.h>

#include <cmath>
#include <limits>

#include "OutlineFixture.h"
#include "base/Archive.h"
#include "svg/SvgEx.h"

namespace {

// A closed curve with on-curve, quadratic and cubic points.
NdOutline Blob()
{
    // Each element starts with its type: 0 is a move, 1 a line, 2 a quadratic (control, end) and 3
    // a cubic (two controls, end); this gives 9 points.
    return Path({{0, 10, 30},
                 {2, 10, 10, 30, 10},
                 {1, 50, 12},
                 {3, 60, 20, 62, 40, 50, 50},
                 {2, 30, 60, 12, 48}});
}

// ------------------------------------------------------------ path text ---

TEST_F(OutlineTest, ToTextOfASquareAndBack)
{
    const NdOutline square = Rect(0, 0, 10, 10);
    std::string text;
    ASSERT_EQ(square.ToText(text, 0), 0);
    // The closing edge is written as an explicit line back to the start, so 4 points give 5
    // elements with two decimals each.
    EXPECT_EQ(text, "[0,0.00,0.00],[1,10.00,0.00],[1,10.00,10.00],[1,0.00,10.00],[1,0.00,0.00]");

    NdOutline back;
    // An explicit closing point is kept as a fifth point rather than dropped.
    ASSERT_TRUE(back.FromJson({{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {1, 0, 10}, {1, 0, 0}}));
    EXPECT_EQ(back.n_points, 5);
    ASSERT_EQ(back.n_contours, 1);
    EXPECT_EQ(back.contours[0], 4);

    // With the flag the block is appended with a closing bracket; a second
    // contour's move carries its separating comma.
    std::string block = "ol:[";
    NdOutline two = Rect(0, 0, 1, 1);
    ASSERT_EQ(two.Merge(Path({{0, 2.5, 2}, {2, 3, 2, 3, 3.25}})), 0);
    // Flag 1 appends to the existing text and ends the block with a closing bracket.
    ASSERT_EQ(two.ToText(block, 1), 0);
    EXPECT_EQ(block,
              "ol:[[0,0.00,0.00],[1,1.00,0.00],[1,1.00,1.00],[1,0.00,1.00],[1,0.00,0.00]"
              ",[0,2.50,2.00],[2,3.00,2.00,3.00,3.25],[1,2.50,2.00]]");
}

TEST_F(OutlineTest, FromJsonKeepsTagsAndContours)
{
    const NdOutline o = Blob();
    ASSERT_EQ(o.n_points, 9);
    ASSERT_EQ(o.n_contours, 1);
    EXPECT_EQ(o.contours[0], 8);
    // FreeType tags: 1 marks an on-curve point, 0 a conic control and 2 a cubic control.
    const char expected[9] = {1, 0, 1, 1, 2, 2, 1, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(o.tags[i], expected[i]) << i;
    // Truncated toward zero after scaling by 64.
    NdOutline t;
    ASSERT_TRUE(t.FromJson({{0, 0.999, -0.999}}));
    // 0.999 * 64 = 63.936, which truncates to 63; the negative value truncates to -63, not -64.
    EXPECT_EQ(t.points[0].x, 63);
    EXPECT_EQ(t.points[0].y, -63);

    // Text written by ToText reads back to the same outline.
    std::string text;
    ASSERT_EQ(o.ToText(text, 0), 0);
    // A cubic is written as one element with both controls and its end.
    EXPECT_NE(text.find(",[3,60.00,20.00,62.00,40.00,50.00,50.00]"), std::string::npos) << text;
}

TEST_F(OutlineTest, FromJsonRejectsMalformedPaths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Elements elements;
    } const cases[] = {
        {"no elements", {}},
        {"no move", {{1, 1, 1}, {1, 2, 2}}},
        {"segment before the first move", {{1, 1, 1}, {0, 0, 0}, {1, 2, 2}}},
        {"unknown type", {{0, 0, 0}, {7, 1, 1}}},
        {"negative type", {{0, 0, 0}, {-1, 1, 1}}},
        {"NaN type", {{0, 0, 0}, {nan, 1, 1}}},
        {"empty element", {{0, 0, 0}, {}}},
    };
    for (const Case& c : cases) {
        NdOutline o;
        // Every rejection must leave the outline empty, with no partial contours.
        EXPECT_FALSE(o.FromJson(c.elements)) << c.name;
        EXPECT_TRUE(o.IsEmpty()) << c.name;
    }

    Elements tooMany{{0, 0, 0}};
    // 32768 points exceed the 32767 limit, so one element fewer must be accepted.
    tooMany.resize(32768, {1, 1, 1});
    NdOutline o;
    EXPECT_FALSE(o.FromJson(tooMany));
    tooMany.pop_back();
    EXPECT_TRUE(o.FromJson(tooMany));
    EXPECT_EQ(o.n_points, 32767);
}

TEST_F(OutlineTest, FromJsonToleratesMissingAndHugeCoordinates)
{
    NdOutline o;
    // A lone type takes zero coordinates, out-of-range values clamp to +-2147483647, and NaN
    // becomes 0; the cubic still adds 3 points, for 5 in all.
    ASSERT_TRUE(o.FromJson({{0}, {1, 1e300, -1e300}, {3, std::nan("")}}));
    EXPECT_EQ(o.n_points, 5);
    EXPECT_EQ(o.points[0].x, 0);
    EXPECT_EQ(o.points[1].x, 2147483647);
    EXPECT_EQ(o.points[1].y, -2147483647);
    EXPECT_EQ(o.points[2].x, 0);
}

TEST_F(OutlineTest, FromJsonOntoAnOutlineWithPointsIsReported)
{
    NdOutline o = Rect(0, 0, 1, 1);
    // FromJson needs an empty outline; it reports the failure and leaves the 4 points unchanged.
    EXPECT_FALSE(o.FromJson({{0, 5, 5}}));
    EXPECT_EQ(TakeReport(), "points == NULL");
    EXPECT_EQ(o.n_points, 4);
}

// --------------------------------------------------------------- archive ---

TEST_F(OutlineTest, WriteAndReadRoundTrip)
{
    NdOutline o = Blob();
    ASSERT_EQ(o.Merge(Rect(-3, -4, 5, 6)), 0);
    Archive out;
    o.Write(out);
    // An 8-byte header (int32 version and two int16 counts), 9 bytes per point (two int32 and a
    // tag) for 13 points, and 2 bytes per contour end for 2 contours.
    EXPECT_EQ(out.Data().size(), 8u + 13 * 9 + 2 * 2);

    Archive in(out.Data());
    NdOutline back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(back.Equals(o));
    // Read consumes exactly one record.
    EXPECT_EQ(in.Remaining(), 0u);

    Archive emptyOut;
    NdOutline().Write(emptyOut);
    // The version is written little-endian as 1, followed by zero point and contour counts.
    EXPECT_EQ(emptyOut.Data(), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OutlineTest, ReadOfZeroPointsEmptiesTheOutline)
{
    Archive out;
    out.WriteInt32(1);
    out.WriteInt16(0);
    out.WriteInt16(3);
    Archive in(out.Data());
    NdOutline o = Rect(0, 0, 1, 1);
    // Zero points is a valid record even with a nonzero contour count; it empties the outline.
    ASSERT_TRUE(o.Read(in));
    EXPECT_TRUE(o.IsEmpty());
    EXPECT_EQ(o.n_points, 0);
}

TEST_F(OutlineTest, ReadOfANewerVersionFailsWithoutConsumingMore)
{
    Archive out;
    out.WriteInt32(2);
    out.WriteInt16(4);
    out.WriteInt16(1);
    Archive in(out.Data());
    NdOutline o;
    EXPECT_FALSE(o.Read(in));
    // Only the version is consumed, so the counts of an unknown format are left unread.
    EXPECT_EQ(in.Position(), 4u);
}

// A record with the given counts and arrays (points in 26.6).
std::vector<uint8_t> Record(int np, int nc, const std::vector<int32_t>& xy, const std::vector<uint8_t>& tags,
                            const std::vector<int16_t>& ends)
{
    // Layout: version, point and contour counts narrowed to int16, interleaved x and y as int32,
    // one tag byte per point, then int16 contour ends.
    Archive a;
    a.WriteInt32(1);
    a.WriteInt16(static_cast<int16_t>(np));
    a.WriteInt16(static_cast<int16_t>(nc));
    for (int32_t v : xy)
        a.WriteInt32(v);
    a.WriteBytes(tags.data(), tags.size());
    for (int16_t e : ends)
        a.WriteInt16(e);
    return a.TakeData();
}

TEST_F(OutlineTest, HostileRecordsAreRejectedBeforeFreeType)
{
    const std::vector<int32_t> square{0, 0, 640, 0, 640, 640, 0, 640};
    const std::vector<uint8_t> on{1, 1, 1, 1};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"contour ends descending", Record(4, 2, square, on, {2, 1})},
        {"contour ends repeated", Record(4, 2, square, on, {1, 1})},
        {"contour end past the points", Record(4, 1, square, on, {9})},
        {"negative contour end", Record(4, 2, square, on, {-1, 3})},
        {"last end short of the last point", Record(4, 1, square, on, {2})},
        {"negative contour count", Record(4, -1, square, on, {})},
        {"no contours", Record(4, 0, square, on, {})},
        {"more contours than points", Record(1, 2, {0, 0}, {1}, {0, 0})},
        {"arrays longer than the input", Record(30000, 1, square, on, {3})},
        {"contours cut short", Record(4, 2, square, on, {1})},
        {"contour starting with a cubic control", Record(4, 1, square, {2, 2, 1, 1}, {3})},
        {"lone cubic control", Record(4, 1, square, {1, 2, 1, 1}, {3})},
        // FreeType takes the conic as the cubic's end point; reversed, the
        // conic stands before a cubic control and cannot be decomposed.
        {"cubic segment ending on a conic control", Record(4, 1, square, {0, 1, 2, 2}, {3})},
    };
    for (const Case& c : cases) {
        Archive in(c.bytes);
        NdOutline o;
        // Each record must be rejected and leave the outline empty, whether the arrays are
        // inconsistent, truncated or break the tag sequence that FreeType can decompose.
        EXPECT_FALSE(o.Read(in)) << c.name;
        EXPECT_TRUE(o.IsEmpty()) << c.name;
    }

    // A header cut short throws like every archive read.
    const std::vector<uint8_t> cut{1, 0, 0, 0, 4};
    Archive in(cut);
    NdOutline o;
    EXPECT_THROW((void)o.Read(in), ArchiveError);
    EXPECT_TRUE(o.IsEmpty());
}

// Contours that close with a cubic segment end on two cubic controls; every
// step that reverses them (any transform that flips the orientation) must
// keep them drawable in every target, without a report.
TEST_F(OutlineTest, ContoursClosingWithACubicSurviveReversal)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"D shape", Record(4, 1, {0, 0, 1280, 0, 1280, 1280, 0, 1280}, {1, 1, 2, 2}, {3})},
        {"two cubics", Record(6, 1, {0, 640, 0, 0, 1280, 0, 1280, 640, 1280, 1280, 0, 1280}, {1, 2, 2, 1, 2, 2}, {5})},
        {"second contour", Record(8, 2, {0, 0, 64, 0, 64, 64, 0, 64, 0, 0, 1280, 0, 1280, 1280, 0, 1280},
                                  {1, 1, 1, 1, 1, 1, 2, 2}, {3, 7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive in(c.bytes);
        NdOutline read;
        ASSERT_TRUE(read.Read(in));
        int areas[2] = {0, 0};
        for (int flip = 0; flip < 2; ++flip) {
            NdOutline o;
            ASSERT_EQ(read.CopyTo(o), 0);
            // Mirrored into the mask's first quadrant either way.
            o.Transform(flip ? Matrix4::Scale(1, -1) * Matrix4::Translate(0, 30) : Matrix4());
            AlphaMask m = Mask(32, 32);
            ASSERT_EQ(o.Render(m, {0, 0}), 0);
            for (int i = 0; i < 32 * 32; ++i)
                areas[flip] += m.buf[i];
            std::string text;
            EXPECT_EQ(o.ToText(text, 0), 0);
            SvgWriter svg(32, 32);
            // Each export takes one target and null for the other.
            EXPECT_EQ(o.Export(nullptr, &svg), 0);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 32, 32);
            cairo_t* cr = cairo_create(surface);
            EXPECT_EQ(o.Export(cr, nullptr), 0);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        EXPECT_GT(areas[0], 255 * 50);
        // Mirroring must keep the covered area to within two full pixels.
        EXPECT_NEAR(areas[0], areas[1], 255 * 2);
    }

    // The reversal keeps each contour's first point.
    NdOutline d;
    Archive in(cases[0].bytes);
    ASSERT_TRUE(d.Read(in));
    // Reversal keeps point 0 and reverses the rest, so tags 1,1,2,2 become 1,2,2,1 and the old
    // point 1 moves to index 3.
    NdOutline::Reverse(*d.Ft());
    const char tags[4] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.tags[i], tags[i]) << i;
    EXPECT_EQ(d.points[0].x, 0);
    EXPECT_EQ(d.points[3].x, 1280);
}

TEST_F(OutlineTest, AcceptedOddRecordsAreSafeForEveryStep)
{
    // One-point contours, a conic closing the contour, extreme coordinates.
    const std::vector<uint8_t> bytes =
        Record(5, 3, {5, 5, INT32_MAX, INT32_MIN, 0, 0, 640, 640, 0, 640}, {1, 1, 1, 0, 1}, {0, 1, 4});
    Archive in(bytes);
    NdOutline o;
    ASSERT_TRUE(o.Read(in));
    AlphaMask m = Mask(16, 16);
    (void)o.Render(m, {0, 0});
    NdOutline s;
    (void)s.Stroke(64, o);
    (void)s.StrokeOutside(64, o);
    o.Embolden(64);
    o.Transform(Matrix4::RotateZ(0.5f));
    std::string text;
    // Only the text output is checked after all the preceding steps.
    EXPECT_EQ(o.ToText(text, 1), 0);
}

// ---------------------------------------------------------------- export ---

// Differential check: cairo filling the exported path against our rasteriser.
TEST_F(OutlineTest, CairoExportFillsLikeRender)
{
    for (const bool evenOdd : {false, true}) {
        SCOPED_TRACE(evenOdd);
        NdOutline o = Blob();
        ASSERT_EQ(o.Merge(Rect(20, 20, 40, 40)), 0);
        if (evenOdd)
            o.flags |= FT_OUTLINE_EVEN_ODD_FILL;

        AlphaMask ours = Mask(64, 64);
        ASSERT_EQ(o.Render(ours, {0, 0}), 0);

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 64, 64);
        cairo_t* cr = cairo_create(surface);
        // Fine flattening keeps cairo's curve error below that of the outline's own rasteriser.
        cairo_set_tolerance(cr, 0.01);
        ASSERT_EQ(o.Export(cr, nullptr), 0);
        // Export only builds the path; the fill and flush must run before the pixels are read.
        cairo_fill(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are read by stride, which can exceed the width.
        const int stride = cairo_image_surface_get_stride(surface);
        int worst = 0;
        long total = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int d = std::abs(data[y * stride + x] - ours.Row(y)[x]);
                worst = std::max(worst, d);
                total += d;
            }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        // Both are exact-area rasterisers; they differ in curve flattening only
        // (FreeType flattens cubics more coarsely, up to about 0.15 pixel).
        EXPECT_LE(worst, 48);
        EXPECT_LT(total / (64.0 * 64.0), 0.5);
        // Pixel (30, 30) lies in both the blob and the square, so even-odd filling leaves it
        // empty.
        EXPECT_EQ(ours.Row(30)[30], evenOdd ? 0 : 255);
    }
}

TEST_F(OutlineTest, SvgExportKeepsQuadraticsAndCubics)
{
    const NdOutline o = Blob();
    SvgWriter svg(64, 64);
    ASSERT_EQ(o.Export(nullptr, &svg), 0);
    const std::string& path = svg.PathText();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), 'M');
    // SVG path letters: q/Q for quadratics and c/C for cubics, so neither curve type is converted
    // to the other.
    EXPECT_NE(path.find_first_of("qQ"), std::string::npos) << path;
    EXPECT_NE(path.find_first_of("cC"), std::string::npos) << path;
}

}  // namespace
