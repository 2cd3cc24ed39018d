// The brand pack and the preview strip: every file read back by a real
// decoder, the squares centred with their margin, the one-colour SVG filter
// against the raster rule it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ExportTestSupport.h"
#include "base/AtomicFile.h"
#include "base/PackedFile.h"
#include "export/BrandPack.h"
#include "scene/NdScene.h"

using namespace export_test;

namespace {

constexpr HslColor kViolet{170, 120, 90};
constexpr HslColor kWhite{0, 0, 240};
constexpr HslColor kOrange{25, 240, 130};

// A badge with a light letter-like bar and a dot: three tones.
void BadgeScene(NdScene& s)
{
    s.Add(RectShape(-100, -60, 100, 60, kViolet));
    s.Add(RectShape(-60, -20, 40, 10, kWhite));
    s.Add(CircleShape(70, 30, 15, kOrange));
}

// The bounding box of the pixels with any coverage.
IRect CoveredBox(const SImage& img)
{
    IRect box{img.w, img.h, 0, 0};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.Row(y)[x] >> 24) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

std::string Identify(const std::string& path)
{
    const std::string out = OutputFolder() + "/identify.txt";
    if (RunCommand("identify -format '%wx%h ' '" + path + "' > '" + out + "' 2>/dev/null") != 0)
        return "failed";
    return ReadText(out);
}

// A PNG written by an outside tool as a premultiplied image.
bool LoadPremultiplied(const std::string& path, SImage& img) { return img.LoadPng(path.c_str()) != 0; }

}  // namespace

TEST(BrandPack, SquaresAreCentredWithTheirMarginAtEverySize)
{
    Collector collector;
    NdScene scene;
    BadgeScene(scene);  // wider than tall: the width fills the inner square
    for (const int size : {16, 32, 48, 180, 1024}) {
        SCOPED_TRACE(size);
        SImage img;
        ASSERT_TRUE(RenderLogoSquare(scene, size, img));
        ASSERT_EQ(img.w, size);
        ASSERT_EQ(img.h, size);
        const IRect box = CoveredBox(img);
        const int margin = std::max(size / 16, 1);
        EXPECT_GE(box.left, margin - 1);
        EXPECT_LE(box.right, size - margin + 1);
        // The long side nearly fills the inner square (the scene's bounds hold
        // a little more than the coverage).
        EXPECT_GE(box.Width(), (size - 2 * margin) * 97 / 100 - 1);
        EXPECT_LE(std::abs((box.left + box.right) - size), 1);
        EXPECT_LE(std::abs((box.top + box.bottom) - size), 1);
    }
    EXPECT_TRUE(collector.reports.empty());
}

TEST(BrandPack, EveryFileReadsBackInARealDecoder)
{
    Collector collector;
    NdScene scene;
    BadgeScene(scene);
    const std::string dir = OutputFolder() + "/pack";
    std::filesystem::remove_all(dir);
    ASSERT_EQ(ExportBrandPack(scene, dir), 0);
    EXPECT_TRUE(collector.messages.empty());
    EXPECT_TRUE(collector.reports.empty());

    for (const int size : kPackSizes) {
        SImage img;
        ASSERT_TRUE(img.LoadPng((dir + "/logo-" + std::to_string(size) + ".png").c_str())) << size;
        EXPECT_EQ(img.w, size);
        EXPECT_EQ(img.h, size);
    }
    if (HaveTool("identify"))
        EXPECT_EQ(Identify(dir + "/favicon.ico"), "16x16 32x32 48x48 ");
    if (HaveTool("rsvg-convert"))
        for (const char* svg : {"logo.svg", "logo-mono.svg", "logo-inverse.svg"})
            EXPECT_EQ(RunCommand("rsvg-convert '" + dir + "/" + svg + "' -o '" + dir + "/check.png'"), 0) << svg;
    if (HaveTool("dwebp"))
        EXPECT_EQ(RunCommand("dwebp -quiet '" + dir + "/logo.webp' -o '" + dir + "/webp.png'"), 0);

    SImage natural;
    ASSERT_TRUE(natural.LoadPng((dir + "/logo.png").c_str()));
    const std::string html = ReadText(dir + "/picture.html");
    EXPECT_NE(html.find("<source srcset=\"logo.webp\" type=\"image/webp\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"logo.png\" width=\"" + std::to_string(natural.w) + "\" height=\"" +
                        std::to_string(natural.h) + "\""),
              std::string::npos)
        << html;
    EXPECT_NE(ReadText(dir + "/README.txt").find("favicon.ico"), std::string::npos);
}

TEST(BrandPack, UnwritableFolderAndEmptySceneFailWithTheirMessage)
{
    Collector collector;
    NdScene scene;
    const std::string dir = OutputFolder() + "/empty-pack";
    EXPECT_NE(ExportBrandPack(scene, dir), 0);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0], "Nothing to export: the picture is empty");

    BadgeScene(scene);
    const std::string file = OutputFolder() + "/not-a-folder";
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("x")));
    collector.messages.clear();
    EXPECT_NE(ExportBrandPack(scene, file), 0);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0], "File could not be saved: " + file);
    EXPECT_TRUE(collector.reports.empty());
}

TEST(BrandPack, InkToneKeepsLightShapesApartAndFallsBackToASilhouette)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;  // premultiplied
        std::vector<uint8_t> ink;      // expected alpha after MakeOneColour
    };
    const Case cases[] = {
        // Dark badge, white letter, half-covered edge of the badge.
        {"badge", {0xFF302080u, 0xFFFFFFFFu, 0x80181040u}, {255, 0, 128}},
        // One colour only: nothing to tell apart, everything prints.
        {"one colour", {0xFFFF8000u, 0xFFFF8000u, 0x40402000u}, {255, 255, 64}},
        // A white logo on nothing must not vanish.
        {"white", {0xFFFFFFFFu, 0x80808080u, 0u}, {255, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SImage img;
        ASSERT_TRUE(img.Create(static_cast<int>(c.pixels.size()), 1, 0));
        std::copy(c.pixels.begin(), c.pixels.end(), img.buf);
        MakeOneColour(img, 0xFFFFFF, MeasureInkTone(img));
        for (size_t i = 0; i < c.ink.size(); ++i) {
            const uint32_t p = img.buf[i];
            EXPECT_NEAR(static_cast<int>(p >> 24), c.ink[i], 1) << i;
            EXPECT_EQ(p & 0xFF, p >> 24) << "white stays premultiplied white";
        }
    }
}

// The filter written into the one-colour SVG is the raster rule: rendered by
// rsvg-convert, it must match the rule applied to rsvg-convert's own picture
// of the plain SVG.
TEST(BrandPack, OneColourSvgMatchesTheRasterRule)
{
    if (!HaveTool("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    Collector collector;
    NdScene scene;
    BadgeScene(scene);
    const std::string dir = OutputFolder() + "/one-colour";
    std::filesystem::remove_all(dir);
    ASSERT_EQ(ExportBrandPack(scene, dir), 0);
    ASSERT_EQ(RunCommand("rsvg-convert '" + dir + "/logo.svg' -o '" + dir + "/plain.png'"), 0);
    ASSERT_EQ(RunCommand("rsvg-convert '" + dir + "/logo-mono.svg' -o '" + dir + "/mono.png'"), 0);
    SImage plain, mono;
    ASSERT_TRUE(LoadPremultiplied(dir + "/plain.png", plain));
    ASSERT_TRUE(LoadPremultiplied(dir + "/mono.png", mono));
    ASSERT_EQ(plain.w, mono.w);
    ASSERT_EQ(plain.h, mono.h);
    SImage logo512;
    ASSERT_TRUE(RenderLogoSquare(scene, 512, logo512));
    MakeOneColour(plain, 0x000000, MeasureInkTone(logo512));
    // Compare the ink over white, where it shows.
    plain.Flatten(0xFFFFFF);
    mono.Flatten(0xFFFFFF);
    EXPECT_LE(CompareAndKeep(mono, plain, "one-colour-svg", 2.0), 2.0);
}

TEST(BrandPack, PreviewStripShowsEverySizeOnLightAndDark)
{
    Collector collector;
    NdScene scene;
    scene.Add(CircleShape(0, 0, 50, kViolet));  // one tone: one run per size
    SImage strip;
    ASSERT_TRUE(RenderPreviewStrip(scene, strip));
    const int rowHeight = strip.h / 2;
    // Each size leaves its own run of logo pixels along the row's centre line,
    // in the light and in the dark half alike.
    for (const int row : {rowHeight / 2, rowHeight + rowHeight / 2}) {
        const uint32_t background = strip.Row(row)[0];
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < strip.w; ++x) {
            const bool logo = strip.Row(row)[x] != background;
            runs += logo && !inside;
            inside = logo;
        }
        EXPECT_EQ(runs, static_cast<int>(std::size(kPreviewSizes))) << row;
    }
}

TEST(BrandPack, DesktopFileTypeMatchesTheProjectContainer)
{
    // The MIME definition recognises projects by their first four bytes,
    // which the container's fixed key stream makes the same in every file.
    const std::vector<uint8_t> packed = PackContainer(kMagicProject, std::vector<uint8_t>{1, 2, 3}, kStepProject);
    ASSERT_GE(packed.size(), 4u);
    char expected[32];
    std::snprintf(expected, sizeof expected, "value=\"\\x%02x\\x%02x\\x%02x\\x%02x\"", packed[0], packed[1],
                  packed[2], packed[3]);
    const std::string xml = ReadText(std::string(VM_SOURCE_DIR) + "/data-src/desktop/org.velmora.Velmora.xml");
    EXPECT_NE(xml.find(expected), std::string::npos) << expected;
}
