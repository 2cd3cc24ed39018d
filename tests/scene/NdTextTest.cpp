// Text objects and labels: record, key paths, layout, placement, warps,
// rendering, and reference pictures of a few whole looks.
//
// Faces come from the test machine (DejaVu Sans and Roboto, which the font
// library's builder needs anyway), so that no font binary lives in the tree;
// a test skips when they are missing. The library test loads the built
// data/stdfs.dat beside the test program when it exists.
//
// Reference pictures (tests/fixtures/text/*.png) hold the coverage of black
// text as grey (white = no ink); regenerate them with VM_REGEN_TEXT_REFS=1.
#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/NdFactory.h"
#include "scene/NdText.h"
#include "scene/TextLayout.h"
#include "scene/UiText.h"
#include "SceneFixture.h"
#include "effects/GlossPresets.h"
#include "support/Reports.h"
#include "svg/SvgEx.h"

#include FT_FONT_FORMATS_H

namespace fs = std::filesystem;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// Collects checked-step reports; every test must leave none.
class ReportCollector : public NoReportsTest {};

// The table holds DejaVu Sans (first) and Roboto Regular.
class NdTextTest : public ReportCollector {
protected:
    static inline std::string firstFace;
    static inline std::string secondFace;

    static void SetUpTestSuite()
    {
        FtLib::FreeFt();
        if (!fs::exists(kDejaVu) || !fs::exists(kRoboto))
            return;
        if (!FtLib::AddFont(kDejaVu, false, -1) || !FtLib::AddFont(kRoboto, false, -1))
            return;
        firstFace = FtLib::FontName(0);
        secondFace = FtLib::FontName(1);
    }
    static void TearDownTestSuite()
    {
        FtLib::FreeFt();
        firstFace.clear();
    }
    void SetUp() override
    {
        ReportCollector::SetUp();
        if (firstFace.empty())
            GTEST_SKIP() << "DejaVu Sans or Roboto is not installed";
    }

    static std::unique_ptr<NdText> Text(const std::string& s, int32_t flags = NDT_VCENTER)
    {
        auto t = std::make_unique<NdText>();
        t->text = s;
        t->font = firstFace;
        t->flags = flags;
        return t;
    }
};

const Matrix4 kIdentity;

void UpdateIdentity(NdObj& o)
{
    o.Invalidate();
    EXPECT_EQ(o.Update(kIdentity, kIdentity, kIdentity), 0);
}

// The inked pixels' box (alpha > 0) of an image, or an empty rectangle.
IRect Ink(const SImage& img)
{
    IRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.Row(y)[x] >> 24) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r.left == INT_MAX ? IRect{} : r;
}

// --- record ---------------------------------------------------------------------

TEST_F(NdTextTest, NewTextHasItsDefaults)
{
    std::unique_ptr<NdObj> o(NewTextObject());
    ASSERT_NE(o, nullptr);
    auto& t = static_cast<NdText&>(*o);
    EXPECT_EQ(t.type, ND_TEXT);
    EXPECT_EQ(t.transform, Matrix4::Scale(50, 50));
    EXPECT_EQ(t.flags, 16);
    EXPECT_FLOAT_EQ(t.warp1, 0.75f);
    EXPECT_EQ(t.warp0, 0);
    EXPECT_TRUE(t.text.empty());
    bool known = false;
    for (int r = 0; r <= 32767; r += 1)
        known |= t.font == NdText::DefaultFontName(r);
    EXPECT_TRUE(known) << t.font;
}

// k = r x 17 / 32767, truncated; names the library lacks map to shipped faces.
TEST_F(NdTextTest, DefaultFontPickAndStandIns)
{
    const struct {
        int r;
        const char* name;
    } cases[] = {
        {0, "Roboto Regular"},           {1927, "Roboto Regular"},        {1928, "Roboto Bold"},
        {5782, "Roboto Condensed Regular"}, {5783, "JetBrains Mono Regular"},  // Roboto Mono
        {15420, "League Spartan Regular"},  // Montserrat Regular (k = 8)
        {23130, "Quicksand Regular"},       // Raleway Regular (k = 12)
        {30839, "Manrope ExtraBold"},       // Poppins Black Regular (k = 15)
        {30840, "Cantarell Regular"},       // k = 16: Blue Highway Regular
        {32767, "Cantarell Regular"},       // k = 17: "any other value"
    };
    for (const auto& c : cases)
        EXPECT_EQ(NdText::DefaultFontName(c.r), c.name) << c.r;
    EXPECT_EQ(NdText::ShippedFaceName("Lato Bold"), "Lato Bold");
    EXPECT_EQ(NdText::ShippedFaceName("No Such Face"), "No Such Face");
}

TEST_F(NdTextTest, KeyPathsReachTheTextFields)
{
    auto t = Text("abc");
    StyleValue v;
    t->SetValue("text.warp0", 3);
    EXPECT_EQ(t->warp0, 0) << "an unselected text ignores key paths";
    EXPECT_FALSE(t->GetValue("text.text", v));
    EXPECT_EQ(t->FindSelected(t.get()), nullptr);

    t->selected = 1;
    EXPECT_EQ(t->FindSelected(t.get()), t.get());
    EXPECT_EQ(t->FindSelected(nullptr), nullptr);
    UpdateIdentity(*t);
    t->SetValue("TEXT.Text", std::string("xyz"));  // the first part ignores case
    EXPECT_EQ(t->valid, 0);
    EXPECT_EQ(t->text, "abc") << "field names are compared exactly";
    t->SetValue("Text.text", std::string("xyz"));
    EXPECT_EQ(t->text, "xyz");
    t->SetValue("text.font", std::string("Lato Bold"));
    t->SetValue("text.spacing", 25);
    t->SetValue("text.italic", -30);
    t->SetValue("text.warp1", 50);
    t->SetValue("text.warp2", -10);
    t->SetValue("text.warp0", 6);
    t->SetValue("text.bold", 7);
    EXPECT_EQ(t->font, "Lato Bold");
    EXPECT_FLOAT_EQ(t->spacing, 0.25f);
    EXPECT_FLOAT_EQ(t->italic, -0.3f);
    EXPECT_FLOAT_EQ(t->warp1, 0.5f);
    EXPECT_FLOAT_EQ(t->warp2, -0.1f);
    EXPECT_EQ(t->warp0, 6);
    EXPECT_FLOAT_EQ(t->embolden, 0.07f);

    ASSERT_TRUE(t->GetValue("text.text", v));
    EXPECT_EQ(std::get<std::string>(v), "xyz");
    ASSERT_TRUE(t->GetValue("text.italic", v));
    EXPECT_EQ(std::get<int>(v), -30);
    ASSERT_TRUE(t->GetValue("text.bold", v));
    EXPECT_EQ(std::get<int>(v), 7);
    EXPECT_FALSE(t->GetValue("text.nothing", v));
    // Any other path is the shape's.
    t->SetValue("styles.general.opacity", 40);
    EXPECT_FLOAT_EQ(t->opacity, 0.4f);
    ASSERT_TRUE(t->GetValue("styles.general.embolden", v));
    EXPECT_EQ(std::get<int>(v), 7);
}

TEST_F(NdTextTest, ArchiveRecordRoundTripsAndIsValidated)
{
    auto t = Text("Logo \xC3\xA9");
    t->spacing = 0.125f;
    t->italic = 0.5f;
    t->warp1 = 0.25f;
    t->warp2 = -0.5f;
    t->warp0 = 4;
    Archive out;
    t->Write(out);
    const std::vector<uint8_t> bytes = out.Data();

    // The record ends: version 1, text, font, four floats, warp0.
    Archive tail(bytes.data() + bytes.size() - 20, 20);
    EXPECT_FLOAT_EQ(tail.ReadFloat(), 0.125f);
    EXPECT_FLOAT_EQ(tail.ReadFloat(), 0.5f);
    EXPECT_FLOAT_EQ(tail.ReadFloat(), 0.25f);
    EXPECT_FLOAT_EQ(tail.ReadFloat(), -0.5f);
    EXPECT_EQ(tail.ReadInt32(), 4);

    NdText back;
    Archive in(bytes);
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(back.Equals(*t));
    EXPECT_EQ(back.text, t->text);
    EXPECT_EQ(back.font, firstFace);

    // Patch the text part: its version sits before the two strings.
    auto stringBytes = [](const std::string& str) {
        Archive a;
        a.WriteString(str);
        return a.Data().size();
    };
    const size_t textPart = bytes.size() - 20 - stringBytes(t->font) - stringBytes(t->text) - 4;
    auto patched = [&](size_t at, const void* value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + at, value, 4);
        return b;
    };
    const int32_t two = 2, nine = 9;
    const float nan = std::nanf("");
    {
        NdText r;
        Archive a(patched(textPart, &two));
        EXPECT_FALSE(r.Read(a)) << "a newer text record";
    }
    {
        NdText r;
        Archive a(patched(bytes.size() - 4, &nine));
        ASSERT_TRUE(r.Read(a));
        EXPECT_EQ(r.warp0, 0) << "an unknown warp style reads as none";
    }
    {
        NdText r;
        Archive a(patched(bytes.size() - 20, &nan));
        ASSERT_TRUE(r.Read(a));
        EXPECT_EQ(r.spacing, 0.0f);
        UpdateIdentity(r);
        EXPECT_EQ(r.empty, 0);
    }
}

// --- layout and placement -----------------------------------------------------

TEST_F(NdTextTest, EmptyTextsAndSpacesDrawNothing)
{
    for (const char* s : {"", " ", "    "}) {
        auto t = Text(s);
        t->bounds = {0, 0, 10, 10};
        UpdateIdentity(*t);
        EXPECT_EQ(t->empty, 1) << '"' << s << '"';
        EXPECT_TRUE(t->wol.IsEmpty());
        EXPECT_TRUE(t->bounds.IsEmpty());
        SImage img;
        ASSERT_TRUE(img.Create(40, 40, 0, 1));
        EXPECT_EQ(t->Render(img, {20, 20}), 0);
        EXPECT_TRUE(Ink(img).IsEmpty());
        float w = 1, h = 1;
        EXPECT_EQ(t->GetExtent(w, h), 0);
        EXPECT_EQ(w, 0.0f);
        EXPECT_EQ(h, 0.0f);
    }
    // Typing into an empty text brings it back.
    auto t = Text(" ");
    UpdateIdentity(*t);
    t->text = "a";
    UpdateIdentity(*t);
    EXPECT_EQ(t->empty, 0);
    EXPECT_FALSE(t->wol.IsEmpty());
}

TEST_F(NdTextTest, UnknownFontUsesTheFirstFace)
{
    auto a = Text("Rag");
    auto b = Text("Rag");
    b->font = "No Such Face";
    auto c = Text("Rag");
    c->font = secondFace;
    UpdateIdentity(*a);
    UpdateIdentity(*b);
    UpdateIdentity(*c);
    EXPECT_TRUE(a->wol.Equals(b->wol));
    EXPECT_FALSE(a->wol.Equals(c->wol));
}

// Spacing adds truncate(Hf x spacing) per glyph; kerning pulls pairs together;
// UTF-8 and code-page texts lay out exactly their characters.
TEST_F(NdTextTest, LineLayoutAdvances)
{
    FT_Face face = FtLib::GetFont(firstFace);
    TextLine plain, spaced, av, a, v;
    ASSERT_TRUE(LayoutTextLine(face, U"Logo", 0, 0, plain));
    ASSERT_TRUE(LayoutTextLine(face, U"Logo", 0.3f, 0, spaced));
    EXPECT_EQ(plain.hf, face->bbox.yMax - face->bbox.yMin);
    EXPECT_EQ(spaced.spacingAdvance, static_cast<long>(plain.hf * 0.3f));
    EXPECT_EQ(spaced.pen - plain.pen, 4 * spaced.spacingAdvance);

    ASSERT_TRUE(FT_HAS_KERNING(face));
    ASSERT_TRUE(LayoutTextLine(face, U"AV", 0, 0, av));
    ASSERT_TRUE(LayoutTextLine(face, U"A", 0, 0, a));
    ASSERT_TRUE(LayoutTextLine(face, U"V", 0, 0, v));
    FT_Vector kern{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_UNSCALED, &kern);
    EXPECT_LT(kern.x, 0);
    EXPECT_EQ(av.pen, a.pen + v.pen + kern.x);

    // UTF-8 "é€" is two characters; code page 1251 bytes C0 C1 are А Б.
    EXPECT_EQ(TextCodePoints("\xC3\xA9\xE2\x82\xAC", -1), U"\u00E9\u20AC");
    EXPECT_EQ(TextCodePoints("\xC0\xC1", 1251), U"\u0410\u0411");
    TextLine cyr, direct;
    ASSERT_TRUE(LayoutTextLine(face, TextCodePoints("\xC0\xC1", 1251), 0, 0, cyr));
    ASSERT_TRUE(LayoutTextLine(face, U"\u0410\u0411", 0, 0, direct));
    EXPECT_EQ(cyr.characters, 2);
    EXPECT_TRUE(cyr.outline.Equals(direct.outline));
}

// The caret: at 0 it is at the start of the line; at the end, half a spacing
// past the last advance. With NDT_RIGHT the line's end (not the trailing
// spacing) is at x = 0; bits 4 and 8 put the face's top or bottom at y = 0.
TEST_F(NdTextTest, CaretAndAlignment)
{
    auto t = Text("Mm", NDT_LEFT | NDT_TOP);
    t->spacing = 0.2f;
    t->caret = 0;
    UpdateIdentity(*t);
    EXPECT_NEAR(t->caretPoints[0].x, 0, 1e-3);
    EXPECT_NEAR(t->caretPoints[1].x, 0, 1e-3);
    // Face bottom (first point) 50 units below the top at y = 0.
    EXPECT_NEAR(t->caretPoints[0].y, 50, 1e-3);
    EXPECT_NEAR(t->caretPoints[1].y, 0, 1e-3);

    t->flags = NDT_RIGHT | NDT_BOTTOM;
    t->SetCaretToEnd();
    EXPECT_EQ(t->caret, 2);
    UpdateIdentity(*t);
    // Half the trailing spacing lies past the line's end: 50 x 0.2 / 2.
    EXPECT_NEAR(t->caretPoints[0].x, 5, 0.05);
    EXPECT_NEAR(t->caretPoints[0].y, 0, 1e-3);
    EXPECT_NEAR(t->caretPoints[1].y, -50, 1e-3);

    // A caret counts characters, not bytes.
    t->text = "\xC3\xA9\xC3\xA9";
    t->SetCaretToEnd();
    EXPECT_EQ(t->caret, 2);

    // Default: centred on the outline's own box both ways.
    auto c = Text("Rag");
    UpdateIdentity(*c);
    const FT_BBox box = c->wol.ControlBox();
    EXPECT_NEAR((box.xMin + box.xMax) / 2, 0, 64);
    EXPECT_NEAR((box.yMin + box.yMax) / 2, 0, 64);
    EXPECT_NEAR(c->hy * 50 * 2, (box.yMax - box.yMin) / 64.0, 1.5);

    // A selected text is placed with mo.
    c->selected = 1;
    c->Invalidate();
    ASSERT_EQ(c->Update(kIdentity, kIdentity, Matrix4::Translate(100, 0)), 0);
    const FT_BBox moved = c->wol.ControlBox();
    EXPECT_NEAR(moved.xMin - box.xMin, 6400, 2);
}

TEST_F(NdTextTest, ItalicSlantsAndWarpsBendTheCaret)
{
    auto upright = Text("l", NDT_LEFT | NDT_BOTTOM);
    auto slanted = Text("l", NDT_LEFT | NDT_BOTTOM);
    slanted->italic = 0.4f;
    UpdateIdentity(*upright);
    UpdateIdentity(*slanted);
    const FT_BBox a = upright->wol.ControlBox();
    const FT_BBox b = slanted->wol.ControlBox();
    // The stem's top moves right by 0.2 x its height; the baseline stays.
    EXPECT_NEAR((b.xMax - b.xMin) - (a.xMax - a.xMin), 0.2 * (a.yMax - a.yMin), 64);

    // The caret is bent with the glyphs: in the middle of an arch of size
    // warp1 = 1 (h = one face height) both its ends rise by almost 50 units.
    auto flat = Text("OO", NDT_LEFT | NDT_BOTTOM);
    flat->caret = 1;
    auto arch = Text("OO", NDT_LEFT | NDT_BOTTOM);
    arch->caret = 1;
    arch->warp0 = 6;
    arch->warp1 = 1;
    UpdateIdentity(*flat);
    UpdateIdentity(*arch);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(arch->caretPoints[i].y - flat->caretPoints[i].y, -45) << i;
        EXPECT_GE(arch->caretPoints[i].y - flat->caretPoints[i].y, -50.5) << i;
    }
}

TEST_F(NdTextTest, ExtentAndFit)
{
    auto t = Text("Fit me");
    float w = 0, h = 0;
    ASSERT_EQ(t->GetExtent(w, h), 0);
    EXPECT_GT(w, h);
    t->Fit(300, 300);
    ASSERT_EQ(t->GetExtent(w, h), 0);
    EXPECT_NEAR(w, 300, 4);
    EXPECT_LT(h, 300);
    EXPECT_EQ(t->valid, 0) << "the canvas rebuilds its own geometry";

    auto empty = Text("");
    const Matrix4 before = empty->transform;
    empty->Fit(100, 100);
    EXPECT_EQ(empty->transform, before);
}

// A style must look the same on a text as on a library shape, whose outline
// frame has y up: a vertical fill and the gloss run the same way on both.
TEST_F(NdTextTest, VerticalFillAndGlossRunAsOnAShape)
{
    auto shape = RectShape(-40, -40, 40, 40);  // normalised like a library outline
    auto text = Text("I");
    text->transform = Matrix4::Scale(120, 120);
    // Lightness at the top quarter minus the bottom quarter of the ink, down
    // the middle column.
    auto topMinusBottom = [](NdShape& o) {
        SImage img;
        EXPECT_TRUE(img.Create(200, 200, 0, 1));
        UpdateIdentity(o);
        EXPECT_EQ(o.Render(img, {100, 100}), 0);
        const IRect ink = Ink(img);
        const int x = (ink.left + ink.right) / 2, h = ink.bottom - ink.top;
        auto green = [&](int y) { return static_cast<int>((img.Row(y)[x] >> 8) & 0xFF); };
        return green(ink.top + h / 4) - green(ink.bottom - 1 - h / 4);
    };
    for (NdShape* o : {static_cast<NdShape*>(shape.get()), static_cast<NdShape*>(text.get())}) {
        o->grad.fill = FILL_LINEAR;
        o->grad.gd = Gradient({0, 0, 240}, 1, {0, 0, 0}, 1);
    }
    const int shapeDelta = topMinusBottom(*shape), textDelta = topMinusBottom(*text);
    ASSERT_GT(std::abs(shapeDelta), 60);
    EXPECT_EQ(shapeDelta > 0, textDelta > 0) << "shape " << shapeDelta << ", text " << textDelta;

    // A white gloss over a black fill lights the upper half on both.
    for (NdShape* o : {static_cast<NdShape*>(shape.get()), static_cast<NdShape*>(text.get())}) {
        o->grad.fill = FILL_SOLID;
        o->grad.color = HslColor{0, 0, 0};
        for (const auto& [path, value] : GlossPresetValues(1))  // "Line 1": the upper half
            o->glitter.SetValue(path.substr(path.rfind('.') + 1), value);
        o->glitter.enable = 1;
    }
    EXPECT_GT(topMinusBottom(*shape), 30);
    EXPECT_GT(topMinusBottom(*text), 30);
}

// A line of 2,000 glyphs crosses far more edges per pixel row than
// FreeType's rasteriser holds at once; the render must still show all of it,
// as the cairo fill of the same outline does.
TEST_F(NdTextTest, LongLineRendersCompletely)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "Il1-|"[i % 5];
    auto t = Text(text);
    t->transform = Matrix4::Scale(28, 28);  // about 6 pixels a glyph
    t->grad.color = HslColor{0, 0, 0};
    UpdateIdentity(*t);
    ASSERT_EQ(t->empty, 0);
    const int W = t->bounds.Width() + 4, H = t->bounds.Height() + 4;
    const IPoint zpos{2 - t->bounds.left, 2 - t->bounds.top};
    ASSERT_GT(W, 12000);
    ASSERT_LT(H, 200) << W << "x" << H;
    SImage ours;
    ASSERT_TRUE(ours.Create(W, H, 0, 1));
    ASSERT_EQ(t->Render(ours, zpos), 0);

    SImage theirs;
    ASSERT_TRUE(theirs.Create(W, H, 0, 1));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(theirs.buf),
                                                                   CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, zpos.x, zpos.y);
    ASSERT_EQ(t->Export(cr, nullptr), 0);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);

    // Compared column by column, so that a missing stretch of the line shows.
    int worstColumn = 0;
    long total = 0;
    for (int x = 0; x < W; ++x) {
        int column = 0;
        for (int y = 0; y < H; ++y)
            column += std::abs(static_cast<int>(ours.Row(y)[x] >> 24) - static_cast<int>(theirs.Row(y)[x] >> 24));
        worstColumn = std::max(worstColumn, column);
        total += column;
    }
    EXPECT_LT(static_cast<double>(total) / (static_cast<double>(W) * H), 1.0);
    EXPECT_LT(worstColumn, 255 * 2);
    // The ink reaches both ends of the line.
    const IRect ink = Ink(ours);
    EXPECT_LE(ink.left, 3);
    EXPECT_GE(ink.right, W - 3);
}

// CFF glyphs (.otf) close their curves with two cubic controls and come in
// the opposite orientation, so they are reversed on loading, and once more
// on placement unless the text is mirrored: either way the text must draw,
// like the cairo fill of its outline, and export without a report.
TEST_F(NdTextTest, CffGlyphsDrawAndExport)
{
    const char* const karla = "/usr/share/fonts/truetype/karla/Karla-Regular.otf";
    if (!fs::exists(karla))
        GTEST_SKIP() << "Karla is not installed";
    ASSERT_TRUE(FtLib::AddFont(karla, false, -1));
    const std::string face = FtLib::FontName(FtLib::FontCount() - 1);
    ASSERT_STREQ(FT_Get_Font_Format(FtLib::GetFont(face)), "CFF");
    for (const float mirror : {1.0f, -1.0f}) {
        SCOPED_TRACE(mirror);
        auto t = Text("Ogle 80s");
        t->font = face;
        t->transform = Matrix4::Scale(40 * mirror, 40);
        t->grad.color = HslColor{0, 0, 0};
        UpdateIdentity(*t);
        ASSERT_EQ(t->empty, 0);
        const int W = t->bounds.Width() + 4, H = t->bounds.Height() + 4;
        const IPoint zpos{2 - t->bounds.left, 2 - t->bounds.top};
        SImage ours;
        ASSERT_TRUE(ours.Create(W, H, 0, 1));
        ASSERT_EQ(t->Render(ours, zpos), 0);
        const IRect ink = Ink(ours);
        EXPECT_LE(ink.left, 4);
        EXPECT_GE(ink.right, W - 4);

        SImage theirs;
        ASSERT_TRUE(theirs.Create(W, H, 0, 1));
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(theirs.buf), CAIRO_FORMAT_ARGB32, W, H, W * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, zpos.x, zpos.y);
        ASSERT_EQ(t->Export(cr, nullptr), 0);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        long total = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                total += std::abs(static_cast<int>(ours.Row(y)[x] >> 24) - static_cast<int>(theirs.Row(y)[x] >> 24));
        EXPECT_LT(static_cast<double>(total) / (static_cast<double>(W) * H), 2.0);
        SvgWriter svg(W, H);
        EXPECT_EQ(t->Export(nullptr, &svg), 0);
    }
}

// --- labels ---------------------------------------------------------------------

TEST_F(NdTextTest, LabelScaleColourAndShadow)
{
    const float saved = UiText::interfaceScale;
    UiText::interfaceScale = 1.5f;
    const struct {
        float s;
        float expected;  // s'
    } cases[] = {{-1, 1}, {0, 1.5f}, {1.2f, 1.2f}, {1.5f, 1.5f}, {3, 1.5f}};
    for (const auto& c : cases) {
        UiText label("x", c.s, 4);
        EXPECT_FLOAT_EQ(label.transform.m[0], 20 * c.expected) << c.s;
        EXPECT_FLOAT_EQ(label.transform.m[5], 20 * c.expected) << c.s;
    }
    UiText::interfaceScale = saved;

    UiText label("I", 1, 24);
    label.font = firstFace;
    EXPECT_EQ(HslToRgb(label.grad.color), 0x000000u);
    label.Color(1.0f, 0xFF0000);
    label.Shadow(0.5f);
    EXPECT_EQ(HslToRgb(label.grad.color), 0xFF0000u);
    EXPECT_EQ(label.outshad.enable, 1);
    EXPECT_EQ(label.outshad.color, label.grad.color);
    EXPECT_FLOAT_EQ(label.outshad.opacity, 0.5f);
    EXPECT_FLOAT_EQ(label.outshad.size, 1);
    EXPECT_FLOAT_EQ(label.outshad.distance, 1);
    EXPECT_FLOAT_EQ(label.outshad.angle, 0.5235988f);

    SImage img;
    ASSERT_TRUE(img.Create(60, 60, 0, 1));
    ASSERT_EQ(label.Render(img, IRect{0, 0, 60, 60}, NDT_CENTER), 0);
    // The stem's middle is solid red.
    EXPECT_EQ(img.Row(30)[30], 0xFFFF0000u);
}

TEST_F(NdTextTest, LabelAlignmentInItsRectangle)
{
    const IRect rc{20, 10, 180, 70};
    struct Case {
        int32_t align;
        const char* name;
    } cases[] = {
        {NDT_LEFT | NDT_TOP, "left top"},
        {NDT_RIGHT | NDT_BOTTOM, "right bottom"},
        {NDT_CENTER, "centre"},
    };
    for (const Case& c : cases) {
        UiText label("Label", 1, 8);  // 24 px face
        label.font = firstFace;
        label.spacing = 0.5f;         // trailing spacing must not count
        SImage img;
        ASSERT_TRUE(img.Create(200, 80, 0, 1));
        ASSERT_EQ(label.Render(img, rc, c.align), 0);
        const IRect ink = Ink(img);
        ASSERT_FALSE(ink.IsEmpty()) << c.name;
        if (c.align & NDT_LEFT) {
            EXPECT_GE(ink.left, rc.left) << c.name;
            EXPECT_LE(ink.left, rc.left + 4) << c.name;  // L's side bearing
        }
        if (c.align & NDT_RIGHT) {
            EXPECT_LE(ink.right, rc.right) << c.name;
            EXPECT_GE(ink.right, rc.right - 4) << c.name;  // l's side bearing
        }
        if (c.align & NDT_TOP) {
            EXPECT_GE(ink.top, rc.top) << c.name;
        }
        if (c.align & NDT_BOTTOM) {
            EXPECT_LE(ink.bottom, rc.bottom) << c.name;
        }
        if (c.align == NDT_CENTER) {
            // Centred on the face's box: the same for every label of that size.
            EXPECT_NEAR((ink.left + ink.right) / 2.0, (rc.left + rc.right) / 2.0, 1.5);
        }
    }
}

// --- reference pictures ---------------------------------------------------------

bool WriteGreyPng(const fs::path& path, const std::vector<uint8_t>& grey, int w, int h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, grey.data(), w, nullptr) != 0;
}

bool ReadGreyPng(const fs::path& path, std::vector<uint8_t>& grey, int& w, int& h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_GRAY;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    grey.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) != 0;
}

struct Look {
    const char* name;
    float italic = 0;
    float bold = 0;
    float spacing = 0;
    int warp = 0;
    float warp1 = 0.75f;
    float warp2 = 0;
};

class TextLooks : public NdTextTest, public ::testing::WithParamInterface<Look> {};

TEST_P(TextLooks, MatchesItsReferencePicture)
{
    const Look& look = GetParam();
    auto t = Text("Velmora");
    t->font = secondFace;  // Roboto: the shipped default face
    t->transform = Matrix4::Scale(32, 32);
    t->italic = look.italic;
    t->embolden = look.bold;
    t->spacing = look.spacing;
    t->warp0 = look.warp;
    t->warp1 = look.warp1;
    t->warp2 = look.warp2;
    t->grad.color = HslColor{0, 0, 0};
    constexpr int W = 224, H = 160;
    SImage img;
    ASSERT_TRUE(img.Create(W, H, 0, 1));
    UpdateIdentity(*t);
    ASSERT_EQ(t->Render(img, {W / 2, H / 2}), 0);
    std::vector<uint8_t> grey(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t p = img.Row(y)[x];
            ASSERT_EQ(p & 0xFFFFFF, 0u) << "black text has no colour at " << x << "," << y;
            grey[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(255 - (p >> 24));
        }
    EXPECT_FALSE(Ink(img).IsEmpty());

    const fs::path ref = fs::path(VM_FIXTURES_DIR) / "text" / (std::string(look.name) + ".png");
    if (std::getenv("VM_REGEN_TEXT_REFS")) {
        fs::create_directories(ref.parent_path());
        ASSERT_TRUE(WriteGreyPng(ref, grey, W, H));
        GTEST_SKIP() << "wrote " << ref;
    }
    std::vector<uint8_t> expected;
    int ew = 0, eh = 0;
    ASSERT_TRUE(ReadGreyPng(ref, expected, ew, eh)) << ref;
    ASSERT_EQ(ew, W);
    ASSERT_EQ(eh, H);
    size_t differing = 0;
    for (size_t i = 0; i < grey.size(); ++i)
        differing += grey[i] != expected[i];
    if (differing) {
        const fs::path actual = fs::path(::testing::TempDir()) / (std::string(look.name) + "-actual.png");
        (void)WriteGreyPng(actual, grey, W, H);
        ADD_FAILURE() << differing << " pixels differ from " << ref << "; this render: " << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(Text, TextLooks,
                         ::testing::Values(Look{"plain"}, Look{"italic", 0.4f}, Look{"bold", 0, 0.5f},
                                           Look{"spaced", 0, 0, 0.25f},
                                           Look{"circle-inside", 0, 0, 0, 1},
                                           Look{"circle-outside", 0, 0, 0, 2, 0.75f, 0.2f},
                                           Look{"arc-lower", 0, 0, 0, 3}, Look{"arc-upper", 0, 0, 0, 4},
                                           Look{"bulge", 0, 0, 0, 5, 0.75f, -0.3f}, Look{"arch", 0, 0, 0, 6}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

// --- every shipped face ---------------------------------------------------------

class LibraryFacesTest : public ReportCollector {};

TEST_F(LibraryFacesTest, EveryFaceDrawsEveryWarp)
{
    const fs::path lib = fs::read_symlink("/proc/self/exe").parent_path() / "data" / "stdfs.dat";
    if (!fs::exists(lib))
        GTEST_SKIP() << lib << " has not been built";
    FtLib::FreeFt();
    ASSERT_TRUE(FtLib::ReadLib(lib.string()));
    const int count = FtLib::FontCount();
    EXPECT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        const std::string face = FtLib::FontName(i);
        for (int warp = 0; warp <= 6; ++warp) {
            NdText t;
            t.text = "New Text Line";
            t.font = face;
            t.warp0 = warp;
            t.italic = 0.2f;
            t.embolden = 0.03f;
            SImage img;
            ASSERT_TRUE(img.Create(400, 300, 0, 1));
            UpdateIdentity(t);
            EXPECT_EQ(t.empty, 0) << face << " warp " << warp;
            EXPECT_EQ(t.Render(img, {200, 150}), 0) << face << " warp " << warp;
            EXPECT_FALSE(Ink(img).IsEmpty()) << face << " warp " << warp;
        }
    }
    FtLib::FreeFt();
}

}  // namespace
