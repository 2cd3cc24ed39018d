// Emboss, gloss and reflection: derived values after the view, working
// rectangles, the pixels each effect paints, their vector forms against the
// raster ones, and values from a file far outside the controls' ranges.
//
// Set VM_EFFECT_PNG_DIR to a folder to also write the review pictures.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/Check.h"
#include "effects/EmbossCommon.h"
#include "effects/FiEmboss.h"
#include "effects/FiGlitter.h"
#include "effects/FiReflect.h"
#include "effects/GlossPresets.h"
#include "geometry/CuShape.h"
#include "imaging/ImageWriters.h"
#include "support/Reports.h"

namespace {

constexpr double kPi = std::numbers::pi;

NdOutline Built(CuShape& cs)
{
    EXPECT_EQ(cs.ClosePath(), 0);
    NdOutline o = std::move(cs.outline);
    o.NormalizeOrientation();
    return o;
}

NdOutline Square(float left, float top, float right, float bottom)
{
    CuShape cs;
    cs.MoveTo({left, top, 0});
    cs.LineTo({right, top, 0});
    cs.LineTo({right, bottom, 0});
    cs.LineTo({left, bottom, 0});
    return Built(cs);
}

// Eight quadratic arcs; close enough to a circle for coverage tests.
NdOutline Circle(float cx, float cy, float r)
{
    CuShape cs;
    const double reach = r / std::cos(kPi / 8);
    cs.MoveTo({cx + r, cy, 0});
    for (int k = 0; k < 8; ++k) {
        const double c = (k + 0.5) * kPi / 4, e = (k + 1) * kPi / 4;
        cs.QuadTo({static_cast<float>(cx + reach * std::cos(c)), static_cast<float>(cy + reach * std::sin(c)), 0},
                  {static_cast<float>(cx + r * std::cos(e)), static_cast<float>(cy + r * std::sin(e)), 0});
    }
    return Built(cs);
}

// A filled object as the effect stack sees it: coverage and layer both cover
// `area` (canvas pixels), the layer painted with `color` through the coverage.
struct Object {
    NdOutline wol;
    IRect area;
    AlphaMask ai;
    SImage layer;

    Object(NdOutline outline, IRect r, uint32_t color) : wol(std::move(outline)), area(r)
    {
        EXPECT_NE(ai.Init(area.Width(), area.Height()), nullptr);
        EXPECT_EQ(wol.Render(ai, {area.left, area.top}), 0);
        EXPECT_TRUE(layer.Create(area.Width(), area.Height(), 0));
        ai.PaintTo(layer, {0, 0}, color, nullptr, PAINT_COPY);
    }
    IPoint origin() const { return {-area.left, -area.top}; }
    IPoint aiPos() const { return {area.left, area.top}; }
    uint32_t At(int x, int y) const { return layer.Row(y - area.top)[x - area.left]; }
};

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

void SavePng(const SImage& img, const std::string& name)
{
    const char* dir = std::getenv("VM_EFFECT_PNG_DIR");
    if (!dir || !img.buf)
        return;
    SImage copy;
    ASSERT_TRUE(img.Copy(&copy));
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((std::string(dir) + "/" + name).c_str(), "wb"), std::fclose);
    ASSERT_TRUE(file);
    PngRowWriter writer;
    ASSERT_TRUE(writer.Begin(file.get(), copy.w, copy.h, false, 96));
    for (int y = 0; y < copy.h; ++y)
        ASSERT_TRUE(writer.WriteRow(copy.ExportRow(y, 0xFFD8D8D8u, EXPORT_PNG)));
    ASSERT_TRUE(writer.End());
}

// A cairo image surface over an SImage's pixels (same layout).
struct CairoOver {
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit CairoOver(SImage& img)
        : surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(img.buf), CAIRO_FORMAT_ARGB32,
                                                      img.w, img.h, img.w * 4)),
          cr(cairo_create(surface))
    {
    }
    ~CairoOver()
    {
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
};

class EffectsTest : public NoReportsTest {};

const IRect kEverything{-100000, -100000, 100000, 100000};

// Runs the emboss over the object the way the effect stack does.
void Emboss(FiEmboss& emboss, Object& obj, const Matrix4& V = {}, float op = 1)
{
    emboss.enable = 1;
    emboss.Update(V);
    IRect clip;
    emboss.Clip(clip, obj.area, kEverything);
    emboss.Render(obj.layer, obj.origin(), obj.ai, obj.aiPos(), op);
}

// --------------------------------------------------------------- emboss ---

TEST_F(EffectsTest, EmbossLeavesFlatInteriorAndEmptyPixelsAlone)
{
    Object obj(Square(20, 20, 80, 80), {0, 0, 100, 100}, 0xFF808080u);
    FiEmboss emboss;  // U-shape, depth 100 %, light from 90 degrees
    Emboss(emboss, obj);
    int changedEdge = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool interior = x >= 26 && x < 74 && y >= 26 && y < 74;
            const bool outside = x < 20 || x >= 80 || y < 20 || y >= 80;
            if (interior) {
                ASSERT_EQ(obj.At(x, y), 0xFF808080u) << x << "," << y;
            } else if (outside) {
                ASSERT_EQ(obj.At(x, y), 0u) << x << "," << y;
            } else {
                changedEdge += obj.At(x, y) != 0xFF808080u;
            }
        }
    EXPECT_GT(changedEdge, 100);
}

TEST_F(EffectsTest, EmbossLightFromTheTopLightensTheTopEdgeAndDarkensTheBottom)
{
    Object obj(Square(20, 20, 80, 80), {0, 0, 100, 100}, 0xFF808080u);
    FiEmboss emboss;
    emboss.contour = 0;  // linear: the height follows the coverage
    emboss.size = 2;
    Emboss(emboss, obj);
    for (int x = 24; x < 76; ++x) {
        EXPECT_GT(Channel(obj.At(x, 20), 0), 0x80) << x;
        EXPECT_LT(Channel(obj.At(x, 79), 0), 0x80) << x;
        // Alpha is never touched.
        EXPECT_EQ(obj.At(x, 20) >> 24, 0xFFu);
    }
    // Along the sides the two samples see the same height.
    EXPECT_EQ(obj.At(20, 50), 0xFF808080u);
    EXPECT_EQ(obj.At(79, 50), 0xFF808080u);
    SavePng(obj.layer, "emboss_linear_square.png");
}

// The raster form (mask from the object's coverage) and the form for vector
// output (mask rendered from the outline) shade the same pixels the same way.
TEST_F(EffectsTest, EmbossExportFormMatchesTheRasterForm)
{
    for (int contour = 0; contour < kEmbossContours; ++contour) {
        Object raster(Circle(50.3f, 48.7f, 30.2f), {0, 0, 100, 100}, 0xFF3366CCu);
        FiEmboss emboss;
        emboss.contour = contour;
        emboss.size = 3;
        emboss.soften = 2;
        emboss.angle = RadiansFromDegrees(60);
        emboss.depth = 382.5f;
        Emboss(emboss, raster, {}, 0.9f);

        Object plain(Circle(50.3f, 48.7f, 30.2f), {0, 0, 100, 100}, 0xFF3366CCu);
        const IRect r0 = plain.wol.PixelBounds(0);
        SImage si;
        ASSERT_TRUE(si.Create(r0.Width(), r0.Height(), 0));
        ASSERT_TRUE(plain.layer.Copy(si, {-r0.left, -r0.top}));
        ASSERT_EQ(emboss.ExportCr(si, plain.wol, 0.9f), 0);
        for (int y = r0.top; y < r0.bottom; ++y)
            for (int x = r0.left; x < r0.right; ++x)
                ASSERT_EQ(si.Row(y - r0.top)[x - r0.left], raster.At(x, y)) << contour << ": " << x << "," << y;
        if (contour == 3)
            SavePng(raster.layer, "emboss_ushape_circle.png");
    }
}

struct BlurCase {
    float depth;
    int contour;
    float soften;
    float viewScale;
    float blur;
    int reach;
};

TEST_F(EffectsTest, EmbossBlurGrowsWithDepthAndContour)
{
    const BlurCase cases[] = {
        {255, 0, 1, 1, 1, 1},       // linear, 100 %: soften alone
        {255, 3, 1, 1, 2, 2},       // U-shape adds 1
        {382.5f, 3, 1, 1, 3, 3},    // and a depth over 100 % another
        {255, 4, 1, 2, 4, 4},       // W-shape adds 2; soften scales with the view
        {255, 6, 0.2f, 1, 2.2f, 2}, // Stairs
        {256, 7, 1, 1, 2, 2},       // Gaussian adds nothing
        {0, 0, 0, 1, 0, 1},         // the reach is at least 1
    };
    for (const BlurCase& c : cases) {
        FiEmboss e;
        e.depth = c.depth;
        e.contour = c.contour;
        e.soften = c.soften;
        e.Update(Matrix4::Scale(c.viewScale));
        EXPECT_FLOAT_EQ(e.blur, c.blur) << c.contour << " " << c.depth;
        EXPECT_EQ(e.reach, c.reach) << c.contour << " " << c.depth;
    }
}

struct LightCase {
    const char* name;
    Matrix4 V;
    float size;
    float degrees;
    float vsize;
    double vangle;
    int dx, dy;
};

TEST_F(EffectsTest, EmbossLightFollowsTheView)
{
    const LightCase cases[] = {
        {"identity", {}, 1, 90, 1, kPi / 2, 0, 1},
        {"zoom", Matrix4::Scale(2), 3, 0, 6, 0, 6, 0},
        {"quarter turn", Matrix4::RotateZ(static_cast<float>(kPi / 2)), 1, 90, 1, 0, 1, 0},
        {"mirror", Matrix4::Scale(1, -1), 2, 90, 2, 3 * kPi / 2, 0, -2},
        {"offset held to 100", Matrix4::Scale(50), 10, 45, 500, kPi / 4, 71, 71},
        {"no light", Matrix4::Scale(3), 0, 30, 0, kPi / 6, 0, 0},
    };
    for (const LightCase& c : cases) {
        FiEmboss e;
        e.size = c.size;
        e.angle = RadiansFromDegrees(c.degrees);
        e.Update(c.V);
        EXPECT_NEAR(e.vsize, c.vsize, 1e-3) << c.name;
        EXPECT_NEAR(e.vangle, c.vangle, 1e-5) << c.name;
        EXPECT_EQ(e.dx, c.dx) << c.name;
        EXPECT_EQ(e.dy, c.dy) << c.name;
    }
}

TEST_F(EffectsTest, EmbossWorkingRectangleFollowsTheLightPartners)
{
    FiEmboss e;
    e.enable = 1;
    e.contour = 0;
    e.size = 10;
    e.angle = 0;  // dx = 10, blur 1, reach 1
    e.Update({});
    IRect clip{0, 0, 5, 5};
    e.Clip(clip, {0, 0, 100, 100}, {0, 0, 20, 100});
    // The partners 10 pixels on either side of the visible part (x -10..30,
    // held to 2 pixels around the object, where the heights vanish) and the
    // blur's reach of 2 around them; the mask stops 3 pixels out, where the
    // whole object's heights mask ends; the coverage needed lies in the object.
    EXPECT_EQ(clip, (IRect{0, 0, 32, 100}));
    EXPECT_EQ(e.rclip, (IRect{-3, -2, 32, 102}));

    // Far from the visible area: nothing.
    IRect none;
    e.Clip(none, {0, 0, 100, 100}, {500, 500, 600, 600});
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(e.rclip.IsEmpty());
}

TEST_F(EffectsTest, EmbossHeightTables)
{
    int32_t h[256];
    EmbossHeightTable(3, 255, 1, h);
    EXPECT_EQ(h[0], 255);
    EXPECT_EQ(h[255], 255);
    EXPECT_LT(h[128], 3);
    EmbossHeightTable(0, 255, 0.5f, h);
    EXPECT_EQ(h[255], 127);
    EXPECT_EQ(h[0], 0);

    // The deepest profile stays within the single fold of the shading
    // (differences of at most 765) even where a curve overshoots 0..1.
    for (int c = 0; c < kEmbossContours; ++c) {
        EmbossHeightTable(c, kEmbossMaxDepth, 1, h);
        const auto [lo, hi] = std::minmax_element(h, h + 256);
        EXPECT_LE(*hi - *lo, 765) << kEmbossContourLabels[c];
    }

    // Out of range: the nearest curve; depths from a file are held.
    int32_t nearest[256];
    EmbossHeightTable(42, 255, 1, h);
    EmbossHeightTable(7, 255, 1, nearest);
    EXPECT_TRUE(std::equal(h, h + 256, nearest));
    EmbossHeightTable(-3, 1e30f, 1, h);
    EXPECT_EQ(h[255], 382);
    EmbossHeightTable(0, -50, 1, h);
    EXPECT_EQ(h[255], 0);
}

TEST_F(EffectsTest, EmbossSurvivesValuesNoControlOffers)
{
    Object obj(Square(20, 20, 80, 80), {0, 0, 100, 100}, 0xFF808080u);
    FiEmboss e;
    e.depth = 3e38f;
    e.size = -3e38f;
    e.soften = 3e38f;
    e.angle = 1e30f;
    e.contour = 99;
    Emboss(e, obj, Matrix4::Scale(1e20f));
    EXPECT_EQ(e.reach, 101);  // soften held to 100 pixels, + 1 for the depth
    SImage si;
    ASSERT_TRUE(si.Create(62, 62, 0xFF808080u));
    EXPECT_EQ(e.ExportCr(si, obj.wol, 1), 0);
}

// ---------------------------------------------------------------- gloss ---

// A 100 x 100 object at the canvas origin whose frame has y down.
const Matrix4 kBoxFrame = Matrix4::Scale(50) * Matrix4::Translate(50, 50);

void ApplyPreset(FiGlitter& g, int index)
{
    for (const auto& [path, value] : GlossPresetValues(index))
        g.SetValue(path.substr(path.rfind('.') + 1), value);
    g.enable = 1;
}

TEST_F(EffectsTest, GlossPresetsAsData)
{
    EXPECT_STREQ(kGlossPresets[0].label, "Custom");
    EXPECT_STREQ(kGlossPresets[7].label, "Zigzag");
    EXPECT_TRUE(GlossPresetValues(0).empty());
    EXPECT_TRUE(GlossPresetValues(8).empty());
    EXPECT_TRUE(GlossPresetValues(-1).empty());

    FiGlitter g;
    g.grada = 33;
    ApplyPreset(g, 4);  // "Arc 2"
    EXPECT_FLOAT_EQ(g.opacity, 120);
    EXPECT_FLOAT_EQ(g.rotate, -180);
    EXPECT_FLOAT_EQ(g.grad, 0.75f);
    EXPECT_FLOAT_EQ(g.grada, 0);
    EXPECT_EQ(g.pts[1], (Point3f{-500, 500, 0}));
    EXPECT_EQ(g.pts[3], (Point3f{1000, 0, 0}));
}

TEST_F(EffectsTest, GlossLineCoversTheUpperHalfUniformly)
{
    Object obj(Square(0, 0, 100, 100), {0, 0, 100, 100}, 0xFF000000u);
    FiGlitter g;
    ApplyPreset(g, 1);  // "Line 1": 50 %, no fade
    g.Update(1, 1, kBoxFrame);
    // The square -1500..1500 cut at the line, one pixel of margin.
    EXPECT_EQ(g.rect.top, -26);
    EXPECT_EQ(g.rect.bottom, 51);
    g.Render(obj.layer, obj.origin(), 1);
    for (int y = 0; y < 100; ++y) {
        if (y == 49 || y == 50)
            continue;
        for (int x = 0; x < 100; ++x) {
            const uint32_t p = obj.At(x, y);
            ASSERT_EQ(p >> 24, 0xFFu);
            if (y < 49)
                ASSERT_NEAR(Channel(p, 8), 127, 1) << x << "," << y;
            else
                ASSERT_EQ(p, 0xFF000000u) << x << "," << y;
        }
    }

    // Turned half round, the lower half.
    Object turned(Square(0, 0, 100, 100), {0, 0, 100, 100}, 0xFF000000u);
    g.rotate = 180;
    g.Update(1, 1, kBoxFrame);
    g.Render(turned.layer, turned.origin(), 1);
    EXPECT_EQ(turned.At(50, 10), 0xFF000000u);
    EXPECT_NEAR(Channel(turned.At(50, 90), 16), 127, 1);
}

TEST_F(EffectsTest, GlossStaysOnTheObjectsPixelsAndFollowsTheCurve)
{
    Object obj(Circle(50, 50, 45), {0, 0, 100, 100}, 0xFF204080u);
    SImage before;
    ASSERT_TRUE(obj.layer.Copy(&before));
    FiGlitter g;
    ApplyPreset(g, 3);  // "Arc 1": ends at half height, dips to 3/4 in the middle
    g.Update(1, 1, kBoxFrame);
    g.Render(obj.layer, obj.origin(), 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (before.Row(y)[x] == 0) {
                ASSERT_EQ(obj.At(x, y), 0u) << x << "," << y;  // atop: nothing outside
            }
    EXPECT_NE(obj.At(50, 70), before.Row(70)[50]);  // above the curve's lowest point (y 75)
    EXPECT_EQ(obj.At(50, 80), before.Row(80)[50]);
    EXPECT_EQ(obj.At(8, 62), before.Row(62)[8]);  // near the side the curve rises to y 58
    EXPECT_NE(obj.At(8, 54), before.Row(54)[8]);
    SavePng(obj.layer, "gloss_arc1_circle.png");
}

TEST_F(EffectsTest, GlossFadesFromTheCurveToTheTop)
{
    Object obj(Square(0, 0, 100, 100), {0, 0, 100, 100}, 0xFF000000u);
    FiGlitter g;
    ApplyPreset(g, 1);
    g.grad = 1;  // fades to nothing at G2
    g.Update(1, 1, kBoxFrame);
    EXPECT_NEAR(g.g1.y, 50, 1e-3);  // the curve's lowest point
    EXPECT_NEAR(g.g2.y, 0, 1e-3);   // the top edge
    EXPECT_NEAR(g.g1.x, 50, 1e-3);
    g.Render(obj.layer, obj.origin(), 1);
    int previous = -1;
    for (int y = 0; y < 49; ++y) {
        const int v = Channel(obj.At(50, y), 0);
        EXPECT_GE(v, previous) << y;
        previous = v;
    }
    EXPECT_LE(Channel(obj.At(50, 0), 0), 3);
    EXPECT_NEAR(Channel(obj.At(50, 48), 0), 127 * 48.5 / 50, 3);
}

// The vector form painted by cairo gives the raster form's pixels.
TEST_F(EffectsTest, GlossVectorFormMatchesTheRasterForm)
{
    for (int preset = 1; preset < kGlossPresetCount; ++preset) {
        Object raster(Square(0, 0, 100, 100), {0, 0, 100, 100}, 0xFF000000u);
        FiGlitter g;
        ApplyPreset(g, preset);
        g.grada = 30;
        g.Update(1, 1, kBoxFrame);
        g.Render(raster.layer, raster.origin(), 0.8f);

        SImage vector;
        ASSERT_TRUE(vector.Create(100, 100, 0xFF000000u));
        {
            CairoOver c(vector);
            ASSERT_EQ(g.Export(c.cr, nullptr, 0.8f), 0);
            cairo_surface_flush(c.surface);
        }
        int far = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                far += std::abs(Channel(vector.Row(y)[x], 8) - Channel(raster.At(x, y), 8)) > 3;
        // Only anti-aliased pixels along the curve may differ more.
        EXPECT_LT(far, 120) << kGlossPresets[preset].label;
    }
}

TEST_F(EffectsTest, GlossSvgAndClippedForms)
{
    FiGlitter g;
    ApplyPreset(g, 1);
    g.Update(1, 1, kBoxFrame);
    SvgWriter solid(100, 100);
    ASSERT_EQ(g.Export(nullptr, &solid, 1), 0);
    EXPECT_EQ(solid.Document().find("linearGradient"), std::string::npos);
    EXPECT_NE(solid.Body().find("fill=\"rgb(255,255,255)\""), std::string::npos) << solid.Body();

    g.grad = 0.5f;
    SvgWriter faded(100, 100);
    ASSERT_EQ(g.Export(nullptr, &faded, Circle(50, 50, 40), 1), 0);
    EXPECT_NE(faded.Document().find("linearGradient"), std::string::npos);
    EXPECT_NE(faded.Document().find("clip"), std::string::npos);

    // Cairo, clipped to a circle: nothing outside it.
    SImage img;
    ASSERT_TRUE(img.Create(100, 100, 0));
    {
        CairoOver c(img);
        ASSERT_EQ(g.Export(c.cr, nullptr, Circle(50, 50, 40), 1), 0);
        cairo_surface_flush(c.surface);
    }
    EXPECT_EQ(img.Row(5)[5], 0u);
    EXPECT_NE(img.Row(40)[50], 0u);
    EXPECT_EQ(img.Row(70)[50], 0u);
}

TEST_F(EffectsTest, GlossSurvivesDegenerateAndHugeCurves)
{
    FiGlitter g;
    g.enable = 1;
    g.pts = {{{-1000, 0, 0}, {-1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}}};  // no tangents
    g.Update(1, 1, kBoxFrame);
    EXPECT_TRUE(g.shape.v.HasArea());

    g.pts = {{{-3e38f, 3e38f, 0}, {3e38f, -3e38f, 0}, {1e-30f, 0, 0}, {3e38f, 3e38f, 0}}};
    g.rotate = 3e38f;
    g.grada = -3e38f;
    g.opacity = 1e30f;
    g.grad = -7;
    g.Update(1, 1, kBoxFrame);
    Object obj(Square(0, 0, 100, 100), {0, 0, 100, 100}, 0xFF000000u);
    g.Render(obj.layer, obj.origin(), 1);

    g.enable = 0;
    g.Update(1, 1, kBoxFrame);
    EXPECT_TRUE(g.shape.v.IsEmpty());
    EXPECT_TRUE(g.rect.IsEmpty());
}

// ----------------------------------------------------------- reflection ---

struct ReflectCase {
    const char* name;
    float size, pos;
    IRect r2;
};

TEST_F(EffectsTest, ReflectionRectangle)
{
    const ReflectCase cases[] = {
        {"half, no gap", 0.5f, 0, {10, 100, 60, 150}},
        {"quarter inside", 0.5f, -0.25f, {10, 75, 60, 125}},
        {"at least one row", 0, 0, {10, 100, 60, 101}},
        {"gap", 0.3f, 0.1f, {10, 110, 60, 140}},
        {"file values held", 3e38f, -3e38f, {10, 0, 60, 100}},
    };
    for (const ReflectCase& c : cases) {
        FiReflect r;
        r.enable = 1;
        r.size = c.size;
        r.pos = c.pos;
        IRect bounds{10, 0, 60, 100};
        r.Update(bounds);
        EXPECT_EQ(r.Rect(), c.r2) << c.name;
        EXPECT_EQ(bounds, (IRect{10, 0, 60, 100}.Union(c.r2))) << c.name;
    }
    FiReflect off;
    IRect bounds{10, 0, 60, 100};
    off.Update(bounds);
    EXPECT_EQ(bounds, (IRect{10, 0, 60, 100}));
    EXPECT_TRUE(off.Rect().IsEmpty());
    IRect none;
    FiReflect on;
    on.enable = 1;
    on.Update(none);
    EXPECT_TRUE(on.Rect().IsEmpty());
}

TEST_F(EffectsTest, ReflectionClipAddsTheMirroredRows)
{
    FiReflect r;
    r.enable = 1;
    r.pos = 0.1f;
    IRect bounds{0, 0, 4, 100};
    r.Update(bounds);  // r2 = {0, 110, 4, 160}
    IRect visible{0, 120, 4, 130};
    r.Clip(visible);
    // Reflection row y shows object row 209 - y: rows 120..129 need 80..89.
    EXPECT_EQ(r.r2c_, (IRect{0, 80, 4, 90}));
    EXPECT_EQ(visible, (IRect{0, 80, 4, 130}));

    IRect away{0, 0, 4, 50};
    r.Clip(away);
    EXPECT_EQ(away, (IRect{0, 0, 4, 50}));
    r.enable = 0;
    IRect shown{0, 120, 4, 130};
    r.Clip(shown);
    EXPECT_EQ(shown, (IRect{0, 120, 4, 130}));
}

// A 4 x 100 object whose row y is grey level 2y + 50.
SImage Rows()
{
    SImage img;
    EXPECT_TRUE(img.Create(4, 100, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 4; ++x)
            img.Row(y)[x] = 0xFF000000u | (static_cast<uint32_t>(2 * y + 50) * 0x010101u);
    return img;
}

uint32_t Faded(uint32_t p, double factor)
{
    const uint32_t k = static_cast<uint32_t>(static_cast<float>(factor) * 65536.0f);
    uint32_t q = 0;
    for (int c = 0; c < 32; c += 8)
        q |= static_cast<uint32_t>(((static_cast<uint64_t>((p >> c) & 255) * k) >> 16) & 255) << c;
    return q;
}

TEST_F(EffectsTest, ReflectionMirrorsAndFadesToZero)
{
    const SImage layer = Rows();
    FiReflect r;
    r.enable = 1;
    r.opacity = 1;
    IRect bounds{0, 0, 4, 100};
    r.Update(bounds);
    r.Render(layer, {0, 0}, 1);
    ASSERT_EQ(r.r2c, (IRect{0, 100, 4, 150}));
    const SImage& img = r.rimg.v;
    ASSERT_EQ(img.h, 50);
    EXPECT_EQ(img.Row(0)[0], layer.Row(99)[0]);  // the bottom row at full strength
    int previous = 256;
    for (int j = 0; j < 50; ++j) {
        const float factor = 1.0f - static_cast<float>(j) / 50.0f;
        ASSERT_EQ(img.Row(j)[2], Faded(layer.Row(99 - j)[2], factor)) << j;
        const int alpha = static_cast<int>(img.Row(j)[2] >> 24);
        ASSERT_LT(alpha, previous);
        previous = alpha;
    }
    EXPECT_LE(img.Row(49)[0] >> 24, 6u);

    // Opacity and the object's opacity multiply.
    r.opacity = 0.25f;
    r.Render(layer, {0, 0}, 0.8f);
    EXPECT_EQ(r.rimg.v.Row(0)[1], Faded(layer.Row(99)[1], 0.25f * 0.8f));
}

TEST_F(EffectsTest, ReflectionOfAPartialLayerLandsInPlace)
{
    const SImage full = Rows();
    FiReflect r;
    r.enable = 1;
    r.opacity = 1;
    r.pos = -0.25f;  // starts at row 75
    IRect bounds{0, 0, 4, 100};
    r.Update(bounds);
    // The layer holds object rows 70..99 only.
    SImage part;
    ASSERT_TRUE(part.Create(4, 30, 0));
    ASSERT_TRUE(full.Copy(part, {0, -70}));
    r.Render(part, {0, -70}, 1);
    // Row y shows object row 174 - y: rows 75..104 are available.
    ASSERT_EQ(r.r2c, (IRect{0, 75, 4, 105}));

    // Drawn before the object, at the object's position.
    SImage dest;
    ASSERT_TRUE(dest.Create(20, 200, 0));
    r.Overlay(dest, {5, 5}, BLEND_OVER);
    EXPECT_EQ(dest.Row(75 + 5)[5], full.Row(99)[0]);
    EXPECT_EQ(dest.Row(75 + 5 + 10)[6], Faded(full.Row(89)[1], 1 - 10 / 50.0f));
    EXPECT_EQ(dest.Row(74 + 5)[5], 0u);
    EXPECT_EQ(dest.Row(105 + 5)[5], 0u);
}

TEST_F(EffectsTest, ReflectionVectorFormMatchesTheRasterForm)
{
    const SImage layer = Rows();
    FiReflect r;
    r.enable = 1;
    r.opacity = 0.6f;
    r.size = 0.4f;
    IRect bounds{0, 0, 4, 100};
    r.Update(bounds);
    r.Render(layer, {0, 0}, 0.9f);

    SImage canvas;
    ASSERT_TRUE(canvas.Create(4, 160, 0));
    {
        CairoOver c(canvas);
        ASSERT_EQ(r.Export(c.cr, nullptr, layer, {0, 0}, 0.9f), 0);
        cairo_surface_flush(c.surface);
    }
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = y >= 100 && y < 140;
            ASSERT_EQ(canvas.Row(y)[x], inside ? r.rimg.v.Row(y - 100)[x] : 0u) << x << "," << y;
        }

    SvgWriter svg(4, 160);
    ASSERT_EQ(r.Export(nullptr, &svg, layer, {0, 0}, 0.9f), 0);
    EXPECT_NE(svg.Body().find("<image"), std::string::npos);
}

// ------------------------------------------------------- review pictures ---

TEST_F(EffectsTest, ReviewPictures)
{
    // A blue disc with the default emboss, the "Arc 1" gloss and a reflection,
    // composed as the effect stack does.
    Object obj(Circle(100, 90, 70), {0, 0, 200, 180}, 0xFF2A5DB0u);
    FiGlitter gloss;
    ApplyPreset(gloss, 3);
    gloss.Update(70, 70, Matrix4::Translate(100, 90));
    gloss.Render(obj.layer, obj.origin(), 1);
    FiEmboss emboss;
    emboss.size = 3;
    emboss.soften = 3;
    Emboss(emboss, obj);
    FiReflect reflect;
    reflect.enable = 1;
    reflect.opacity = 0.4f;
    IRect bounds = obj.area;
    reflect.Update(bounds);
    reflect.Render(obj.layer, obj.origin(), 1);
    SImage canvas;
    ASSERT_TRUE(canvas.Create(bounds.Width(), bounds.Height(), 0));
    reflect.Overlay(canvas, {0, 0}, BLEND_OVER);
    canvas.Overlay(obj.layer, {0, 0}, BLEND_OVER);
    SavePng(canvas, "stack_disc.png");

    // The seven gloss presets side by side on a red square.
    SImage presets;
    ASSERT_TRUE(presets.Create(120 * (kGlossPresetCount - 1), 120, 0));
    for (int preset = 1; preset < kGlossPresetCount; ++preset) {
        Object sq(Square(10, 10, 110, 110), {0, 0, 120, 120}, 0xFFB03020u);
        FiGlitter g;
        ApplyPreset(g, preset);
        g.Update(1, 1, Matrix4::Scale(50) * Matrix4::Translate(60, 60));
        g.Render(sq.layer, sq.origin(), 1);
        presets.Overlay(sq.layer, {120 * (preset - 1), 0}, BLEND_OVER);
    }
    SavePng(presets, "gloss_presets.png");
}

}  // namespace
