/*
 * Checks the SVG writer's exact output text, then has outside tools read a written scene. A path
 * is built with MoveTo, LineTo, QuadTo and CubicTo and ended with epath. A fill, clip or image
 * call then turns it into an element of Body(), while gradients and clip outlines go into a
 * definitions block that Document() leaves out when it is empty. Equal gradient or clip
 * definitions are written once, and each use refers to them by id. The render fixture writes one
 * scene holding every element kind into a fresh temporary folder, and skips when xmllint or
 * rsvg-convert is missing.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/Check.h"
#include "imaging/SImage.h"
#include "svg/SvgEx.h"

namespace fs = std::filesystem;

namespace {

TEST(SvgNumber, TwoDecimalsWithoutTrailingZeros)
{
    struct Case {
        float value;
        const char* text;
    };
    // Values round to two decimals with trailing zeros dropped: -12.345 gives -12.35. A negative
    // that rounds to zero keeps its sign (-0.004 gives -0), and NaN and infinity both come out as
    // 0.
    const Case cases[] = {
        {-0.004f, "-0"}, {0.5f, "0.5"},   {100.0f, "100"},    {12.5f, "12.5"},    {3.0f, "3"},
        {0.0f, "0"},     {0.004f, "0"},   {-12.345f, "-12.35"}, {1e6f, "1000000"}, {10.25f, "10.25"},
        {-7.0f, "-7"},   {0.1f, "0.1"},   {NAN, "0"},          {INFINITY, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SvgNumber(c.value), c.text) << c.value;
}

TEST(SvgWriter, PathCommandsUseRelativeOffsets)
{
    SvgWriter svg(100, 100);
    svg.bpath();
    svg.MoveTo(5, 5);
    // Only the first point is absolute; each later point is written as its difference from the one
    // before, so (15,5) after (5,5) gives l10 0.
    svg.LineTo(15, 5);
    svg.LineTo(15, 15);
    svg.LineTo(5, 15);
    svg.epath();
    EXPECT_EQ(svg.PathText(), "M5 5l10 0l0 10l-10 0Z");

    // The second MoveTo closes the first sub-path; a minus sign is its own separator.
    SvgWriter two(100, 100);
    two.MoveTo(10, 10);
    // Control (12.5,8) and end (5,4) are both taken relative to the current point (10,10), giving
    // 2.5-2 and -5-6.
    two.QuadTo(12.5f, 8, 5, 4);
    two.MoveTo(-1, 2);
    // Relative to (-1,2): (0,0) gives 1-2, (-3,-3.25) gives -2-5.25 and (1,1) gives 2-1, with no
    // space before a minus sign.
    two.CubicTo(0, 0, -3, -3.25f, 1, 1);
    two.epath();
    EXPECT_EQ(two.PathText(), "M10 10q2.5-2-5-6ZM-1 2c1-2-2-5.25 2-1Z");
}

TEST(SvgWriter, FillsOmitOpacityOneAndConsumeThePath)
{
    SvgWriter svg(10, 10);
    svg.MoveTo(0, 0);
    svg.LineTo(1, 0);
    svg.epath();
    // The fill takes the pending path, which leaves PathText empty, and opacity 1 writes no
    // opacity attribute.
    svg.FillColor({1, 0, 0}, 1.0f);
    EXPECT_TRUE(svg.PathText().empty());
    const SvgBox box{1.5f, 2, 3, 4.25f};
    // A box makes a rect element. Channels are clamped into 0..1 and scaled by 255, so 0.5 gives
    // 128, 2.0 gives 255 and -1.0 gives 0.
    svg.FillColor({0.5f, 2.0f, -1.0f}, 0.25f, &box);
    EXPECT_EQ(svg.Body(),
              "<path d=\"M0 0l1 0Z\" fill=\"rgb(255,0,0)\"/>\n"
              "<rect x=\"1.5\" y=\"2\" width=\"3\" height=\"4.25\" fill=\"rgb(128,255,0)\" opacity=\"0.25\"/>\n");
}

TEST(SvgWriter, IdenticalGradientsShareOneDefinition)
{
    SvgWriter svg(20, 20);
    auto gradient = [&](float x2) {
        svg.LinearGradient(0, 0, x2, 0);
        svg.AddStop(0, {0, 0, 0}, 1.0f);
        svg.AddStop(1, {1, 1, 1}, 0.5f);
    };
    // Widths 10, 10, 20, 10 map to grd0, grd0, grd1, grd0: a repeat reuses the earlier id even
    // after a different gradient came between.
    for (const float x2 : {10.0f, 10.0f, 20.0f, 10.0f}) {
        gradient(x2);
        svg.MoveTo(0, 0);
        svg.LineTo(5, 5);
        svg.FillGradient();
    }
    svg.RadialGradient(5, 5, 2.5f);
    svg.AddStop(0.5f, {0, 0, 1}, 1.0f);
    // With no pending path the fill still writes an element, with an empty d.
    svg.FillGradient();

    EXPECT_EQ(svg.Body(),
              "<path d=\"M0 0l5 5\" fill=\"url(#grd0)\"/>\n"
              "<path d=\"M0 0l5 5\" fill=\"url(#grd0)\"/>\n"
              "<path d=\"M0 0l5 5\" fill=\"url(#grd1)\"/>\n"
              "<path d=\"M0 0l5 5\" fill=\"url(#grd0)\"/>\n"
              "<path d=\"\" fill=\"url(#grd2)\"/>\n");
    const std::string doc = svg.Document();
    // Stops at opacity 1 get no stop-opacity attribute, and each definition line ends with CR LF.
    EXPECT_NE(doc.find("<defs><linearGradient id=\"grd0\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" "
                       "x2=\"10\" y2=\"0\"><stop offset=\"0\" stop-color=\"rgb(0,0,0)\"/><stop offset=\"1\" "
                       "stop-color=\"rgb(255,255,255)\" stop-opacity=\"0.5\"/></linearGradient>\r\n"
                       "<linearGradient id=\"grd1\""),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<radialGradient id=\"grd2\" gradientUnits=\"userSpaceOnUse\" cx=\"5\" cy=\"5\" r=\"2.5\">"
                       "<stop offset=\"0.5\" stop-color=\"rgb(0,0,255)\"/></radialGradient>\r\n</defs>\r\n"),
              std::string::npos)
        << doc;
}

TEST(SvgWriter, ClipPathsAreSharedAndGroupsClose)
{
    SvgWriter svg(20, 20);
    for (int i = 0; i < 3; ++i) {
        // The second pass starts at x 1, so its outline differs and the ids run clp0, clp1, clp0.
        svg.MoveTo(i == 1 ? 1.0f : 0.0f, 0);
        svg.LineTo(4, 4);
        // bclip takes the pending path just as a fill does, which leaves PathText empty.
        svg.bclip();
        EXPECT_TRUE(svg.PathText().empty());
        svg.eclip();
    }
    EXPECT_EQ(svg.Body(),
              "<g clip-path=\"url(#clp0)\"></g>\n<g clip-path=\"url(#clp1)\"></g>\n<g clip-path=\"url(#clp0)\"></g>\n");
    EXPECT_NE(svg.Document().find("<defs><clipPath id=\"clp0\"><path d=\"M0 0l4 4\"/></clipPath>\r\n"
                                  "<clipPath id=\"clp1\"><path d=\"M1 0l3 4\"/></clipPath>\r\n</defs>\r\n"),
              std::string::npos);
}

TEST(SvgWriter, DocumentFrameHasCrLfLinesAndNoEmptyDefs)
{
    SvgWriter svg(300, 200);
    svg.FillColor({0, 0, 1}, 1.0f);
    // Every line but the closing svg tag ends with CR LF.
    EXPECT_EQ(svg.Document(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "width=\"300px\" height=\"200px\" viewBox=\"0 0 300 200\" version=\"1.1\">\r\n"
              "<path d=\"\" fill=\"rgb(0,0,255)\"/>\r\n"
              "</svg>");
}

TEST(SvgWriter, ImageEmbedsAPngOfACopy)
{
    SImage picture;
    ASSERT_TRUE(picture.Create(3, 2, 0x80800000u));  // half-transparent red, premultiplied
    SvgWriter svg(10, 10);
    svg.image(picture, 4, -1);
    EXPECT_EQ(picture.buf[0], 0x80800000u);  // untouched by the encoder
    // rfind from position 0 only matches at the start, so this checks that Body begins with the
    // image element.
    EXPECT_EQ(svg.Body().rfind("<image x=\"4\" y=\"-1\" width=\"3\" height=\"2\" "
                               "xlink:href=\"data:image/png;base64,iVBORw0KGgo",
                               0),
              0u)
        << svg.Body();
    // The image element is closed by its last four characters.
    EXPECT_EQ(svg.Body().substr(svg.Body().size() - 4), "\"/>\n");

    SImage empty;
    svg.image(empty, 0, 0);  // draws nothing
    // Searching from offset 10 skips the first image element, so only a second one would be found.
    EXPECT_EQ(svg.Body().find("<image", 10), std::string::npos);
}

// --- rendered by an outside SVG reader -----------------------------------------

class SvgRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vm-svg-XXXXXX").string();
        // mkdtemp fills in the X's inside the buffer, which is why the buffer's own data is passed
        // and then kept as the folder path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static bool HasTool(const char* name)
    {
        // command -v exits with status 0 only when the name is found.
        return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    // A scene with every kind of element the writer makes.
    static SvgWriter Scene()
    {
        SvgWriter svg(40, 20);
        svg.MoveTo(2, 2);  // red square 2..12
        svg.LineTo(12, 2);
        svg.LineTo(12, 12);
        svg.LineTo(2, 12);
        svg.epath();
        svg.FillColor({1, 0, 0}, 1.0f);

        svg.MoveTo(20, 0);  // clip to x 20..30, fill x 14..26
        svg.LineTo(30, 0);
        svg.LineTo(30, 20);
        svg.LineTo(20, 20);
        svg.epath();
        // The 20..30 rectangle becomes the clip, so the green box 14..26 shows only over 20..26.
        svg.bclip();
        const SvgBox green{14, 0, 12, 20};
        svg.FillColor({0, 1, 0}, 1.0f, &green);
        svg.eclip();

        svg.LinearGradient(30, 0, 40, 0);  // black to white over x 30..40
        svg.AddStop(0, {0, 0, 0}, 1.0f);
        svg.AddStop(1, {1, 1, 1}, 1.0f);
        const SvgBox ramp{30, 0, 10, 20};
        svg.FillGradient(&ramp);

        SImage picture;
        EXPECT_TRUE(picture.Create(2, 2, 0x80800000u));
        // A 2 x 2 half-transparent red picture in the bottom-left corner.
        svg.image(picture, 0, 16);
        return svg;
    }

    fs::path dir_;
};

TEST_F(SvgRenderTest, DocumentIsWellFormedXml)
{
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    const std::string path = (dir_ / "scene.svg").string();
    ASSERT_TRUE(Scene().Write(path));
    // Single quotes keep the temporary path as one shell word.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
}

TEST_F(SvgRenderTest, RsvgDrawsWhatWasWritten)
{
    if (!HasTool("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string svgPath = (dir_ / "scene.svg").string();
    const std::string pngPath = (dir_ / "scene.png").string();
    ASSERT_TRUE(Scene().Write(svgPath));
    ASSERT_EQ(std::system(("rsvg-convert -o '" + pngPath + "' '" + svgPath + "'").c_str()), 0);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, pngPath.c_str()));
    // Setting the format between begin and finish makes libpng convert the read into 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 20u);
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    auto pixel = [&](int x, int y) {
        // Rows follow each other at width 40, four bytes per pixel.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 40 + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    using P = std::array<int, 4>;
    EXPECT_EQ(pixel(7, 7), (P{255, 0, 0, 255}));   // inside the square
    EXPECT_EQ(pixel(15, 7)[3], 0);                 // green cut away by the clip
    EXPECT_EQ(pixel(23, 7), (P{0, 255, 0, 255}));  // green inside the clip
    EXPECT_EQ(pixel(28, 7)[3], 0);                 // clip, but no green
    // x 35 is the middle of the 30..40 ramp; the tolerance allows for how the renderer
    // interpolates.
    const P mid = pixel(35, 7);                    // half-way along the ramp
    EXPECT_NEAR(mid[0], 128, 16);
    EXPECT_EQ(mid[3], 255);
    const P picture = pixel(0, 17);
    // The premultiplied 0x80 red reads back unpremultiplied: red 255 at about half alpha.
    EXPECT_EQ(picture[0], 255);
    EXPECT_NEAR(picture[3], 128, 1);
}

}  // namespace
