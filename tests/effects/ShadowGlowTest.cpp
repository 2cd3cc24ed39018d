// Drop shadow, outer glow, inner shadow and inner glow: derived sizes and
// offsets, where each paints relative to the object, partial redraws against
// full renders, the glow's grown outline and the export images.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/Check.h"
#include "effects/FiInGlow.h"
#include "effects/FiInShad.h"
#include "effects/FiOutGlow.h"
#include "effects/FiOutShad.h"
#include "imaging/ImageWriters.h"
#include "support/Reports.h"

namespace {

constexpr uint32_t kFill = 0xFF2060C0u;  // opaque blue

NdOutline Square(double left, double top, double right, double bottom)
{
    NdOutline o;
    EXPECT_TRUE(o.FromJson({{0, left, top}, {1, right, top}, {1, right, bottom}, {1, left, bottom}}));
    o.NormalizeOrientation();  // as every world outline is after its transform
    return o;
}

int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }

// What a shape does with its effects for one visible area, reduced to the
// four effects under test over a solid fill (no general blur: ebox is the
// outline's bounds).
struct Scene {
    NdOutline wol;
    FiOutShad outshad;
    FiOutGlow outglow;
    FiInShad inshad;
    FiInGlow inglow;
    Matrix4 view;
    IRect ebox, bounds, grect, rclip;
    SImage layer;
    float op = 1;

    explicit Scene(NdOutline outline) : wol(std::move(outline)) {}

    void Update()
    {
        ebox = wol.PixelBounds(0);
        bounds = ebox;
        outshad.Update(view, bounds);
        inshad.Update(view);
        inglow.Update(view);
        (void)outglow.Update(view, view, wol, bounds);
    }

    // The layer covers visible & bounds, pixel (0, 0) at grect's top-left.
    void Render(const IRect& visible)
    {
        grect = visible.Intersect(bounds);
        ASSERT_FALSE(grect.IsEmpty());
        rclip = visible.Intersect(ebox);  // the fill's part
        outshad.Clip(rclip, ebox, visible);
        inshad.Clip(rclip, ebox, visible);
        inglow.Clip(rclip, ebox, visible);
        outglow.Clip(rclip, ebox, visible);
        AlphaMask ai;
        ASSERT_NE(ai.Init(rclip.Width(), rclip.Height()), nullptr);
        ASSERT_EQ(wol.Render(ai, {rclip.left, rclip.top}), 0);
        ASSERT_TRUE(layer.Create(grect.Width(), grect.Height()));
        const IPoint origin{-grect.left, -grect.top};
        const IPoint aiPos{rclip.left, rclip.top};
        ai.PaintTo(layer, {rclip.left + origin.x, rclip.top + origin.y}, kFill, nullptr, PAINT_COPY);
        inshad.Render(layer, origin, ai, aiPos, op);
        inglow.Render(layer, origin, ai, aiPos, op);
        outglow.Render(layer, origin, ai, aiPos, op);
        outshad.Render(layer, origin, ai, aiPos, op);
    }

    // Layer pixel at canvas (x, y); transparent outside the layer.
    uint32_t At(int x, int y) const
    {
        if (!grect.Contains(x, y))
            return 0;
        return layer.Row(y - grect.top)[x - grect.left];
    }
};

class ShadowGlowTest : public NoReportsTest {};

// --- derived sizes and offsets ------------------------------------------

struct OffsetCase {
    const char* name;
    Matrix4 view;
    float size, distance, angleDegrees;
    int reach, dx, dy;
};

TEST_F(ShadowGlowTest, OffsetAndReachFollowTheView)
{
    const OffsetCase cases[] = {
        {"30 degrees, distance 10", Matrix4{}, 2, 10, 30, 2, 9, 5},
        {"90 degrees lies straight below", Matrix4{}, 2, 10, 90, 2, 0, 10},
        {"200 % zoom doubles radius and offset", Matrix4::Scale(2), 2, 10, 30, 4, 17, 10},
        {"distance capped at 100 px", Matrix4{}, 2, 500, 0, 2, 100, 0},
        {"blur radius capped at 100 px", Matrix4::Scale(10), 50, 0, 0, 100, 0, 0},
        {"a view rotated by 90 degrees turns the offset", Matrix4::RotateZ(RadiansFromDegrees(90)), 2, 10, 0, 2, 0, -10},
        {"mirrored view flips it", Matrix4::Scale(1, -1), 2, 10, 90, 2, 0, -10},
        {"size 0 reaches 1", Matrix4{}, 0, 3, 180, 1, -3, 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        FiOutShad outshad;
        outshad.enable = 1;
        outshad.size = c.size;
        outshad.distance = c.distance;
        outshad.angle = RadiansFromDegrees(c.angleDegrees);
        IRect bounds{0, 0, 10, 10};
        outshad.Update(c.view, bounds);
        EXPECT_EQ(outshad.reach, c.reach);
        EXPECT_EQ(outshad.dx, c.dx);
        EXPECT_EQ(outshad.dy, c.dy);
        // The total bounds take the shifted object grown by 2R.
        const IRect expected =
            IRect{0, 0, 10, 10}.Union(IRect{0, 0, 10, 10}.Offset(c.dx, c.dy).Inflate(2 * c.reach));
        EXPECT_EQ(bounds, expected);

        // The inner shadow derives the same offset.
        FiInShad inshad;
        inshad.enable = 1;
        inshad.size = c.size;
        inshad.distance = c.distance;
        inshad.angle = outshad.angle;
        inshad.Update(c.view);
        EXPECT_EQ(inshad.dx, c.dx);
        EXPECT_EQ(inshad.dy, c.dy);
    }
}

// --- where each effect paints -------------------------------------------

TEST_F(ShadowGlowTest, DropShadowWithoutBlurIsTheShiftedCoverageBehindTheObject)
{
    Scene s(Square(20, 20, 40, 40));
    s.outshad.enable = 1;
    s.outshad.size = 0;
    s.outshad.spread = 100;  // no blur: spread must not matter
    s.outshad.distance = 10;
    s.outshad.angle = RadiansFromDegrees(30);
    s.Update();
    s.Render({0, 0, 100, 100});
    ASSERT_EQ(s.outshad.dx, 9);
    ASSERT_EQ(s.outshad.dy, 5);

    const int shadowAlpha = static_cast<int>(0.3f * 255);  // trunc(op x opacity x 255)
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inObject = x >= 20 && x < 40 && y >= 20 && y < 40;
            const bool inShadow = x >= 29 && x < 49 && y >= 25 && y < 45;
            const uint32_t p = s.At(x, y);
            if (inObject)
                ASSERT_EQ(p, kFill) << x << "," << y;  // behind: the object stays as it was
            else if (inShadow)
                ASSERT_EQ(Alpha(p), shadowAlpha) << x << "," << y;
            else
                ASSERT_EQ(p, 0u) << x << "," << y;
        }
}

TEST_F(ShadowGlowTest, SpreadAppliesOnlyWhenTheBlurRoundsAboveZero)
{
    // Size 0.4 rounds to no blur: the knee stays at 0.98 whatever the spread.
    auto render = [](float size, float spread) {
        Scene s(Square(20, 20, 40, 40));
        s.outshad.enable = 1;
        s.outshad.size = size;
        s.outshad.spread = spread;
        s.outshad.opacity = 1;
        s.Update();
        s.Render({0, 0, 70, 70});
        std::vector<uint32_t> pixels(s.layer.buf, s.layer.buf + s.layer.w * s.layer.h);
        return pixels;
    };
    EXPECT_EQ(render(0.4f, 0), render(0.4f, 100));
    EXPECT_NE(render(2, 0), render(2, 100));
}

TEST_F(ShadowGlowTest, BlurredDropShadowFallsOffSmoothly)
{
    Scene s(Square(20, 20, 60, 60));
    s.outshad.enable = 1;
    s.outshad.size = 4;
    s.outshad.opacity = 1;
    s.outshad.distance = 0;
    s.Update();
    s.Render({0, 0, 80, 80});
    // Along a row through the middle, leaving the right edge: never rising,
    // reaching 0 within the reach of two box passes (2R = 8).
    int last = 255;
    for (int x = 60; x < 80; ++x) {
        const int a = Alpha(s.At(x, 40));
        EXPECT_LE(a, last) << x;
        last = a;
    }
    EXPECT_GT(Alpha(s.At(60, 40)), 0);
    EXPECT_EQ(Alpha(s.At(68, 40)), 0);
}

TEST_F(ShadowGlowTest, InnerEffectsStayInsideTheObject)
{
    struct Case {
        const char* name;
        bool shadow;
        int32_t glowStyle;
    };
    for (const Case c : {Case{"inner shadow", true, 0}, Case{"inner glow edge", false, INGLOW_EDGE},
                         Case{"inner glow centre", false, INGLOW_CENTER}}) {
        SCOPED_TRACE(c.name);
        Scene s(Square(20, 20, 60, 60));
        if (c.shadow) {
            s.inshad.enable = 1;
            s.inshad.size = 2;
            s.inshad.distance = 5;
            s.inshad.angle = 0;  // offset to the right: the left edge darkens
            s.inshad.opacity = 1;
        } else {
            s.inglow.enable = 1;
            s.inglow.size = 3;
            s.inglow.style = c.glowStyle;
        }
        s.Update();
        s.Render({0, 0, 80, 80});
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool inObject = x >= 20 && x < 60 && y >= 20 && y < 60;
                if (!inObject)
                    ASSERT_EQ(s.At(x, y), 0u) << x << "," << y;
                else
                    ASSERT_EQ(Alpha(s.At(x, y)), 255) << x << "," << y;  // atop keeps alpha
            }
        const uint32_t edge = s.At(20, 40), middle = s.At(40, 40), right = s.At(59, 40);
        if (c.shadow) {
            EXPECT_NE(edge, kFill);   // the side facing away from the offset is shaded
            EXPECT_EQ(middle, kFill);
            EXPECT_EQ(right, kFill);  // the facing side is not (no tint from beyond the mask)
            EXPECT_NE(s.At(40, 20), kFill);  // top and bottom edges catch the blur
        } else if (c.glowStyle == INGLOW_EDGE) {
            EXPECT_NE(edge, kFill);
            EXPECT_EQ(middle, kFill);
        } else {
            EXPECT_NE(middle, kFill);
            EXPECT_EQ(s.At(20, 20), kFill);  // the corner's coverage is too low to glow
        }
    }
}

TEST_F(ShadowGlowTest, OuterGlowRingsTheObject)
{
    Scene s(Square(30, 30, 50, 50));
    s.outglow.enable = 1;
    s.outglow.size = 3;
    s.outglow.spread = 10;  // 2 px of growth at object scale 1 (10 x 64 / 5 units)
    s.Update();
    ASSERT_EQ(s.outglow.enable, 1);
    s.Render({0, 0, 80, 80});
    for (int y = 30; y < 50; ++y)
        for (int x = 30; x < 50; ++x)
            ASSERT_EQ(s.At(x, y), kFill);
    // Every side gets the same glow, and it fades out within the grown
    // outline plus two box passes.
    const int left = Alpha(s.At(29, 40)), right = Alpha(s.At(50, 40));
    const int top = Alpha(s.At(40, 29)), bottom = Alpha(s.At(40, 50));
    EXPECT_GT(left, 100);
    EXPECT_EQ(left, right);
    EXPECT_EQ(left, top);
    EXPECT_EQ(left, bottom);
    EXPECT_EQ(s.At(50 + 2 + 6, 40), 0u);
    EXPECT_EQ(s.At(10, 10), 0u);

    // Spread 0 (the default) grows by nothing and still glows.
    Scene plain(Square(30, 30, 50, 50));
    plain.outglow.enable = 1;
    plain.outglow.size = 3;
    plain.Update();
    ASSERT_EQ(plain.outglow.enable, 1);
    plain.Render({0, 0, 80, 80});
    EXPECT_GT(Alpha(plain.At(50, 40)), 0);
    EXPECT_LT(Alpha(plain.At(50, 40)), left);
}

TEST_F(ShadowGlowTest, OuterGlowSwitchesItselfOffWhenItsOutlineCannotBeBuilt)
{
    // A zigzag of 20,000 points: its stroke border passes 32,000 points.
    std::vector<std::vector<double>> elements;
    for (int i = 0; i < 10000; ++i)
        elements.push_back({i == 0 ? 0.0 : 1.0, i * 0.5, (i % 2) * 40.0});
    for (int i = 9999; i >= 0; --i)
        elements.push_back({1.0, i * 0.5, 100 + (i % 2) * 40.0});
    NdOutline wol;
    ASSERT_TRUE(wol.FromJson(elements));
    wol.NormalizeOrientation();
    FiOutGlow glow;
    glow.enable = 1;
    glow.spread = 50;
    IRect bounds = wol.PixelBounds(0);
    const IRect before = bounds;
    EXPECT_FALSE(glow.Update(Matrix4{}, Matrix4{}, wol, bounds));
    EXPECT_EQ(glow.enable, 0);
    EXPECT_EQ(bounds, before);
    IRect rclip;
    glow.Clip(rclip, before, {0, 0, 100, 100});
    EXPECT_TRUE(glow.rcont.IsEmpty());
}

TEST_F(ShadowGlowTest, HugeValuesFromAFileStayCapped)
{
    // Record values are finite but may be anything: sizes and offsets are
    // capped at 100 px, percentages held to 0..100, strengths to 0..255.
    for (const float v : {1e30f, -1e30f}) {
        SCOPED_TRACE(v);
        Scene s(Square(20, 20, 40, 40));
        s.outshad.enable = s.outglow.enable = s.inshad.enable = s.inglow.enable = 1;
        s.outshad.size = s.outglow.size = s.inshad.size = s.inglow.size = v;
        s.outshad.distance = s.inshad.distance = v;
        s.outshad.angle = s.inshad.angle = v;
        s.outshad.spread = s.outglow.spread = s.inshad.choke = s.inglow.choke = v;
        s.outshad.opacity = s.outglow.opacity = s.inshad.opacity = s.inglow.opacity = v;
        s.Update();
        EXPECT_EQ(s.outglow.enable, 1);
        for (const int reach : {s.outshad.reach, s.outglow.reach, s.inshad.reach, s.inglow.reach}) {
            EXPECT_GE(reach, 1);
            EXPECT_LE(reach, 100);
        }
        EXPECT_LE(std::abs(s.outshad.dx) + std::abs(s.outshad.dy), 142);
        EXPECT_LE(s.bounds.Width(), 20 + 2 + 2 * 100 + 4 * 100 + 2 * 20 * 2 + 2 * 300);
        s.Render({0, 0, 60, 60});
        NdOutline wol = Square(20, 20, 40, 40);
        SvgWriter svg(60, 60);
        EXPECT_EQ(s.outshad.Export(nullptr, &svg, wol, 1), 0);
        EXPECT_EQ(s.outglow.Export(nullptr, &svg, 1), 0);
    }
}

// --- partial redraws ----------------------------------------------------

TEST_F(ShadowGlowTest, PartialRedrawMatchesFullRenderAndWorksOnASmallArea)
{
    // A large object with every effect on; a small window redrawn on its own
    // must give the same pixels as the full render there, while the working
    // rectangles stay near the window.
    auto setup = [](Scene& s) {
        s.outshad.enable = 1;
        s.outshad.size = 6;
        s.outshad.distance = 12;
        s.outshad.spread = 30;
        s.outglow.enable = 1;
        s.outglow.size = 5;
        s.outglow.spread = 20;
        s.inshad.enable = 1;
        s.inshad.size = 4;
        s.inshad.distance = 7;
        s.inshad.angle = RadiansFromDegrees(120);
        s.inglow.enable = 1;
        s.inglow.size = 5;
        s.view = Matrix4::Scale(1.5f);
        s.op = 0.8f;
        s.Update();
    };
    Scene full(Square(100, 100, 1100, 900));
    setup(full);
    full.Render({0, 0, 1300, 1100});

    const IRect windows[] = {
        {95, 95, 115, 115},      // the top-left corner
        {600, 880, 620, 930},    // across the bottom edge, into the shadow
        {500, 400, 510, 410},    // deep inside
        {1090, 300, 1140, 310},  // across the right edge
    };
    for (const IRect& w : windows) {
        SCOPED_TRACE(::testing::Message() << w.left << "," << w.top);
        Scene part(Square(100, 100, 1100, 900));
        setup(part);
        part.Render(w);
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x)
                ASSERT_EQ(part.At(x, y), full.At(x, y)) << x << "," << y;
        // 3R + 3R around the window at most, plus the shadow offset.
        for (const IRect& r : {part.outshad.rcont, part.outglow.rcont, part.inshad.rcont, part.inglow.rcont}) {
            EXPECT_LE(r.Width(), w.Width() + 2 * 6 * 9 + 2 * 18);
            EXPECT_LE(r.Height(), w.Height() + 2 * 6 * 9 + 2 * 18);
        }
        EXPECT_LE(part.rclip.Width(), w.Width() + 2 * 3 * 9 + 2 * 18);
    }
}

// --- vector forms -------------------------------------------------------

TEST_F(ShadowGlowTest, ExportImagesHaveTheDocumentedPlaceAndSize)
{
    NdOutline wol = Square(20, 20, 40, 40);
    const IRect r0 = wol.PixelBounds(0);

    FiOutShad outshad;
    outshad.enable = 1;
    outshad.size = 2;
    outshad.distance = 10;
    outshad.angle = RadiansFromDegrees(90);
    IRect bounds = r0;
    outshad.Update(Matrix4{}, bounds);
    SvgWriter svg(100, 100);
    EXPECT_EQ(outshad.Export(nullptr, &svg, wol, 1), 0);
    // Bounds grown by 3 round(r) = 6, placed at the offset (0, 10).
    const IRect shadow = wol.PixelBounds(6).Offset(0, 10);
    char expected[128];
    std::snprintf(expected, sizeof expected, "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", shadow.left,
                  shadow.top, shadow.Width(), shadow.Height());
    EXPECT_NE(svg.Body().find(expected), std::string::npos) << svg.Body().substr(0, 80);

    FiOutGlow outglow;
    outglow.enable = 1;
    outglow.size = 3;
    outglow.spread = 10;
    bounds = r0;
    ASSERT_TRUE(outglow.Update(Matrix4{}, Matrix4{}, wol, bounds));
    SvgWriter svg2(100, 100);
    EXPECT_EQ(outglow.Export(nullptr, &svg2, 1), 0);
    std::snprintf(expected, sizeof expected, "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"",
                  outglow.rect.left, outglow.rect.top, outglow.rect.Width(), outglow.rect.Height());
    EXPECT_NE(svg2.Body().find(expected), std::string::npos);
    EXPECT_EQ(outglow.rect, outglow.ol.v.PixelBounds(9));

    // Cairo: the shadow image fills its own rectangle, nothing else.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    EXPECT_EQ(outshad.Export(cr.get(), nullptr, wol, 1), 0);
    cairo_surface_flush(surface.get());
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));
    const int stride = cairo_image_surface_get_stride(surface.get()) / 4;
    EXPECT_GT(Alpha(data[45 * stride + 30]), 0);  // under the shifted object
    EXPECT_EQ(Alpha(data[22 * stride + 30]), 0);  // above it: the offset is straight down
}

TEST_F(ShadowGlowTest, InnerShadowExportCoversTheObjectWhateverTheOffset)
{
    // No blur and an offset of 8 px to the right: the object's left strip,
    // beyond the shifted coverage, takes the full shadow.
    NdOutline wol = Square(20, 20, 40, 40);
    const IRect r0 = wol.PixelBounds(0);
    FiInShad inshad;
    inshad.enable = 1;
    inshad.size = 0;
    inshad.distance = 8;
    inshad.angle = 0;
    inshad.Update(Matrix4{});
    SImage si;
    ASSERT_TRUE(si.Create(r0.Width(), r0.Height()));
    EXPECT_EQ(inshad.ExportCr(si, wol, 1), 0);
    const int full = static_cast<int>(0.5f * 255);
    auto alphaAt = [&](int x, int y) { return Alpha(si.Row(y - r0.top)[x - r0.left]); };
    EXPECT_EQ(alphaAt(r0.left, 30), full);
    EXPECT_EQ(alphaAt(21, 30), full);
    EXPECT_EQ(alphaAt(27, 30), full);
    EXPECT_EQ(alphaAt(29, 30), 0);
    EXPECT_EQ(alphaAt(39, 30), 0);
}

// --- look pictures ------------------------------------------------------

// Writes each effect on a square and on a disc as PNG over white into the
// folder named by VELMORA_TEST_PICTURES, for looking at (banding, seams,
// clipped shadows). Skipped without it.
TEST_F(ShadowGlowTest, LookPictures)
{
    const char* folder = std::getenv("VELMORA_TEST_PICTURES");
    if (!folder)
        GTEST_SKIP() << "set VELMORA_TEST_PICTURES to a folder to write the pictures";
    struct Look {
        const char* name;
        void (*setup)(Scene&);
    };
    const Look looks[] = {
        {"dropshadow", [](Scene& s) {
             s.outshad.enable = 1;
             s.outshad.size = 8;
             s.outshad.distance = 14;
             s.outshad.opacity = 0.6f;
         }},
        {"outerglow", [](Scene& s) {
             s.outglow.enable = 1;
             s.outglow.size = 10;
             s.outglow.spread = 15;
         }},
        {"innershadow", [](Scene& s) {
             s.inshad.enable = 1;
             s.inshad.size = 6;
             s.inshad.distance = 8;
             s.inshad.opacity = 0.8f;
         }},
        {"innerglow", [](Scene& s) {
             s.inglow.enable = 1;
             s.inglow.size = 8;
         }},
        {"innerglowcentre", [](Scene& s) {
             s.inglow.enable = 1;
             s.inglow.size = 12;
             s.inglow.style = INGLOW_CENTER;
         }},
    };
    for (const Look& look : looks) {
        Scene s(Square(40, 40, 120, 120));
        look.setup(s);
        s.Update();
        // Drawn in four quarters, as a canvas redraws tiles: seams would show.
        SImage canvas;
        ASSERT_TRUE(canvas.Create(160, 160, 0xFFFFFFFFu));
        for (const IRect& quarter : {IRect{0, 0, 80, 80}, IRect{80, 0, 160, 80}, IRect{0, 80, 80, 160},
                                     IRect{80, 80, 160, 160}}) {
            s.Render(quarter);
            canvas.Overlay(s.layer, {s.grect.left, s.grect.top}, BLEND_OVER);
        }
        const std::string path = std::string(folder) + "/" + look.name + ".png";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        PngRowWriter writer;
        bool ok = writer.Begin(file, canvas.w, canvas.h, false, 96);
        for (int y = 0; ok && y < canvas.h; ++y)
            ok = writer.WriteRow(canvas.ExportRow(y, 0xFFFFFFFFu, EXPORT_PNG));
        ok = writer.End() && ok;
        std::fclose(file);
        EXPECT_TRUE(ok) << path;
    }
}

}  // namespace
