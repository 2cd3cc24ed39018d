// Whole looks: reference pictures of fill kinds, stroke positions and the
// composition modes, compared exactly; and the cairo PDF export of a scene
// rasterised by pdftoppm against our own render.
//
// VM_UPDATE_FIXTURES=1 rewrites the reference pictures (a deliberate act: say
// why in the commit). On a mismatch the actual picture is written beside the
// test's working directory as scene-actual-<name>.png.
#include <cairo-pdf.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "SceneFixture.h"

namespace {

// Builds small scenes of one or two shapes, renders each at 64 by 48 through the fixture's
// RenderToImage and checks it against the stored picture of the same name. The parameter list
// chooses the scene builder for each test, and its names become both the test names and the
// reference file names. The export test renders a larger scene twice: once straight to an image,
// and once through Export into a cairo PDF surface. pdftoppm turns the PDF back into a PNG at 72
// dpi, so one PDF point becomes one pixel. The pair passes when the mean difference per channel
// stays below 2.
const std::string kFixtures = std::string(VM_FIXTURES_DIR) + "/scene/";

// One rectangle with the angle and the two-stop gradient always set, so the three fill pictures
// differ only in the fill kind chosen by the parameter.
std::unique_ptr<NdGroup> FillScene(int fill)
{
    auto g = std::make_unique<NdGroup>();
    auto* s = static_cast<NdShape*>(g->Add(RectShape(4, 4, 60, 44)));
    s->grad.fill = fill;
    s->grad.angle = RadiansFromDegrees(30);
    s->grad.gd = Gradient({0, 240, 120}, 1, {160, 240, 120}, 0.4f);
    return g;
}

// A filled circle with a wide black stroke; only the stroke position changes between the three
// pictures, so any difference between them comes from where the stroke is placed.
std::unique_ptr<NdGroup> StrokeScene(int style)
{
    auto g = std::make_unique<NdGroup>();
    auto* s = static_cast<NdShape*>(g->Add(CircleShape(32, 24, 17, {120, 240, 120})));
    s->stroke.enable = 1;
    s->stroke.style = style;
    s->stroke.size = 25;
    s->stroke.color = {0, 0, 0};
    return g;
}

// A rectangle underneath and a circle overlapping part of it; the circle's blend mode decides how
// the shared area combines, and the opacity 0.7 keeps the underlying rectangle showing through in
// the over case.
std::unique_ptr<NdGroup> BlendScene(int mode)
{
    auto g = std::make_unique<NdGroup>();
    g->Add(RectShape(4, 4, 40, 40));
    auto* c = static_cast<NdShape*>(g->Add(CircleShape(38, 26, 18, {160, 240, 120})));
    c->opacity = 0.7f;
    c->blend = mode;
    return g;
}

// One test parameter: the reference name and a factory, so every test instance builds its own
// fresh scene.
struct Picture {
    const char* name;
    std::function<std::unique_ptr<NdGroup>()> make;
};

class PictureTest : public SceneTest, public ::testing::WithParamInterface<Picture> {};

// The render size is fixed at 64 by 48; the reference pictures were stored at that size, so a
// different size no longer matches them.
TEST_P(PictureTest, MatchesReference)
{
    const Picture& p = GetParam();
    auto scene = p.make();
    SImage img;
    ASSERT_EQ(RenderToImage(*scene, img, 64, 48), 0);
    ExpectReferencePicture(img, kFixtures, p.name, "scene-actual-");
}

// The last argument turns each parameter's name into the test's name, so every name must be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenes, PictureTest,
    ::testing::Values(Picture{"fill_solid", [] { return FillScene(FILL_SOLID); }},
                      Picture{"fill_linear", [] { return FillScene(FILL_LINEAR); }},
                      Picture{"fill_radial", [] { return FillScene(FILL_RADIAL); }},
                      Picture{"stroke_center", [] { return StrokeScene(STROKE_CENTER); }},
                      Picture{"stroke_outside", [] { return StrokeScene(STROKE_OUTSIDE); }},
                      Picture{"stroke_inside", [] { return StrokeScene(STROKE_INSIDE); }},
                      Picture{"blend_over", [] { return BlendScene(BLEND_OVER); }},
                      Picture{"blend_knockout", [] { return BlendScene(BLEND_KNOCKOUT); }},
                      Picture{"blend_clip", [] { return BlendScene(BLEND_CLIP); }},
                      Picture{"blend_intersection", [] { return BlendScene(BLEND_INTERSECTION); }},
                      Picture{"blend_add", [] { return BlendScene(BLEND_ADD); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- PDF against raster ------------------------------------------------------

bool HavePdftoppm() { return std::system("pdftoppm -v >/dev/null 2>&1") == 0; }

// Mixes what the exporter has to translate: a plain background rectangle, a circle with a centred
// stroke and a linear fill, a semi-transparent rectangle with an outside stroke, and a nested mask
// group.
std::unique_ptr<NdGroup> ExportScene()
{
    auto scene = std::make_unique<NdGroup>();
    scene->Add(RectShape(10, 10, 150, 110, {140, 120, 200}));
    auto* s = static_cast<NdShape*>(scene->Add(CircleShape(70, 60, 35)));
    s->stroke.enable = 1;
    s->stroke.style = STROKE_CENTER;
    s->stroke.size = 20;
    s->grad.fill = FILL_LINEAR;
    auto* t = static_cast<NdShape*>(scene->Add(RectShape(110, 20, 180, 60, {40, 240, 100})));
    t->stroke.enable = 1;
    t->stroke.style = STROKE_OUTSIDE;
    t->stroke.size = 10;
    t->opacity = 0.8f;
    // A mask group: a plain base cut by the member above it.
    auto mask = std::make_unique<NdGroup>();
    mask->Add(CircleShape(150, 110, 30, {160, 240, 120}));
    mask->Add(RectShape(120, 100, 200, 150, {200, 240, 120}))->blend = BLEND_INTERSECTION;
    scene->Add(std::move(mask));
    return scene;
}

TEST_F(SceneTest, PdfExportMatchesRasterRender)
{
    if (!HavePdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    constexpr int W = 200, H = 150;
    auto scene = ExportScene();
    SImage img;
    ASSERT_EQ(RenderToImage(*scene, img, W, H), 0);
    // Flattened onto opaque white, the page colour pdftoppm renders on, so transparent areas count
    // as white in both pictures.
    img.Flatten(0xFFFFFFFF);

    const std::string dir = ::testing::TempDir();
    const std::string pdf = dir + "scene-export.pdf";
    {
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_pdf_surface_create(pdf.c_str(), W, H), &cairo_surface_destroy);
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), &cairo_destroy);
        scene->UpdateClips();
        ASSERT_EQ(scene->Export(cr.get(), nullptr), 0);
        scene->ResetClips();
        cairo_show_page(cr.get());
        // The page is shown first, then the context is released and the surface finished, so the
        // PDF is complete on disk before pdftoppm reads it.
        cr.reset();
        cairo_surface_finish(surface.get());
    }
    const std::string base = dir + "scene-export";
    // With -singlefile, pdftoppm writes base plus ".png" with no page number suffix, which is the
    // name read below.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + base + "'").c_str()), 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> theirs = ReadPng(base + ".png", w, h, /*rgb=*/true);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);

    double total = 0;
    SImage diff;
    ASSERT_TRUE(diff.Create(W, H, 0xFF000000, 1));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t p = Pixel(img, x, y);
            // The pdftoppm image is packed RGB, three bytes per pixel row by row, while our pixel
            // is 32-bit with red in bits 16 to 23 and blue in the low byte.
            const uint8_t* q = &theirs[(static_cast<size_t>(y) * W + x) * 3];
            const int d[3] = {std::abs(static_cast<int>((p >> 16) & 0xFF) - q[0]),
                              std::abs(static_cast<int>((p >> 8) & 0xFF) - q[1]),
                              std::abs(static_cast<int>(p & 0xFF) - q[2])};
            total += d[0] + d[1] + d[2];
            // The diff picture magnifies each channel difference four times, capped at 255, so a
            // difference of 10 shows as 40.
            diff.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(std::min(255, d[0] * 4)) << 16 |
                             static_cast<uint32_t>(std::min(255, d[1] * 4)) << 8 |
                             static_cast<uint32_t>(std::min(255, d[2] * 4));
        }
    // Averages over all three channels of every pixel; for example a total of 120000 over 200 by
    // 150 pixels is 120000 / 90000, about 1.33, which passes.
    const double mean = total / (3.0 * W * H);
    // Only on failure are our render, pdftoppm's picture and the diff left in the working
    // directory for inspection.
    if (!(mean < 2)) {
        (void)WritePng(img, "scene-pdf-ours.png");
        std::filesystem::copy_file(base + ".png", "scene-pdf-pdftoppm.png",
                                   std::filesystem::copy_options::overwrite_existing);
        (void)WritePng(diff, "scene-pdf-diff.png");
    }
    EXPECT_LT(mean, 2.0) << "mean absolute difference per channel";
}

}  // namespace
