// SImage basics, colour operations, scaling, the cairo and archive forms.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "imaging/HslColor.h"
#include "imaging/SImage.h"
#include "support/Reports.h"

namespace {

// Byte c of a packed pixel. Channel 0 is the low byte (blue in the 0xAARRGGBB constants below), 2
// is red and 3 is alpha.
uint32_t Ch(uint32_t p, int c) { return (p >> (8 * c)) & 255; }

// A 0 x 0 image is a successful Create (returns 1) with no bytes. Filling it, or a rectangle
// partly off it, must stay silent, so the captured report list ends up empty.
TEST(SImageBasics, ZeroSizeImageIsValidAndEmpty)
{
    CapturedReports cap;
    SImage img;
    ASSERT_EQ(img.Create(0, 0), 1);
    EXPECT_TRUE(img.IsValid());
    EXPECT_EQ(img.ByteSize(), 0u);
    img.Fill(0xFFFFFFFF);
    img.FillRect({-5, -5, 5, 5}, 1);
    EXPECT_TRUE(cap.reports.empty());
}

// A negative width, and a size whose byte count cannot be met, both return 0 and leave the image
// invalid. Each issues exactly one report, and the first carries the out-of-memory text.
TEST(SImageBasics, ImpossibleSizesReportMissingMemory)
{
    CapturedReports cap;
    SImage img;
    EXPECT_EQ(img.Create(-1, 5), 0);
    EXPECT_EQ(img.Create(0x7FFFFFFF, 0x7FFFFFFF), 0);
    EXPECT_FALSE(img.IsValid());
    ASSERT_EQ(cap.reports.size(), 2u);
    EXPECT_NE(cap.reports[0].find("not enough memory to complete operation"), std::string::npos);
}

// Copy places the source at an offset and clips to the destination. At {2,2} only source columns
// 0-1 land, so dst (3,3) receives source (1,1), not the marked (2,1). At {-2,-1} only source (2,1)
// survives, at dst (0,0).
TEST(SImageBasics, CopyIntoDestinationClipsWholeRows)
{
    SImage src, dst;
    ASSERT_TRUE(src.Create(3, 2, 0xFF112233));
    src.buf[5] = 0x80000000;  // bottom-right
    ASSERT_TRUE(dst.Create(4, 4, 0));
    ASSERT_TRUE(src.Copy(dst, {2, 2}));
    EXPECT_EQ(dst.buf[2 * 4 + 2], 0xFF112233u);
    EXPECT_EQ(dst.buf[3 * 4 + 3], 0xFF112233u);
    EXPECT_EQ(dst.buf[1 * 4 + 2], 0u);
    ASSERT_TRUE(src.Copy(dst, {-2, -1}));
    EXPECT_EQ(dst.buf[0], 0x80000000u);  // source (2,1)
    EXPECT_EQ(dst.buf[1], 0u);  // right of the clipped copy: untouched
}

// Copy(&b) gives b its own buffer. Moving out of a leaves a invalid with width 0, and move
// assignment hands over b's pixels.
TEST(SImageBasics, MovesAndDeepCopies)
{
    SImage a;
    ASSERT_TRUE(a.Create(2, 2, 7));
    SImage b;
    ASSERT_TRUE(a.Copy(&b));
    EXPECT_NE(a.buf, b.buf);
    EXPECT_EQ(b.buf[3], 7u);
    SImage c(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.w, 0);
    EXPECT_EQ(c.w, 2);
    c = std::move(b);
    EXPECT_EQ(c.buf[0], 7u);
}

// --- colour ---------------------------------------------------------------------

TEST(SImageColor, PremultiplyFlattenAndColorTables)
{
    SImage img;
    ASSERT_TRUE(img.Create(1, 1, 0x80FF0000));
    // Premultiply yields 0x7F here, while PremulColors below yields 0x80 for the same colour, so
    // the two round differently (truncating versus rounding by 255).
    img.Premultiply();
    EXPECT_EQ(img.buf[0], 0x807F0000u);

    ASSERT_TRUE(img.Create(3, 2, 0));
    // Transparent pixels take the ground's colour, and alpha is forced to 255 whatever the
    // ground's alpha byte holds.
    img.Flatten(0x12345678);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(img.buf[i], 0xFF345678u);
    img.buf[0] = 0x80400000;
    img.Flatten(0x00FFFFFF);  // opaque pixels stay, half-covered take half the ground
    // The premultiplied colour plus the ground times (255 - alpha): red 0x40 + 0x7F = 0xBF, green
    // and blue 0 + 0x7F.
    EXPECT_EQ(img.buf[0], 0xFFBF7F7Fu);
    EXPECT_EQ(img.buf[1], 0xFF345678u);

    uint32_t table[] = {0x80FF0000, 0x00FFFFFF, 0xFF123456, 0x01FF8001};
    ASSERT_TRUE(SImage::PremulColors(table, 4));
    EXPECT_EQ(table[0], 0x80800000u);  // 255*128/255
    EXPECT_EQ(table[1], 0u);
    EXPECT_EQ(table[2], 0xFF123456u);
    EXPECT_EQ(table[3], 0x01010100u);  // 128/255 rounds to 1, 1/255 to 0
}

// Four pixels covering the ColorShift cases: opaque red, an opaque mixed colour, a half-covered
// premultiplied pixel and a fully transparent one. Create's result is ignored, since 4 x 1 always
// fits.
SImage Sample()
{
    SImage img;
    (void)img.Create(4, 1);
    img.buf[0] = 0xFFFF0000;  // red
    img.buf[1] = 0xFF2060A0;
    img.buf[2] = 0x80402010;
    img.buf[3] = 0;
    return img;
}

// {119.5, 120, 120} at full opacity is the identity, so ColorShift returns without replacing the
// buffer. Moving the hue by half a step takes the general path and allocates a new buffer.
TEST(SImageColor, NeutralShiftKeepsTheBuffer)
{
    SImage img = Sample();
    const uint32_t* before = img.buf;
    const float neutral[3] = {119.5f, 120, 120};
    ASSERT_EQ(img.ColorShift(neutral, 1.0f), 1);
    EXPECT_EQ(img.buf, before);
    EXPECT_EQ(img.buf[1], 0xFF2060A0u);
    // Same matrix with a slight hue change goes through the twist: new buffer.
    const float almost[3] = {119.0f, 120, 120};
    ASSERT_EQ(img.ColorShift(almost, 1.0f), 1);
    EXPECT_NE(img.buf, before);
}

// At opacity 0 every pixel becomes 0, including the opaque ones.
TEST(SImageColor, OpacityZeroClearsEverything)
{
    SImage img = Sample();
    const float shift[3] = {119.5f, 120, 120};
    ASSERT_EQ(img.ColorShift(shift, 0.0f), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img.buf[i], 0u);
}

// With saturation 0 each pixel turns grey at its Rec. 709 luma, within one step, and its alpha is
// kept. The transparent pixel stays 0.
TEST(SImageColor, SaturationZeroGivesRec709Grey)
{
    SImage img = Sample();
    const float shift[3] = {119.5f, 0, 120};
    ASSERT_EQ(img.ColorShift(shift, 1.0f), 1);
    const uint32_t src[3] = {0xFFFF0000, 0xFF2060A0, 0x80402010};
    for (int i = 0; i < 3; ++i) {
        const uint32_t p = img.buf[i];
        EXPECT_EQ(Ch(p, 0), Ch(p, 1));
        EXPECT_EQ(Ch(p, 1), Ch(p, 2));
        EXPECT_EQ(p >> 24, src[i] >> 24);
        const double luma = 0.212671 * Ch(src[i], 2) + 0.71516 * Ch(src[i], 1) + 0.072169 * Ch(src[i], 0);
        EXPECT_NEAR(Ch(p, 0), luma, 1.0) << i;
    }
    EXPECT_EQ(img.buf[3], 0u);
}

// Hue 0 and hue 239 both lie 119.5 from the neutral value, so they give identical pixels. Opaque
// red becomes cyan with green equal to blue, about 109.
TEST(SImageColor, HueZeroAndHue239AreTheSameHalfTurn)
{
    SImage a = Sample(), b = Sample();
    const float h0[3] = {0, 120, 120}, h239[3] = {239, 120, 120};
    ASSERT_EQ(a.ColorShift(h0, 1.0f), 1);
    ASSERT_EQ(b.ColorShift(h239, 1.0f), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.buf[i], b.buf[i]) << i;
    // Red turns to an even cyan.
    EXPECT_EQ(Ch(a.buf[0], 2), 0u);
    EXPECT_EQ(Ch(a.buf[0], 1), Ch(a.buf[0], 0));
    EXPECT_NEAR(Ch(a.buf[0], 1), 0.426 * 255, 1.0);
}

TEST(SImageColor, LightnessFullAddsAlphaScaledOffset)
{
    // Full lightness adds 255 * alpha >> 8 to each channel with clamping: 254 for opaque pixels,
    // 127 for alpha 0x80. Lightness 0 pulls opaque red down to black.
    SImage img = Sample();
    const float shift[3] = {119.5f, 120, 240};
    ASSERT_EQ(img.ColorShift(shift, 1.0f), 1);
    EXPECT_EQ(img.buf[0], 0xFFFFFEFEu);       // 0 + 254, 255 clamped
    EXPECT_EQ(img.buf[2], 0x80BF9F8Fu);       // + 128*255>>8 = 127
    EXPECT_EQ(img.buf[3], 0u);                // transparent stays transparent
    const float darker[3] = {119.5f, 120, 0};
    ASSERT_EQ(img.ColorShift(darker, 1.0f), 1);
    EXPECT_EQ(img.buf[0], 0xFF000000u);
}

// Hue, saturation and lightness run on a 0-240 scale, with 0 red, 40 yellow, 80 green and 160
// blue. Out-of-range inputs are clamped, and the result carries no alpha byte.
TEST(HslColor, ConvertsTheCornersOfTheScale)
{
    struct Case {
        HslColor c;
        uint32_t rgb;
    } cases[] = {
        {{0, 240, 120}, 0xFF0000},   {{80, 240, 120}, 0x00FF00},  {{160, 240, 120}, 0x0000FF},
        {{40, 240, 120}, 0xFFFF00},  {{240, 240, 120}, 0xFF0006} /* hue clamps to 239 */, {{77, 0, 120}, 0x808080},
        {{0, 240, 240}, 0xFFFFFF},   {{0, 240, 0}, 0x000000},     {{-20, 300, 500}, 0xFFFFFF},
        {{0, 0.01f, 120}, 0x808080},  // at or below 0.0001 after scaling: grey
    };
    for (const Case& c : cases)
        EXPECT_EQ(HslToRgb(c.c), c.rgb) << c.c.h << " " << c.c.s << " " << c.c.l;
}

// --- scaling and reflection ---------------------------------------------------------

TEST(SImageScale, AreaAveragesIntegerAndFractionalRatios)
{
    // Each output pixel is the average over the source area it covers. 4 to 2 pairs columns: (0 +
    // 255) / 2 rounds to 0x80, and (0x80808080 + 0) / 2 gives 0x40 per channel. For 3 to 2 each
    // output covers one whole blue pixel and half of the black one: 255 / 1.5 = 170 = 0xAA.
    SImage src, dst;
    ASSERT_TRUE(src.Create(4, 2, 0));
    const uint32_t cols[4] = {0xFF000000, 0xFF0000FF, 0x80808080, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            src.buf[y * 4 + x] = cols[x];
    ASSERT_TRUE(dst.Create(2, 1));
    ASSERT_TRUE(src.ScaleTo(dst));
    EXPECT_EQ(dst.buf[0], 0xFF000080u);  // (0 + 255)/2 = 127.5 rounds up
    EXPECT_EQ(dst.buf[1], 0x40404040u);

    ASSERT_TRUE(src.Create(3, 1, 0));
    src.buf[0] = 0xFF0000FF;
    src.buf[1] = 0xFF000000;
    src.buf[2] = 0xFF0000FF;
    ASSERT_TRUE(dst.Create(2, 1));
    ASSERT_TRUE(src.ScaleTo(dst));  // each output covers 1.5 inputs
    EXPECT_EQ(dst.buf[0], 0xFF0000AAu);
    EXPECT_EQ(dst.buf[1], 0xFF0000AAu);
}

TEST(SImageScale, ReflectRowsFadesBottomUp)
{
    SImage src, dst;
    ASSERT_TRUE(src.Create(2, 4, 0));
    for (int y = 0; y < 4; ++y)
        src.buf[y * 2] = 0xFF000000u | (y * 0x40);
    ASSERT_TRUE(dst.Create(2, 3, 0x11111111));
    // Starting at source row 3 and walking upward, the three destination rows take full, half and
    // zero strength.
    ASSERT_EQ(src.ReflectRows(dst, 3, 0, 2, 1.0f), 1);
    EXPECT_EQ(dst.buf[0], 0xFF0000C0u);           // row 3 at full strength
    EXPECT_EQ(dst.buf[2], 0x7F000040u);           // row 2 at half: 0xFF*32768>>16
    EXPECT_EQ(dst.buf[4], 0x11111111u);           // k = 0: the row is skipped
    EXPECT_EQ(dst.buf[1], 0x11111111u);           // zero source pixels leave the destination
    CapturedReports cap;
    // A start row of 1 would need row -1 for the third destination row. The call returns 0, and
    // its single report quotes the failed condition.
    EXPECT_EQ(src.ReflectRows(dst, 1, 0, 2, 1.0f), 0);  // would read row -1
    ASSERT_EQ(cap.reports.size(), 1u);
    EXPECT_NE(cap.reports[0].find("Error in line: (ys>=0)&&(ys<h)&&(dest.w==w)"), std::string::npos);
}

// --- cairo and archive forms -----------------------------------------------------------

TEST(SImageForms, ExportCrPaintsAtThePosition)
{
    SImage img, target;
    ASSERT_TRUE(img.Create(2, 2, 0xFF102030));
    ASSERT_TRUE(target.Create(6, 5, 0));
    // The cairo surface writes straight into target's pixels, with stride 6 * 4 = 24 bytes.
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.buf), CAIRO_FORMAT_ARGB32, 6, 5, 24);
    cairo_t* cr = cairo_create(s);
    img.ExportCr(cr, {3, 1}, 1);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.buf[y * 6 + x], (x >= 3 && x < 5 && y >= 1 && y < 3) ? 0xFF102030u : 0u) << x << "," << y;
}

TEST(SImageForms, ArchiveRoundTripAndRefusals)
{
    SImage img;
    ASSERT_TRUE(img.Create(3, 2, 0x80102030));
    img.buf[4] = 0xFFFFFFFF;
    Archive out;
    img.Write(out);
    // 12 bytes of header plus 3 * 2 * 4 pixel bytes.
    EXPECT_EQ(out.Data().size(), 12u + 24u);
    SImage back;
    Archive in(out.Data());
    ASSERT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.w, 3);
    EXPECT_EQ(back.h, 2);
    EXPECT_EQ(std::memcmp(back.buf, img.buf, 24), 0);

    // Words are read in the order header, width, height, pixels. Each case breaks one rule: a
    // newer version, a size too large to accept, too few pixel words, or a negative width.
    struct Case {
        const char* name;
        std::vector<int32_t> words;
    } cases[] = {
        {"newer version", {2, 1, 1, 0}},
        {"hostile size", {1, 100000, 100000, 0, 0, 0, 0}},
        {"short pixels", {1, 2, 2, 0, 0, 0}},
        {"negative width", {0, -1, 4, 0}},
    };
    CapturedReports cap;
    // A failed Read returns 0 and leaves the image invalid, even though it was valid before, and
    // it issues no report.
    for (const Case& c : cases) {
        Archive bad(c.words.data(), c.words.size() * 4);
        SImage r;
        ASSERT_TRUE(r.Create(1, 1));
        EXPECT_EQ(r.Read(bad), 0) << c.name;
        EXPECT_FALSE(r.IsValid()) << c.name;
    }
    EXPECT_TRUE(cap.reports.empty());
}

}  // namespace
