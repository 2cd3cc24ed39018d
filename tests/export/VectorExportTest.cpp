// Vector export: the scale rule and area, and differential checks of SVG, PDF
// and EPS against our own raster export, each rendered by an outside tool
// (rsvg-convert, pdftoppm, Ghostscript; skipped when the tool is missing).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ExportTestSupport.h"
#include "export/ExportVector.h"
#include "imaging/HslColor.h"
#include "scene/NdScene.h"

using namespace export_test;

namespace {

constexpr HslColor kRed{0, 240, 120};
constexpr HslColor kBlue{160, 240, 100};
constexpr HslColor kGreen{80, 200, 90};
constexpr HslColor kYellow{40, 240, 130};

void FillsScene(NdScene& s)
{
    s.Add(RectShape(-110, -80, -40, 0, kRed));
    auto linear = CircleShape(0, -30, 40, kBlue);
    linear->grad.fill = FILL_LINEAR;
    linear->grad.gd = Gradient(kYellow, 1, kBlue, 1);
    s.Add(std::move(linear));
    auto radial = RectShape(50, -80, 110, 60, kGreen);
    radial->grad.fill = FILL_RADIAL;
    radial->grad.gd = Gradient(HslColor{0, 0, 240}, 1, kRed, 0.5f);
    s.Add(std::move(radial));
    auto faded = RectShape(-100, 20, 20, 70, kBlue);
    faded->opacity = 0.5f;
    s.Add(std::move(faded));
}

void StrokesScene(NdScene& s)
{
    const int styles[] = {STROKE_CENTER, STROKE_OUTSIDE, STROKE_INSIDE};
    for (int i = 0; i < 3; ++i) {
        auto shape = i == 1 ? CircleShape(-70 + 70.0 * i, 0, 28, kYellow)
                            : RectShape(-95 + 70.0 * i, -30, -45 + 70.0 * i, 30, kYellow);
        shape->stroke.enable = 1;
        shape->stroke.style = styles[i];
        shape->stroke.size = 10;
        shape->stroke.color = kBlue;
        s.Add(std::move(shape));
    }
}

void EffectsScene(NdScene& s)
{
    auto shadowed = RectShape(-100, -70, -30, 0, kRed);
    shadowed->outshad.enable = 1;
    shadowed->outshad.opacity = 0.6f;
    shadowed->outshad.size = 3;
    shadowed->outshad.distance = 6;
    s.Add(std::move(shadowed));
    auto glowing = CircleShape(40, -35, 32, kBlue);
    glowing->outglow.enable = 1;
    glowing->inshad.enable = 1;
    glowing->inshad.opacity = 0.7f;
    s.Add(std::move(glowing));
    auto inner = RectShape(-90, 20, -20, 70, kGreen);
    inner->inglow.enable = 1;
    inner->inglow.size = 3;
    inner->emboss.enable = 1;
    s.Add(std::move(inner));
    auto glossy = RectShape(10, 20, 100, 60, kRed);
    glossy->glitter.enable = 1;
    s.Add(std::move(glossy));
}

// Addition has no vector form (it leaves as plain overlay), so its circle
// only touches the transparent part of its group here.
void BlendsScene(NdScene& s)
{
    const int modes[] = {BLEND_KNOCKOUT, BLEND_CLIP, BLEND_ADD};
    for (int i = 0; i < 3; ++i) {
        auto group = std::make_unique<NdGroup>();
        const double x = -110 + 75.0 * i;
        group->Add(RectShape(x, -50, x + 60, 40, kBlue));
        auto top = modes[i] == BLEND_ADD ? CircleShape(x + 30, 70, 15, kRed) : CircleShape(x + 55, 0, 30, kRed);
        top->blend = modes[i];
        group->Add(std::move(top));
        s.Add(std::move(group));
    }
}

void MaskGroupScene(NdScene& s)
{
    auto group = std::make_unique<NdGroup>();
    group->Add(CircleShape(0, 0, 70, kYellow));
    auto band = RectShape(-100, -20, 100, 20, kBlue);
    band->blend = BLEND_INTERSECTION;
    group->Add(std::move(band));
    auto dot = CircleShape(50, 40, 35, kRed);
    dot->blend = BLEND_INTERSECTION;
    group->Add(std::move(dot));
    s.Add(std::move(group));
}

// Reflections of a shape (at reduced opacity, and with a gap) and of a whole
// group: each mirrored, faded copy leaves as an embedded picture.
void ReflectionsScene(NdScene& s)
{
    auto plain = RectShape(-110, -85, -40, -15, kRed);
    plain->reflect.enable = 1;
    plain->reflect.opacity = 0.8f;
    plain->reflect.size = 1;
    s.Add(std::move(plain));
    auto faded = CircleShape(-10, -50, 25, kBlue);
    faded->opacity = 0.6f;
    faded->reflect.enable = 1;
    faded->reflect.opacity = 0.9f;
    faded->reflect.size = 0.8f;
    faded->reflect.pos = 0.1f;
    s.Add(std::move(faded));
    auto group = std::make_unique<NdGroup>();
    group->Add(RectShape(30, -85, 110, -20, kGreen));
    group->Add(CircleShape(70, -40, 22, kYellow));
    group->reflect.enable = 1;
    group->reflect.opacity = 0.7f;
    group->reflect.size = 1;
    s.Add(std::move(group));
}

struct SceneCase {
    const char* name;
    std::function<void(NdScene&)> build;
    double limit = 3;  // mean absolute difference per channel, in 1/255
};

const SceneCase kScenes[] = {
    {"fills", FillsScene},   {"strokes", StrokesScene},       {"effects", EffectsScene},
    {"blends", BlendsScene}, {"maskgroup", MaskGroupScene}, {"reflections", ReflectionsScene, 2},
};

void MakeScene(NdScene& scene, const SceneCase& c)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = 240;
    scene.canvasHeight = 180;
    scene.transparent = 0;
    scene.bgColor = HslColor{0, 0, 240};
    c.build(scene);
}

// Our raster export of the whole canvas, flattened on the background.
void RasterReference(NdScene& scene, SImage& out)
{
    const IRect r = scene.GetExportRect(1);
    ASSERT_TRUE(out.Create(r.Width(), r.Height()));
    ASSERT_EQ(scene.ExportRender(out, IPoint{-r.left, -r.top}, 1), 0);
    out.Flatten(HslToRgb(scene.bgColor));
}

struct ToolCase {
    const char* name;
    int type;
    const char* tool;
    const char* extension;
    // Renders %in to %out (a PNG) at one pixel per point.
    const char* command;
};

const ToolCase kTools[] = {
    {"svg", VECTOR_SVG, "rsvg-convert", "svg", "rsvg-convert '%in' -o '%out'"},
    {"pdf", VECTOR_PDF, "pdftoppm", "pdf", "pdftoppm -png -r 72 -singlefile '%in' '%base'"},
    {"eps", VECTOR_EPS, "gs", "eps",
     "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dEPSCrop -dTextAlphaBits=4 -dGraphicsAlphaBits=4 "
     "-sOutputFile='%out' '%in'"},
};

std::string Substitute(std::string text, const std::string& key, const std::string& value)
{
    for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
        text.replace(p, key.size(), value);
    return text;
}

class VectorDifferential : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(VectorDifferential, MatchesRasterExport)
{
    const SceneCase& sc = kScenes[std::get<0>(GetParam())];
    const ToolCase& tc = kTools[std::get<1>(GetParam())];
    if (!HaveTool(tc.tool))
        GTEST_SKIP() << tc.tool << " is not installed";
    Collector collector;
    NdScene scene;
    MakeScene(scene, sc);
    SImage ours;
    RasterReference(scene, ours);

    const std::string base = OutputFolder() + "/" + sc.name + "_" + tc.name;
    const std::string in = base + "." + tc.extension;
    const std::string out = base + ".png";
    std::remove(out.c_str());
    ASSERT_EQ(ExportVector(scene, in, tc.type), 0);
    EXPECT_TRUE(collector.reports.empty()) << collector.reports[0];
    if (tc.type == VECTOR_SVG && HaveTool("xmllint")) {
        EXPECT_EQ(RunCommand("xmllint --noout '" + in + "'"), 0) << in << " is not well-formed";
    }

    std::string command = Substitute(tc.command, "%in", in);
    command = Substitute(command, "%out", out);
    command = Substitute(command, "%base", base);
    ASSERT_EQ(RunCommand(command), 0) << command;
    SImage theirs;
    ASSERT_TRUE(theirs.LoadPng(out.c_str()));
    const double difference = CompareAndKeep(ours, theirs, std::string(sc.name) + "_" + tc.name, sc.limit);
    EXPECT_LT(difference, sc.limit) << sc.name << " as " << tc.name;
    RecordProperty("mean_difference", std::to_string(difference));
}

INSTANTIATE_TEST_SUITE_P(Scenes, VectorDifferential,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kScenes))),
                                            ::testing::Range(0, static_cast<int>(std::size(kTools)))),
                         [](const auto& info) {
                             return std::string(kScenes[std::get<0>(info.param)].name) + "_" +
                                    kTools[std::get<1>(info.param)].name;
                         });

TEST(VectorExport, TypeFromExtension)
{
    EXPECT_EQ(VectorTypeFromPath("a.pdf"), VECTOR_PDF);
    EXPECT_EQ(VectorTypeFromPath("a.PDF"), VECTOR_PDF);
    EXPECT_EQ(VectorTypeFromPath("a.eps"), VECTOR_EPS);
    EXPECT_EQ(VectorTypeFromPath("a.svg"), VECTOR_SVG);
    EXPECT_EQ(VectorTypeFromPath("a.pdf.txt"), VECTOR_SVG);
    EXPECT_EQ(VectorTypeFromPath("dir.pdf/a"), VECTOR_SVG);
}

TEST(VectorExport, ScaleRule)
{
    struct Row {
        int fixed, width, height, type;
        float k;
    } rows[] = {
        {0, 300, 200, VECTOR_PDF, 4},   // 60000 is below 250000
        {0, 300, 200, VECTOR_EPS, 4},   //
        {0, 800, 600, VECTOR_PDF, 2},   // 480000
        {0, 500, 500, VECTOR_PDF, 2},   // exactly 250000 is not below it
        {0, 1200, 900, VECTOR_PDF, 1},  // 1080000
        {0, 1000, 1000, VECTOR_PDF, 1}, // exactly 1000000
        {0, 300, 200, VECTOR_SVG, 1},   // SVG always 1
        {1, 300, 200, VECTOR_PDF, 1},   // the fixed canvas exports at its size
    };
    for (const Row& r : rows) {
        NdScene scene;
        scene.fixedCanvas = r.fixed;
        scene.canvasWidth = r.width;
        scene.canvasHeight = r.height;
        EXPECT_EQ(VectorExportScale(scene, r.type), r.k) << r.width << "x" << r.height << " type " << r.type;
    }
}

// The page of a small PDF without a fixed canvas is the objects' bounds at
// four times their size; with a fixed 301-pixel canvas the page is 301 wide
// and an object at the canvas centre lands at x = 150.5 (left = -150).
TEST(VectorExport, PageSizeAndArea)
{
    Collector collector;
    {
        NdScene scene;
        scene.canvasWidth = 300;
        scene.canvasHeight = 200;
        scene.transparent = 1;
        scene.Add(RectShape(0, 0, 50, 20));
        const std::string path = OutputFolder() + "/page_k4.pdf";
        ASSERT_EQ(ExportVector(scene, path, VECTOR_PDF), 0);
        // The bounds at k = 4 are 200 x 80 plus the antialiasing margin.
        const IRect r = scene.GetExportRect(4);
        EXPECT_NEAR(r.Width(), 200, 2);
        const std::string box = "/MediaBox [ 0 0 " + std::to_string(r.Width()) + " " + std::to_string(r.Height()) + " ]";
        EXPECT_NE(ReadText(path).find(box), std::string::npos) << box;
    }
    {
        NdScene scene;
        scene.fixedCanvas = 1;
        scene.canvasWidth = 301;
        scene.canvasHeight = 100;
        scene.Add(RectShape(-10, -10, 10, 10));
        const std::string path = OutputFolder() + "/fixed301.svg";
        ASSERT_EQ(ExportVector(scene, path, VECTOR_SVG), 0);
        const std::string svg = ReadText(path);
        EXPECT_NE(svg.find("width=\"301px\""), std::string::npos);
        // The rectangle spans 140..160 after the translation by 150.
        EXPECT_NE(svg.find("M140 60l20 0"), std::string::npos) << svg;
    }
    EXPECT_TRUE(collector.reports.empty());
}

TEST(VectorExport, TransparentBackgroundWritesNoBackground)
{
    Collector collector;
    NdScene scene;
    scene.fixedCanvas = 1;
    scene.canvasWidth = 100;
    scene.canvasHeight = 100;
    scene.Add(RectShape(-10, -10, 10, 10, kRed));
    const std::string path = OutputFolder() + "/background.svg";
    scene.transparent = 0;
    scene.bgColor = HslColor{160, 240, 120};  // pure blue
    ASSERT_EQ(ExportVector(scene, path, VECTOR_SVG), 0);
    EXPECT_NE(ReadText(path).find("rgb(0,0,255)"), std::string::npos);
    scene.transparent = 1;
    ASSERT_EQ(ExportVector(scene, path, VECTOR_SVG), 0);
    EXPECT_EQ(ReadText(path).find("rgb(0,0,255)"), std::string::npos);
}

// The children of an intersection group sit inside the base shape's clip in
// SVG; a knockout or clipping child is no object of its own.
TEST(VectorExport, MaskChildrenAreNotObjects)
{
    Collector collector;
    NdScene scene;
    scene.fixedCanvas = 1;
    scene.canvasWidth = 200;
    scene.canvasHeight = 200;
    BlendsScene(scene);
    const std::string path = OutputFolder() + "/maskchildren.svg";
    ASSERT_EQ(ExportVector(scene, path, VECTOR_SVG), 0);
    const std::string svg = ReadText(path);
    // Knockout and clip circles are red and must not be drawn; the added one is.
    size_t reds = 0;
    for (size_t p = svg.find("fill=\"rgb(255,0,0)\""); p != std::string::npos; p = svg.find("fill=\"rgb(255,0,0)\"", p + 1))
        ++reds;
    EXPECT_EQ(reds, 1u) << svg;
    EXPECT_NE(svg.find("clip-path"), std::string::npos);
}

TEST(VectorExport, UnwritableTargetFailsWithoutReplacingAnything)
{
    Collector collector;
    NdScene scene;
    scene.Add(RectShape(0, 0, 10, 10));
    EXPECT_NE(ExportVector(scene, "/nonexistent-folder/x.pdf", VECTOR_PDF), 0);
    EXPECT_NE(ExportVector(scene, "/nonexistent-folder/x.svg", VECTOR_SVG), 0);
}

}  // namespace
