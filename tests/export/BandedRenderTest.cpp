// One picture, whatever the route: the scene rendered band by band (rows of
// 1, 7 and 144 pixels, the strip renderer of the raster export) and the
// canvas at 100 % drawn in tiles give exactly the pixels of one whole render
// of the export rectangle, for every effect alone and together, every group
// mode, blur, reflections, long offsets, warped text and pictures, at every
// export scale. On a difference the two pictures and their difference are
// written beside the test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ExportTestSupport.h"
#include "export/RasterExport.h"
#include "fonts/FtLib.h"
#include "imaging/BitmapMan.h"
#include "scene/NdBitmap.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "scene/StBase.h"

using namespace export_test;

namespace {

// Font file that LoadFace registers; the warped_text case is skipped when it is missing.
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// --- scenes, in canvas pixels on a fixed 240 x 180 canvas centred on 0 ---------

NdShape& Add(NdGroup& g, std::unique_ptr<NdShape> s) { return static_cast<NdShape&>(*g.Add(std::move(s))); }

// Two shapes whose outer glows reach past their outlines, one with spread 40 and one larger glow
// in its own colour, so bands that miss a shape can still receive its glow.
void OuterGlow(NdScene& scene)
{
    NdShape& s = Add(scene, CircleShape(-40, -20, 25));
    s.outglow.enable = 1;
    s.outglow.size = 12;
    s.outglow.spread = 40;
    NdShape& t = Add(scene, RectShape(40, 30, 70, 45, {150, 240, 100}));
    t.outglow.enable = 1;
    t.outglow.size = 25;
    t.outglow.color = {40, 240, 120};
}

// The shadow offsets are 90 and 45 canvas pixels, so each shadow lands in bands well away from its
// shape; the second has size 0 and full opacity.
void DropShadowFar(NdScene& scene)
{
    NdShape& s = Add(scene, RectShape(-80, -70, -60, -55));
    s.outshad.enable = 1;
    s.outshad.distance = 90;
    s.outshad.angle = RadiansFromDegrees(50);
    s.outshad.size = 6;
    s.outshad.opacity = 0.9f;
    NdShape& t = Add(scene, CircleShape(60, 40, 10, {150, 240, 100}));
    t.outshad.enable = 1;
    t.outshad.distance = 45;
    t.outshad.angle = RadiansFromDegrees(250);
    t.outshad.size = 0;
    t.outshad.opacity = 1;
}

// Inner shadows with offsets of 50 and 20 at different angles; the second keeps its default
// opacity.
void InnerShadowFar(NdScene& scene)
{
    NdShape& s = Add(scene, RectShape(-60, -40, -30, -10));
    s.inshad.enable = 1;
    s.inshad.distance = 50;
    s.inshad.angle = RadiansFromDegrees(80);
    s.inshad.size = 3;
    s.inshad.opacity = 1;
    NdShape& t = Add(scene, CircleShape(40, 20, 30, {150, 240, 100}));
    t.inshad.enable = 1;
    t.inshad.distance = 20;
    t.inshad.angle = RadiansFromDegrees(200);
    t.inshad.size = 8;
}

// One inner glow and two embosses: sizes 12 and 40, with soften and angle on the first and contour
// 5 on the second.
void InnerGlowAndEmboss(NdScene& scene)
{
    NdShape& s = Add(scene, CircleShape(-40, 0, 35));
    s.inglow.enable = 1;
    s.inglow.size = 10;
    NdShape& t = Add(scene, RectShape(10, -50, 90, 40, {150, 240, 100}));
    t.emboss.enable = 1;
    t.emboss.size = 12;
    t.emboss.soften = 4;
    t.emboss.angle = RadiansFromDegrees(60);
    NdShape& u = Add(scene, CircleShape(0, 60, 15, {40, 240, 100}));
    u.emboss.enable = 1;
    u.emboss.size = 40;
    u.emboss.contour = 5;
}

// Three circles 70 pixels apart, one for each stroke style in styles, each with a size-40 stroke.
// For i = 0, 1, 2 they are centred at x = -70, 0 and 70, with first colour components 0, 60 and
// 120; only the first and third get glitter.
void StrokesAndGloss(NdScene& scene)
{
    const int styles[] = {STROKE_OUTSIDE, STROKE_CENTER, STROKE_INSIDE};
    for (int i = 0; i < 3; ++i) {
        NdShape& s = Add(scene, CircleShape(-70 + 70 * i, -20, 25, {static_cast<float>(60 * i), 240, 110}));
        s.stroke.enable = 1;
        s.stroke.style = styles[i];
        s.stroke.size = 40;
        s.glitter.enable = i != 1;
    }
    // A wide rectangle with glitter and gradient fill 1 across the lower part of the canvas.
    NdShape& r = Add(scene, RectShape(-90, 40, 90, 70, {100, 200, 90}));
    r.glitter.enable = 1;
    r.grad.fill = 1;
}

// Blur 8 alone on one shape, and blur 3 on another that also has a drop shadow and an inner glow.
void Blurred(NdScene& scene)
{
    NdShape& s = Add(scene, RectShape(-80, -50, 0, 30));
    s.blur = 8;
    NdShape& t = Add(scene, CircleShape(50, 20, 30, {150, 240, 100}));
    t.blur = 3;
    t.outshad.enable = 1;
    t.outshad.size = 5;
    t.inglow.enable = 1;
}

void Reflections(NdScene& scene)
{
    NdShape& s = Add(scene, CircleShape(-60, -40, 25));
    s.reflect.enable = 1;
    s.reflect.size = 1;
    s.reflect.opacity = 0.8f;
    s.outglow.enable = 1;
    NdShape& t = Add(scene, RectShape(10, -70, 60, -30, {150, 240, 100}));
    t.reflect.enable = 1;
    t.reflect.pos = 0.5f;
    t.outshad.enable = 1;
    t.outshad.distance = 20;
    // The group is filled through g before it is moved into the scene, so the child references
    // stay valid while the group is built.
    auto g = std::make_unique<NdGroup>();
    Add(*g, RectShape(50, 0, 100, 20, {40, 240, 120}));
    Add(*g, CircleShape(70, 10, 14, {200, 240, 120})).blend = BLEND_KNOCKOUT;
    g->reflect.enable = 1;
    g->reflect.size = 0.8f;
    scene.Add(std::move(g));
}

// Takes the shape, enables every effect with a few non-default distances and sizes, and hands the
// same object back so it can go straight into Add.
std::unique_ptr<NdShape> WithEverything(std::unique_ptr<NdShape> s)
{
    s->grad.fill = 2;
    s->stroke.enable = 1;
    s->outshad.enable = 1;
    s->outshad.distance = 30;
    s->outglow.enable = 1;
    s->outglow.size = 10;
    s->inshad.enable = 1;
    s->inshad.distance = 15;
    s->inglow.enable = 1;
    s->emboss.enable = 1;
    s->glitter.enable = 1;
    s->reflect.enable = 1;
    s->reflect.size = 0.7f;
    return s;
}

// Both shapes carry every effect; the rectangle also has blur 2.
void Everything(NdScene& scene)
{
    Add(scene, WithEverything(CircleShape(-50, -30, 30)));
    auto& r = Add(scene, WithEverything(RectShape(10, -60, 80, -20, {150, 240, 100})));
    r.blur = 2;
}

// Five columns under a clipping-mask group, a knockout group and the modes
// among siblings.
void GroupModes(NdScene& scene)
{
    // Column i spans x from -110 + 45·i to -80 + 45·i, over y from -85 to 85. For i = 4 that is
    // 70..100, so the five columns cover most of the 240-wide canvas underneath the groups.
    for (int i = 0; i < 5; ++i)
        Add(scene, RectShape(-110 + 45 * i, -85, -80 + 45 * i, 85, {static_cast<float>(45 * i), 240, 120}));
    // Each group is filled, given its blend mode and moved into the scene, in this order on top of
    // the columns.
    auto add = std::make_unique<NdGroup>();
    Add(*add, CircleShape(-60, -50, 25, {100, 240, 100}));
    add->blend = BLEND_ADD;
    scene.Add(std::move(add));
    auto knock = std::make_unique<NdGroup>();
    Add(*knock, RectShape(20, -70, 50, -40));
    knock->blend = BLEND_KNOCKOUT;
    scene.Add(std::move(knock));
    // This group mixes intersection and knockout children and puts glitter on the group itself.
    auto inner = std::make_unique<NdGroup>();
    Add(*inner, RectShape(-30, -20, 30, 40, {160, 240, 120}));
    Add(*inner, CircleShape(20, 30, 20, {60, 240, 120})).blend = BLEND_INTERSECTION;
    Add(*inner, CircleShape(-20, 0, 10)).blend = BLEND_KNOCKOUT;
    inner->glitter.enable = 1;
    scene.Add(std::move(inner));
    auto clip = std::make_unique<NdGroup>();
    Add(*clip, CircleShape(0, 10, 60));
    clip->blend = BLEND_CLIP;
    scene.Add(std::move(clip));
}

// The same blend modes as GroupModes, this time set on single sibling shapes; a plain rectangle
// follows the clipping shape.
void ShapeModes(NdScene& scene)
{
    NdShape& base = Add(scene, RectShape(-100, -70, 30, 30));
    base.outglow.enable = 1;
    Add(scene, CircleShape(0, 0, 50, {100, 240, 100})).blend = BLEND_ADD;
    Add(scene, RectShape(-40, -40, 0, 0)).blend = BLEND_KNOCKOUT;
    NdShape& over = Add(scene, CircleShape(60, 20, 40, {200, 240, 120}));
    over.outshad.enable = 1;
    Add(scene, RectShape(40, 0, 100, 70, {40, 240, 120})).blend = BLEND_INTERSECTION;
    NdShape& clip = Add(scene, CircleShape(0, 0, 75));
    clip.blend = BLEND_CLIP;
    clip.outshad.enable = 1;
    Add(scene, RectShape(50, -80, 100, -40, {0, 240, 120}));
}

// Objects reaching past the canvas on every side: their shadows, glows and
// reflections come in from outside the export rectangle; a reflected
// clipping mask and a reflected group in knockout mode.
void PastTheEdges(NdScene& scene)
{
    // The canvas spans x from -120 to 120 and y from -90 to 90, so this rectangle reaches past the
    // left and top edges. Its shadow, offset 60 at 90 degrees, and its size-30 emboss start
    // outside the export rectangle.
    NdShape& big = Add(scene, RectShape(-160, -120, 20, -60));
    big.outshad.enable = 1;
    big.outshad.distance = 60;
    big.outshad.angle = RadiansFromDegrees(90);
    big.outshad.size = 10;
    big.emboss.enable = 1;
    big.emboss.size = 30;
    // The centre at x = 150 already lies beyond the right edge at 120. The glow and an inner
    // shadow with distance 70 must be drawn from geometry that lies outside.
    NdShape& glow = Add(scene, CircleShape(150, 0, 40, {150, 240, 100}));
    glow.outglow.enable = 1;
    glow.outglow.size = 20;
    glow.outglow.spread = 30;
    glow.inshad.enable = 1;
    glow.inshad.distance = 70;
    glow.inshad.angle = RadiansFromDegrees(180);
    NdShape& clip = Add(scene, CircleShape(-30, 0, 60));
    clip.blend = BLEND_CLIP;
    clip.reflect.enable = 1;
    clip.reflect.size = 1;
    Add(scene, RectShape(-100, 60, 100, 110, {60, 240, 120}));
    auto g = std::make_unique<NdGroup>();
    Add(*g, CircleShape(40, 70, 30));
    Add(*g, RectShape(30, 60, 50, 80, {0, 240, 120})).stroke.enable = 1;
    g->blend = BLEND_KNOCKOUT;
    g->reflect.enable = 1;
    scene.Add(std::move(g));
}

// The static lambda runs only once per process. FreeFt comes before AddFont, and a missing file
// gives false without touching the library. Later calls return the cached result, so a failed load
// is not retried.
bool LoadFace()
{
    static const bool loaded = [] {
        if (!std::filesystem::exists(kFace))
            return false;
        FtLib::FreeFt();
        return FtLib::AddFont(kFace, false, -1);
    }();
    return loaded;
}

// Uses the first registered font. warp0 selects the warp, warp1 is fixed at 0.6, and the transform
// combines the scale with the translation.
std::unique_ptr<NdText> Text(const std::string& s, int warp, float x, float y, float scale)
{
    auto t = std::make_unique<NdText>();
    t->text = s;
    t->font = FtLib::FontName(0);
    t->warp0 = warp;
    t->warp1 = 0.6f;
    t->transform = Matrix4::Scale(scale, scale) * Matrix4::Translate(x, y);
    return t;
}

// Two warped texts, warp 6 and warp 3. Their glows, shadows, strokes, emboss, reflection and blur
// have to follow the warped outlines across band edges.
void WarpedText(NdScene& scene)
{
    auto arch = Text("Velmora", 6, -40, -40, 1.2f);
    arch->outglow.enable = 1;
    arch->outglow.size = 8;
    arch->inshad.enable = 1;
    arch->reflect.enable = 1;
    scene.Add(std::move(arch));
    auto wave = Text("bands", 3, 30, 40, 1.0f);
    wave->stroke.enable = 1;
    wave->emboss.enable = 1;
    wave->outshad.enable = 1;
    wave->outshad.distance = 25;
    wave->blur = 1;
    scene.Add(std::move(wave));
}

// A 40 × 30 opaque test image with red x·6, green y·8 and blue (x^y)·7. Only blue needs the mask:
// red peaks at 39·6 = 234 and green at 29·8 = 232, both within 8 bits. ASSERT_TRUE leaves the
// function early if Create fails.
void Pictures(NdScene& scene)
{
    SImage img;
    ASSERT_TRUE(img.Create(40, 30));
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            img.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 |
                            static_cast<uint32_t>((x ^ y) * 7 & 0xFF);
    // The image is registered once, and both bitmaps refer to it by the same id.
    const std::string id = StBase::bitman.AddImage(img);
    auto p = std::make_unique<NdBitmap>();
    p->bmid = id;
    p->transform = Matrix4::Scale(2.2f, 1.7f) * Matrix4::RotateZ(0.4f) * Matrix4::Translate(-30, -20);
    p->reflect.enable = 1;
    p->glitter.enable = 1;
    scene.Add(std::move(p));
    auto q = std::make_unique<NdBitmap>();
    q->bmid = id;
    q->transform = Matrix4::Translate(60, 30);
    q->blend = BLEND_INTERSECTION;
    scene.Add(std::move(q));
}

// name labels the test and the written pictures; needsFace marks cases that are skipped without
// the font.
struct SceneCase {
    const char* name;
    std::function<void(NdScene&)> build;
    bool needsFace = false;
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const SceneCase kScenes[] = {
    {"outer_glow", OuterGlow},
    {"drop_shadow_far", DropShadowFar},
    {"inner_shadow_far", InnerShadowFar},
    {"inner_glow_emboss", InnerGlowAndEmboss},
    {"strokes_gloss", StrokesAndGloss},
    {"blur", Blurred},
    {"reflections", Reflections},
    {"everything", Everything},
    {"group_modes", GroupModes},
    {"shape_modes", ShapeModes},
    {"past_the_edges", PastTheEdges},
    {"warped_text", WarpedText, true},
    {"pictures", Pictures},
};

// The canvas settings are set before the case adds objects, so every case in both tests renders on
// the same transparent 240 × 180 canvas.
void Build(NdScene& scene, const SceneCase& c)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = 240;
    scene.canvasHeight = 180;
    scene.transparent = 1;
    c.build(scene);
}

// The first differing pixel, or -1; writes both pictures and the difference.
bool SamePixels(const SImage& whole, const SImage& parts, const std::string& name)
{
    // Every differing pixel is counted; differing++ == 0 holds only for the first one, which fixes
    // firstX and firstY.
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x)
            if (whole.Row(y)[x] != parts.Row(y)[x] && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0)
        return true;
    (void)CompareAndKeep(parts, whole, name, -1);  // writes the pictures
    ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at " << firstX << "," << firstY
                  << " (pictures in " << OutputFolder() << ")";
    return false;
}

class BandedRender : public ::testing::TestWithParam<SceneCase> {};

TEST_P(BandedRender, EveryBandAndScaleGivesTheWholeRender)
{
    const SceneCase& c = GetParam();
    if (c.needsFace && !LoadFace())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    Collector collector;
    // A new scene is built for each scale, so nothing from one scale's renders carries over into
    // the next.
    for (float scale : {0.5f, 1.0f, 2.5f}) {
        NdScene scene;
        Build(scene, c);
        // The offset {-left, -top} puts the export rectangle's top-left corner at pixel 0,0 of
        // whole.
        const IRect r = scene.GetExportRect(scale);
        SImage whole;
        ASSERT_TRUE(whole.Create(r.Width(), r.Height()));
        ASSERT_EQ(scene.ExportRender(whole, {-r.left, -r.top}, scale), 0);

        // One strip renderer per scale, reused for every band height below.
        SceneStrips strips(scene, scale);
        // The last height, r.Height(), gives a single band. For a height of 180, bands of 7 give
        // 26 calls, and std::min trims the last one to rows 175..180.
        for (int bandHeight : {1, 7, 144, r.Height()}) {
            SImage parts;
            // Rows that no band writes keep this fill, so a skipped row shows up as a difference
            // unless whole holds that exact value there.
            ASSERT_TRUE(parts.Create(r.Width(), r.Height(), 0x12345678u));
            for (int top = 0; top < r.Height(); top += bandHeight)
                ASSERT_EQ(strips.RenderRows(parts, top, std::min(top + bandHeight, r.Height()), {-r.left, -r.top}),
                          0);
            const std::string name = std::string("bands_") + c.name + "_x" + std::to_string(scale).substr(0, 3) +
                                     "_h" + std::to_string(bandHeight);
            // Stops at the first band height that differs, so each scale writes only one set of
            // pictures.
            if (!SamePixels(whole, parts, name))
                break;
        }
    }
    // The streamed message is evaluated only on failure, so front() is called only when reports is
    // non-empty.
    EXPECT_TRUE(collector.reports.empty()) << c.name << ": " << collector.reports.front();
    EXPECT_TRUE(collector.messages.empty()) << c.name;
}

// The canvas at 100 % draws what is in view, tile by tile as it scrolls,
// with the layers it keeps between repaints.
TEST_P(BandedRender, CanvasTilesGiveTheExportPixels)
{
    const SceneCase& c = GetParam();
    if (c.needsFace && !LoadFace())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    Collector collector;
    NdScene scene;
    Build(scene, c);
    const IRect r = scene.GetExportRect(1);
    SImage whole;
    ASSERT_TRUE(whole.Create(r.Width(), r.Height()));
    ASSERT_EQ(scene.ExportRender(whole, {-r.left, -r.top}, 1), 0);

    // These are set before Update, so the canvas state matches a 100 % view before the tiles are
    // drawn.
    scene.framePhase = -1;
    scene.zoom = 1;
    ASSERT_EQ(scene.Update(), 0);
    SImage canvas;
    ASSERT_TRUE(canvas.Create(r.Width(), r.Height()));
    // Tile sizes that do not divide the rectangle evenly. At a width of 240, tiles start at 0, 53,
    // 106, 159 and 212, and the last is 28 wide.
    constexpr int kTileW = 53, kTileH = 37;
    for (int top = 0; top < r.Height(); top += kTileH)
        for (int left = 0; left < r.Width(); left += kTileW) {
            SImage tile;
            ASSERT_TRUE(tile.Create(std::min(kTileW, r.Width() - left), std::min(kTileH, r.Height() - top)));
            // The offset shifts the scene so that this tile shows the region starting at left, top
            // of the export rectangle.
            ASSERT_EQ(scene.Render(tile, {-r.left - left, -r.top - top}, false), 0);
            // Copy returns non-zero when it places the tile; canvas is filled this way piece by
            // piece.
            ASSERT_NE(tile.Copy(canvas, {left, top}), 0);
        }
    (void)SamePixels(whole, canvas, std::string("canvas_") + c.name);
    EXPECT_TRUE(collector.reports.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, BandedRender, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A band near the bottom of a tall reflection mirrors rows near the object's
// top: the object draws those rows and the band's own, never the rows
// between, so what a band costs does not grow with the object.
TEST(BandedRenderMemory, ReflectionDrawsOnlyTheRowsItMirrors)
{
    Collector collector;
    // A rectangle 400 rows tall, from y = -400 to 0, updated on its own with identity matrices and
    // no scene.
    auto shape = RectShape(-50, -400, 50, 0);
    shape->reflect.enable = 1;
    shape->reflect.size = 1;
    shape->outshad.enable = 1;
    ASSERT_EQ(shape->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    NdGroup group;
    // In the group, the child and the group both reflect, so the mirrored rows come through two
    // levels.
    group.Add(RectShape(-50, -400, 50, 0))->reflect.enable = 1;
    group.reflect.enable = 1;
    group.reflect.size = 1;
    ASSERT_EQ(group.Update(Matrix4(), Matrix4(), Matrix4()), 0);

    for (NdObj* obj : {static_cast<NdObj*>(shape.get()), static_cast<NdObj*>(&group)}) {
        SImage band;
        ASSERT_TRUE(band.Create(200, 7));
        // Rows 380..387 of the reflection mirror rows -388..-381 of the object.
        ASSERT_EQ(obj->Render(band, {100, -380}), 0);
        // Both the object buffer and the reflection buffer stay within the band's 7 rows rather
        // than the rectangle's 400.
        EXPECT_LE(obj->gimg.h, 7);
        EXPECT_LE(obj->reflect.rimg.v.h, 7);
        int drawn = 0;
        // The rectangle spans x -50..50, which falls on band columns 50..150. More than 90 drawn
        // pixels in row 3 means the reflection covers nearly that full width.
        for (int x = 0; x < band.w; ++x)
            drawn += band.Row(3)[x] != 0;
        EXPECT_GT(drawn, 90) << "the reflection shows";
    }
    // No reports were collected while either object drew its band.
    EXPECT_TRUE(collector.reports.empty());
}

}  // namespace
