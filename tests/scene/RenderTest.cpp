// Rendering and composition: the modes inside groups and at the top level,
// the visible-part cache, and a partial redraw against a full render.
#include "SceneFixture.h"

using RenderTest = SceneTest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

}  // namespace

TEST_F(RenderTest, SolidRectangleLandsWhereItsOutlineIs)
{
    auto s = RectShape(10, 20, 30, 25);
    SImage img;
    ASSERT_EQ(RenderToImage(*s, img, 40, 40), 0);
    EXPECT_EQ(Pixel(img, 10, 20), kRed);
    EXPECT_EQ(Pixel(img, 29, 24), kRed);
    EXPECT_EQ(Pixel(img, 30, 24), 0u);
    EXPECT_EQ(Pixel(img, 9, 20), 0u);
    EXPECT_EQ(Pixel(img, 10, 25), 0u);
    // A view matrix moves and scales it.
    s->Invalidate();
    ASSERT_EQ(RenderToImage(*s, img, 80, 80, Matrix4::Scale(2)), 0);
    EXPECT_EQ(Pixel(img, 20, 40), kRed);
    EXPECT_EQ(Pixel(img, 59, 49), kRed);
    EXPECT_EQ(Pixel(img, 60, 49), 0u);
}

TEST_F(RenderTest, KnockoutCircleLeavesAHole)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 60, 60));
    g.Add(CircleShape(30, 30, 15))->blend = BLEND_KNOCKOUT;
    SImage img;
    ASSERT_EQ(RenderToImage(g, img, 60, 60), 0);
    EXPECT_EQ(Pixel(img, 30, 30), 0u);
    EXPECT_EQ(Pixel(img, 2, 2), kRed);
    EXPECT_EQ(Pixel(img, 30, 2), kRed);

    // At the top level the circle punches through everything below it.
    SImage target;
    ASSERT_TRUE(target.Create(60, 60, 0xFF0000FF, 1));
    auto below = RectShape(0, 0, 60, 60);
    auto circle = CircleShape(30, 30, 15);
    circle->blend = BLEND_KNOCKOUT;
    ASSERT_EQ(below->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(circle->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(below->Render(target, {}), 0);
    ASSERT_EQ(circle->Render(target, {}), 0);
    EXPECT_EQ(Pixel(target, 30, 30), 0u);
    EXPECT_EQ(Pixel(target, 2, 2), kRed);
}

TEST_F(RenderTest, ClippingMaskPartlyOutsideClearsTheRest)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 60, 60));
    g.Add(RectShape(40, 40, 100, 100))->blend = BLEND_CLIP;
    SImage img;
    ASSERT_EQ(RenderToImage(g, img, 60, 60), 0);
    EXPECT_EQ(Pixel(img, 50, 50), 0xFFFF0000);  // dst in src: the red below stays
    EXPECT_EQ(Pixel(img, 10, 10), 0u);
    EXPECT_EQ(Pixel(img, 50, 10), 0u);
}

TEST_F(RenderTest, ClippingMaskOutsideTheViewClearsTheTarget)
{
    SImage target;
    ASSERT_TRUE(target.Create(40, 40, 0xFF00FF00, 1));
    auto mask = RectShape(500, 500, 520, 520);
    mask->blend = BLEND_CLIP;
    ASSERT_EQ(mask->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(mask->Render(target, {}), 0);
    EXPECT_EQ(Pixel(target, 0, 0), 0u);
    EXPECT_EQ(Pixel(target, 39, 39), 0u);
    EXPECT_EQ(mask->valid, 1);
    EXPECT_TRUE(mask->grect.IsEmpty());

    // So does a group in that mode: a view (or an export band) that does not
    // show it keeps nothing of what lies below it.
    ASSERT_TRUE(target.Create(40, 40, 0xFF00FF00, 1));
    NdGroup g;
    g.blend = BLEND_CLIP;
    g.Add(RectShape(500, 500, 520, 520));
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(g.Render(target, {}), 0);
    EXPECT_EQ(Pixel(target, 0, 0), 0u);
    EXPECT_EQ(Pixel(target, 39, 39), 0u);
}

TEST_F(RenderTest, IntersectionOverNothingDrawsNothing)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 10, 10));
    g.Add(RectShape(20, 20, 40, 40))->blend = BLEND_INTERSECTION;
    SImage img;
    ASSERT_EQ(RenderToImage(g, img, 40, 40), 0);
    EXPECT_EQ(Pixel(img, 30, 30), 0u);
    EXPECT_EQ(Pixel(img, 5, 5), kRed);
}

TEST_F(RenderTest, ModesComposeAsPorterDuff)
{
    // Blue half-transparent square over red, one row per mode.
    struct Row {
        int mode;
        uint32_t overlap;  // pixel where both lie
        uint32_t srcOnly;  // pixel where only the upper one lies
    } rows[] = {
        {BLEND_OVER, 0, 0}, {BLEND_KNOCKOUT, 0, 0}, {BLEND_CLIP, 0, 0}, {BLEND_INTERSECTION, 0, 0}, {BLEND_ADD, 0, 0},
    };
    for (const Row& row : rows) {
        NdGroup g;
        g.Add(RectShape(0, 0, 20, 20));
        auto* top = static_cast<NdShape*>(g.Add(RectShape(10, 0, 30, 20, {160, 240, 120})));
        top->opacity = 0.5f;
        top->blend = row.mode;
        SImage img;
        ASSERT_EQ(RenderToImage(g, img, 30, 20), 0);
        const uint32_t over = Pixel(img, 15, 10), only = Pixel(img, 25, 10), below = Pixel(img, 5, 10);
        // Blue at alpha 127 (truncation of 0.5 x 255).
        const int a = 127;
        switch (row.mode) {
        case BLEND_OVER:
            EXPECT_EQ(over >> 24, 255u);
            EXPECT_EQ(over & 0xFF, static_cast<uint32_t>(a));
            EXPECT_EQ(only >> 24, static_cast<uint32_t>(a));
            EXPECT_EQ(below, kRed);
            break;
        case BLEND_KNOCKOUT:
            EXPECT_EQ(over >> 24, 128u);
            EXPECT_EQ(over & 0xFF, 0u);
            EXPECT_EQ(only, 0u);
            break;
        case BLEND_CLIP:
            EXPECT_EQ(over >> 24, static_cast<uint32_t>(a));
            EXPECT_EQ(below, 0u);  // outside the mask's rectangle
            EXPECT_EQ(only, 0u);
            break;
        case BLEND_INTERSECTION:
            EXPECT_EQ(over >> 24, 255u);
            EXPECT_EQ(only, 0u);
            break;
        case BLEND_ADD:
            EXPECT_EQ(over >> 24, 255u);
            EXPECT_EQ((over >> 16) & 0xFF, 255u);
            EXPECT_EQ(over & 0xFF, static_cast<uint32_t>(a));
            break;
        }
    }
}

TEST_F(RenderTest, OnlyAChangedVisiblePartReRenders)
{
    auto s = RectShape(0, 0, 200, 50);
    ASSERT_EQ(s->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    SImage view;
    ASSERT_TRUE(view.Create(50, 50, 0, 1));
    ASSERT_EQ(s->Render(view, {}), 0);
    const IRect first = s->grect;
    const uint32_t* layer = s->gimg.buf;
    // Same view: the cached layer is composited again, not rebuilt.
    s->gimg.buf[0] = 0xFF123456;  // a mark that a rebuild would erase
    ASSERT_TRUE(view.Create(50, 50, 0, 1));
    ASSERT_EQ(s->Render(view, {}), 0);
    EXPECT_EQ(s->gimg.buf, layer);
    EXPECT_EQ(Pixel(view, 0, 0), 0xFF123456u);
    // The view moves right: another part shows and the object re-renders.
    ASSERT_TRUE(view.Create(50, 50, 0, 1));
    ASSERT_EQ(s->Render(view, {-100, 0}), 0);
    EXPECT_NE(s->grect, first);
    EXPECT_EQ(Pixel(view, 0, 0), kRed);
    EXPECT_EQ(s->valid, 1);
}

TEST_F(RenderTest, PartialRedrawMatchesFullRender)
{
    NdGroup g;
    g.Add(RectShape(5, 5, 90, 70));
    g.Add(CircleShape(50, 40, 25, {160, 240, 120}));
    g.Add(CircleShape(30, 30, 12))->blend = BLEND_KNOCKOUT;
    auto* s = static_cast<NdShape*>(g.Add(RectShape(60, 10, 95, 90, {40, 240, 120})));
    s->stroke.enable = 1;
    s->stroke.size = 20;
    s->opacity = 0.6f;
    SImage full;
    ASSERT_EQ(RenderToImage(g, full, 100, 100), 0);
    // Strips of 17 rows, each its own target.
    for (int top = 0; top < 100; top += 17) {
        SImage strip;
        const int h = std::min(17, 100 - top);
        ASSERT_TRUE(strip.Create(100, h, 0, 1));
        ASSERT_EQ(g.Render(strip, {0, -top}), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(Pixel(strip, x, y), Pixel(full, x, top + y)) << x << "," << top + y;
    }
}

TEST_F(RenderTest, EmptyOutlineIsReportedOnce)
{
    NdShape s;  // no outline and not marked empty: a program error
    SImage img;
    ASSERT_TRUE(img.Create(10, 10, 0, 1));
    EXPECT_EQ(s.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("ol.IsEmpty()"), std::string::npos);
    reports.clear();
    EXPECT_EQ(s.Render(img, {}), 0);
}
