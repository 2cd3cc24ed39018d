// The fill and the stroke in the effect stack: gradient end points, raster
// paint through the coverage (exact where the arithmetic is integer), stroke
// positions, stroke building and its failures, SVG text, and cairo export
// against the raster render.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/Check.h"
#include "effects/FiGradient.h"
#include "effects/FiStroke.h"

namespace {

constexpr HslColor kRed{0, 240, 120};
constexpr HslColor kBlue{160, 240, 120};

NdOutline Polygon(const std::vector<std::pair<double, double>>& points)
{
    std::vector<std::vector<double>> elements;
    for (size_t i = 0; i < points.size(); ++i)
        elements.push_back({i == 0 ? 0.0 : 1.0, points[i].first, points[i].second});
    NdOutline ol;
    EXPECT_TRUE(ol.FromJson(elements));
    ol.NormalizeOrientation();
    return ol;
}

NdOutline Square(double left, double top, double right, double bottom)
{
    return Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

// Coverage of `ol` over the canvas rectangle r.
AlphaMask Coverage(NdOutline& ol, const IRect& r)
{
    AlphaMask mask;
    EXPECT_NE(mask.Init(r.Width(), r.Height()), nullptr);
    EXPECT_EQ(ol.Render(mask, {r.left, r.top}), 0);
    return mask;
}

SImage Transparent(int w, int h)
{
    SImage img;
    EXPECT_NE(img.Create(w, h, 0), 0);
    return img;
}

// Object frame -> canvas: scale, then move the centre to (cx, cy).
Matrix4 Frame(float sx, float sy, float cx, float cy) { return Matrix4::Scale(sx, sy) * Matrix4::Translate(cx, cy); }

void ExpectPoint(const GradPoint& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

// ---------------------------------------------------------------- geometry ---

struct GeometryCase {
    const char* name;
    int32_t fill;
    float angleDegrees;
    float scale;
    float horg, vorg;
    float hx, hy;
    Matrix4 M;
    float ax, ay, bx, by;
};

TEST(FillGeometry, EndPointsFollowTheBoxAngleScaleAndOrigin)
{
    const float L45 = 0.75f * std::numbers::sqrt2_v<float> / 2 * 100;  // (hx + hy) x 0.7071, in pixels
    Matrix4 perspective = Matrix4::Scale(100);
    perspective[3] = 0.001f;  // w = 1 + 0.1 x (frame x)
    const GeometryCase cases[] = {
        // Scale 100 % on a square: the rim lies on the corners (half-diagonal).
        {"radial square", FILL_RADIAL, 0, 1, 0, 0, 0.5f, 0.5f, Frame(100, 100, 50, 50), 50, 50,
         50 + 50 * std::numbers::sqrt2_v<float>, 50},
        {"linear 45 on 2:1", FILL_LINEAR, 45, 1, 0, 0, 0.5f, 0.25f, Matrix4::Scale(100), -L45 * 0.70710677f,
         -L45 * 0.70710677f, L45 * 0.70710677f, L45 * 0.70710677f},
        // horg 100 % moves the centre by one half-width.
        {"linear horg 100", FILL_LINEAR, 0, 1, 1, 0, 0.5f, 0.25f, Matrix4::Scale(100), 0, 0, 100, 0},
        {"radial vorg -100 scale 50", FILL_RADIAL, 0, 0.5f, 0, -1, 0.5f, 0.25f, Matrix4::Scale(100), 0, -25,
         0.5f * std::sqrt(0.3125f) * 100, -25},
        {"linear vertical scaled", FILL_LINEAR, 90, 1.5f, 0, 0, 0.5f, 0.5f, Frame(10, 40, 0, 0), 0, -30, 0, 30},
        {"perspective divide", FILL_LINEAR, 0, 1, 0, 0, 0.5f, 0.5f, perspective, -50 / 0.9995f, 0, 50 / 1.0005f,
         0},
    };
    for (const GeometryCase& c : cases) {
        FiGradient fi;
        fi.fill = c.fill;
        fi.angle = RadiansFromDegrees(c.angleDegrees);
        fi.scale = c.scale;
        fi.horg = c.horg;
        fi.vorg = c.vorg;
        fi.Update(c.M, c.hx, c.hy);
        ExpectPoint(fi.ga, c.ax, c.ay, c.name);
        ExpectPoint(fi.gb, c.bx, c.by, c.name);
    }
}

TEST(FillGeometry, ClipUnitesTheVisiblePartOfTheBounds)
{
    FiGradient fi;
    IRect rclip{};
    fi.Clip(rclip, {-10, -10, 50, 50}, {0, 0, 40, 100});
    EXPECT_EQ(rclip, (IRect{0, 0, 40, 50}));
    fi.Clip(rclip, {30, 60, 60, 70}, {0, 0, 40, 100});
    EXPECT_EQ(rclip, (IRect{0, 0, 40, 70}));
    fi.Clip(rclip, {100, 100, 120, 120}, {0, 0, 40, 100});  // not visible: no change
    EXPECT_EQ(rclip, (IRect{0, 0, 40, 70}));
}

// ------------------------------------------------------------ fill render ---

TEST(FillRender, SolidAlphaIsTruncatedAndLandsAtTheMaskPosition)
{
    struct Case {
        float opacity, op;
        uint32_t expected;
    } const cases[] = {
        {1, 1, 0xFFFF0000},
        {0.5f, 1, 0x7F7F0000},  // alpha trunc(127.5) = 127; red 255 x 128 >> 8
        {1, 0.5f, 0x7F7F0000},
        {0, 1, 0},  // opacity 0 leaves the layer transparent
    };
    for (const Case& c : cases) {
        FiGradient fi;
        fi.opacity = c.opacity;
        fi.Update(Matrix4::Scale(10), 0.5f, 0.5f);
        AlphaMask ai;
        ASSERT_NE(ai.Init(4, 3), nullptr);
        std::fill(ai.buf, ai.buf + 12, 255);
        SImage layer = Transparent(20, 30);
        // Mask at canvas (10, 20), layer covering canvas from (5, 5).
        fi.Render(layer, {-5, -5}, ai, {10, 20}, c.op);
        for (int y = 0; y < layer.h; ++y)
            for (int x = 0; x < layer.w; ++x) {
                const bool inside = x >= 5 && x < 9 && y >= 15 && y < 18;
                ASSERT_EQ(layer.Row(y)[x], inside ? c.expected : 0u) << x << "," << y << " opacity " << c.opacity;
            }
    }
}

TEST(FillRender, RadialAtFullScaleReachesTheCornersOfASquare)
{
    FiGradient fi;
    fi.fill = FILL_RADIAL;  // default ramp: white at the centre to black at the rim
    // A 100 px square on canvas (100..200); the layer starts at canvas (100, 100).
    fi.Update(Frame(100, 100, 150, 150), 0.5f, 0.5f);
    AlphaMask ai;
    ASSERT_NE(ai.Init(100, 100), nullptr);
    std::fill(ai.buf, ai.buf + 100 * 100, 255);
    SImage layer = Transparent(100, 100);
    fi.Render(layer, {-100, -100}, ai, {100, 100}, 1);
    EXPECT_EQ(layer.Row(50)[50], 0xFFFFFFFFu);  // centre: first entry
    EXPECT_EQ(layer.Row(0)[0], 0xFF000000u);    // corner: the last entry exactly
    // Mid-edge lies at 1/sqrt(2) of the radius: about 29 % of white.
    const int mid = static_cast<int>(layer.Row(50)[0] & 0xFF);
    EXPECT_NEAR(mid, 75, 3);
}

// ---------------------------------------------------------------- strokes ---

// The object is the square 20..60 on an 80 x 80 canvas; s_obj = 40, so a size
// of 64 gives a radius of 256 units: a band 8 px wide centred on the edge.
struct StrokeScene {
    NdOutline wol = Square(20, 20, 60, 60);
    Matrix4 M = Frame(40, 40, 40, 40);
    FiStroke stroke;

    explicit StrokeScene(int32_t style)
    {
        stroke.enable = 1;
        stroke.style = style;
        stroke.size = 64;
        stroke.color = kBlue;
    }
};

TEST(StrokeRender, PositionDecidesWhichHalfOfTheBandShows)
{
    // Row 40; columns: outside the band, outer half, inner half, deep inside.
    // Full-strength blue lands as 0xFF0000FE in every mode (x 255 >> 8).
    constexpr uint32_t blue = 0xFF0000FE, red = 0xFFFF0000;
    struct Case {
        const char* name;
        int32_t style;
        uint32_t at10, at17, at22, at30;
    } const cases[] = {
        {"outside", STROKE_OUTSIDE, 0, blue, red, red},
        {"inside", STROKE_INSIDE, 0, 0, blue, red},
        {"centre", STROKE_CENTER, 0, blue, blue, red},
    };
    for (const Case& c : cases) {
        StrokeScene scene(c.style);
        IRect bounds = scene.wol.PixelBounds(0);
        ASSERT_TRUE(scene.stroke.Update(scene.M, scene.wol, bounds, 0.5f, 0.5f)) << c.name;
        EXPECT_FLOAT_EQ(scene.stroke.radius, 256);
        EXPECT_EQ(scene.stroke.rect, (IRect{15, 15, 65, 65})) << c.name;
        EXPECT_EQ(bounds, (IRect{15, 15, 65, 65})) << c.name;

        const IRect canvas{0, 0, 80, 80};
        AlphaMask ai = Coverage(scene.wol, canvas);
        SImage layer = Transparent(80, 80);
        FiGradient fill;
        fill.Render(layer, {0, 0}, ai, {0, 0}, 1);
        scene.stroke.Render(layer, {0, 0}, 1);
        EXPECT_EQ(layer.Row(40)[10], c.at10) << c.name;
        EXPECT_EQ(layer.Row(40)[17], c.at17) << c.name;
        EXPECT_EQ(layer.Row(40)[22], c.at22) << c.name;
        EXPECT_EQ(layer.Row(40)[30], c.at30) << c.name;
        // The same holds across the whole band's width on the left edge.
        for (int x = 16; x < 24; ++x) {
            const bool outer = x < 20;
            const uint32_t expected = outer ? c.at17 : c.at22;
            EXPECT_EQ(layer.Row(40)[x], expected) << c.name << " x " << x;
        }
    }
}

TEST(StrokeRender, LayerOffsetAndClippingToTheLayer)
{
    // The layer covers only canvas 30..90 x 30..90: the band on the right edge
    // lands at layer x 26..33 and the left edge is cut away.
    StrokeScene scene(STROKE_CENTER);
    IRect bounds{};
    ASSERT_TRUE(scene.stroke.Update(scene.M, scene.wol, bounds, 0.5f, 0.5f));
    SImage layer = Transparent(60, 60);
    scene.stroke.Render(layer, {-30, -30}, 0.5f);
    // Half strength: v = 255 x 128 >> 8 = 127, blue 255 x 127 >> 8 = 126.
    EXPECT_EQ(layer.Row(10)[27], 0x7F00007Eu);
    EXPECT_EQ(layer.Row(10)[20], 0u);
    EXPECT_EQ(layer.Row(10)[34], 0u);
    EXPECT_EQ(layer.Row(10)[0], 0u);
}

TEST(StrokeUpdate, RadiusIsRelativeToTheObjectScale)
{
    FiStroke stroke;
    stroke.enable = 1;
    stroke.size = 10;
    NdOutline wol = Square(0, 0, 64, 64);
    IRect bounds = wol.PixelBounds(0);
    ASSERT_TRUE(stroke.Update(Frame(64, 64, 32, 32), wol, bounds, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(stroke.radius, 64);  // one pixel each side
    std::string text;
    stroke.Describe(text);
    EXPECT_NE(text.find("sz:2.00"), std::string::npos) << text;
    EXPECT_EQ(stroke.rect, (IRect{-2, -2, 66, 66}));

    // A rotated frame keeps the axis lengths: same radius.
    FiStroke turned;
    turned.enable = 1;
    turned.size = 10;
    ASSERT_TRUE(turned.Update(Matrix4::Scale(64) * Matrix4::RotateZ(0.7f), wol, bounds, 0.5f, 0.5f));
    EXPECT_NEAR(turned.radius, 64, 1e-3);
}

TEST(StrokeUpdate, GradientPointsIgnoreTheFillOrigin)
{
    FiStroke stroke;
    stroke.enable = 1;
    stroke.fill = FILL_LINEAR;
    stroke.gangle = 0;
    stroke.gscale = 1;
    NdOutline wol = Square(0, 0, 100, 50);
    IRect bounds{};
    ASSERT_TRUE(stroke.Update(Frame(100, 100, 50, 25), wol, bounds, 0.5f, 0.25f));
    ExpectPoint(stroke.ga, 0, 25, "linear start");
    ExpectPoint(stroke.gb, 100, 25, "linear end");

    stroke.fill = FILL_RADIAL;
    stroke.gscale = 2;
    ASSERT_TRUE(stroke.Update(Frame(100, 100, 50, 25), wol, bounds, 0.5f, 0.25f));
    ExpectPoint(stroke.ga, 50, 25, "radial centre");
    ExpectPoint(stroke.gb, 50 + 200 * std::sqrt(0.3125f), 25, "radial rim");
}

TEST(StrokeUpdate, AStrokeThatCannotBeBuiltSwitchesItselfOff)
{
    int reports = 0;
    const ReporterHook previous = SetReporterHook([&](const std::string&) {
        ++reports;
        return ReportChoice::Retry;
    });

    // Far more than 32,000 stroke points: a zigzag of 30,000 vertices.
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 0; i < 30000; ++i)
        zigzag.emplace_back(i * 0.01, (i % 2) * 5.0);
    struct Case {
        const char* name;
        NdOutline wol;
    } cases[] = {
        {"single point", Polygon({{5, 5}})},
        {"too many points", Polygon(zigzag)},
    };
    for (Case& c : cases) {
        FiStroke stroke;
        stroke.enable = 1;
        IRect bounds{1, 2, 3, 4};
        EXPECT_FALSE(stroke.Update(Matrix4::Scale(50), c.wol, bounds, 0.5f, 0.5f)) << c.name;
        EXPECT_EQ(stroke.enable, 0) << c.name;
        EXPECT_EQ(bounds, (IRect{1, 2, 3, 4})) << c.name;
        EXPECT_TRUE(stroke.sol.v.IsEmpty()) << c.name;

        // Off from then on: the next update does nothing, nothing is painted or written.
        EXPECT_TRUE(stroke.Update(Matrix4::Scale(50), c.wol, bounds, 0.5f, 0.5f));
        SImage layer = Transparent(8, 8);
        stroke.Render(layer, {0, 0}, 1);
        EXPECT_EQ(layer.Row(5)[5], 0u);
        SvgWriter svg(8, 8);
        EXPECT_EQ(stroke.Export(nullptr, &svg, 1), 0);
        EXPECT_TRUE(svg.Body().empty());
    }
    EXPECT_EQ(reports, 0);
    SetReporterHook(previous);
}

TEST(StrokeUpdate, AnEmptyOutlineKeepsTheStrokeOn)
{
    // An object with nothing to stroke (a text of spaces) must not lose its
    // stroke setting for good.
    FiStroke stroke;
    stroke.enable = 1;
    NdOutline empty;
    IRect bounds{0, 0, 10, 10};
    EXPECT_TRUE(stroke.Update(Matrix4::Scale(50), empty, bounds, 0.5f, 0.5f));
    EXPECT_EQ(stroke.enable, 1);
    EXPECT_EQ(bounds, (IRect{0, 0, 10, 10}));
    EXPECT_TRUE(stroke.rect.IsEmpty());
    SImage layer = Transparent(10, 10);
    stroke.Render(layer, {0, 0}, 1);
    EXPECT_EQ(layer.Row(5)[5], 0u);
}

TEST(StrokeUpdate, HugeSizeFromAFileIsCapped)
{
    // A size from a file may be any finite float: the radius is held to
    // 65,536 px, and rendering allocates no more than the layer.
    FiStroke stroke;
    stroke.enable = 1;
    stroke.size = 3e38f;
    NdOutline wol = Square(0, 0, 10, 10);
    IRect bounds{};
    ASSERT_TRUE(stroke.Update(Matrix4::Scale(10), wol, bounds, 0.5f, 0.5f));
    EXPECT_EQ(stroke.rect, (IRect{-65537, -65537, 65547, 65547}));
    EXPECT_EQ(bounds, stroke.rect);
    SImage layer = Transparent(16, 16);
    stroke.Render(layer, {65530, 0}, 1);  // the layer starts at canvas x -65530
    EXPECT_EQ(layer.Row(5)[5] >> 24, 255u);
}

// ------------------------------------------------------------ SVG export ---

TEST(FillExport, SvgTextForSolidAndGradientFills)
{
    FiGradient solid;
    solid.opacity = 0.5f;
    SvgWriter svg(200, 100);
    const IRect box{10, 20, 110, 70};
    ASSERT_EQ(solid.Export(nullptr, &svg, &box, 1), 0);
    EXPECT_EQ(svg.Body(), "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"rgb(255,0,0)\" opacity=\"0.5\"/>\n");

    FiGradient linear;
    linear.fill = FILL_LINEAR;
    linear.angle = 0;
    linear.Update(Frame(100, 100, 50, 25), 0.5f, 0.25f);  // 0..100 across
    NdOutline ol = Square(0, 0, 100, 50);
    SvgWriter svg2(100, 50);
    ASSERT_EQ(ol.Export(nullptr, &svg2), 0);
    ASSERT_EQ(linear.Export(nullptr, &svg2, nullptr, 0.5f), 0);
    const std::string doc = svg2.Document();
    EXPECT_NE(doc.find("<linearGradient id=\"grd0\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"25\" x2=\"100\" "
                       "y2=\"25\"><stop offset=\"0\" stop-color=\"rgb(255,255,255)\" stop-opacity=\"0.5\"/>"
                       "<stop offset=\"1\" stop-color=\"rgb(0,0,0)\" stop-opacity=\"0.5\"/></linearGradient>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<path d=\"M0 50l100 0l0-50l-100 0l0 50Z\" fill=\"url(#grd0)\"/>"), std::string::npos) << doc;

    FiGradient radial;
    radial.fill = FILL_RADIAL;
    radial.Update(Frame(100, 100, 50, 50), 0.5f, 0.5f);
    SvgWriter svg3(100, 100);
    ASSERT_EQ(radial.Export(nullptr, &svg3, &box, 1), 0);
    const std::string doc3 = svg3.Document();
    EXPECT_NE(doc3.find("<radialGradient id=\"grd0\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"50\" "
                        "r=\"70.71\"><stop offset=\"0\" stop-color=\"rgb(255,255,255)\"/>"),
              std::string::npos)
        << doc3;
    EXPECT_NE(doc3.find("<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#grd0)\"/>"), std::string::npos)
        << doc3;
}

TEST(StrokeExport, SvgWritesTheBandAsAFilledPath)
{
    StrokeScene scene(STROKE_OUTSIDE);
    IRect bounds{};
    ASSERT_TRUE(scene.stroke.Update(scene.M, scene.wol, bounds, 0.5f, 0.5f));
    SvgWriter svg(80, 80);
    ASSERT_EQ(scene.stroke.Export(nullptr, &svg, 1), 0);
    const std::string& body = svg.Body();
    EXPECT_EQ(body.rfind("<path d=\"M", 0), 0u) << body;
    EXPECT_NE(body.find("\" fill=\"rgb(0,0,255)\"/>\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("<rect"), std::string::npos) << body;
}

// ---------------------------------------------------- cairo against raster ---

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Mean absolute difference per channel, over all pixels.
double MeanDifference(const SImage& a, const SImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                sum += std::abs(static_cast<int>((a.Row(y)[x] >> shift) & 0xFF) -
                                static_cast<int>((b.Row(y)[x] >> shift) & 0xFF));
    return sum / (4.0 * a.w * a.h);
}

// Draws into `img` (ARGB32, same layout) through a cairo context.
template <class Draw>
void WithCairo(SImage& img, Draw draw)
{
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(img.buf), CAIRO_FORMAT_ARGB32, img.w, img.h, img.w * 4));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    draw(cr.get());
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(surface.get());
}

TEST(VectorExport, CairoMatchesTheRasterRender)
{
    struct Case {
        const char* name;
        int32_t fill;
        float angleDegrees;
        float opacity;
        bool stroke;
    } const cases[] = {
        {"solid fill", FILL_SOLID, 0, 0.8f, false},       {"linear fill", FILL_LINEAR, 30, 1, false},
        {"radial fill", FILL_RADIAL, 0, 0.7f, false},     {"solid stroke", FILL_SOLID, 0, 1, true},
        {"linear stroke", FILL_LINEAR, 120, 0.6f, true},  {"radial stroke", FILL_RADIAL, 0, 1, true},
    };
    // A pentagon-like object in a 120 x 100 canvas.
    NdOutline wol = Polygon({{20, 30}, {60, 8}, {104, 34}, {90, 88}, {28, 80}});
    Matrix4 M;
    float hx = 0.5f, hy = 0.5f;
    wol.NormalizeMatrix(M, &hx, &hy);
    bool ok = false;
    M = M.Inverse(&ok);  // normalised frame -> canvas
    ASSERT_TRUE(ok);
    const IRect canvas{0, 0, 120, 100};
    const IRect bb = wol.PixelBounds(0);

    for (const Case& c : cases) {
        SImage raster = Transparent(canvas.Width(), canvas.Height());
        SImage vector = Transparent(canvas.Width(), canvas.Height());
        if (!c.stroke) {
            FiGradient fill;
            fill.fill = c.fill;
            fill.angle = RadiansFromDegrees(c.angleDegrees);
            fill.opacity = c.opacity;
            fill.color = kBlue;
            fill.gd = Gradient(kRed, 1, kBlue, 0.3f);
            fill.Update(M, hx, hy);
            AlphaMask ai = Coverage(wol, canvas);
            fill.Render(raster, {0, 0}, ai, {0, 0}, 1);
            WithCairo(vector, [&](cairo_t* cr) {
                cairo_save(cr);
                ASSERT_EQ(wol.Export(cr, nullptr), 0);
                cairo_clip(cr);
                EXPECT_EQ(fill.Export(cr, nullptr, &bb, 1), 0);
                cairo_restore(cr);
            });
        } else {
            FiStroke stroke;
            stroke.enable = 1;
            stroke.style = STROKE_CENTER;
            stroke.fill = c.fill;
            stroke.gangle = RadiansFromDegrees(c.angleDegrees);
            stroke.opacity = c.opacity;
            stroke.size = 8;
            stroke.color = kRed;
            IRect bounds{};
            ASSERT_TRUE(stroke.Update(M, wol, bounds, hx, hy));
            stroke.Render(raster, {0, 0}, 1);
            WithCairo(vector, [&](cairo_t* cr) { EXPECT_EQ(stroke.Export(cr, nullptr, 1), 0); });
        }
        const double mean = MeanDifference(raster, vector);
        // Measured 0.03 .. 0.34: edge antialiasing and the 1,000-step ramp.
        EXPECT_LT(mean, 1.0) << c.name;
        // Something was painted at all.
        EXPECT_NE(raster.Row(50)[c.stroke ? 23 : 60], 0u) << c.name;
    }
}

}  // namespace
