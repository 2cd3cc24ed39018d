// Interface drawing: bevel corners, the marquee phase, the checkerboard,
// ramps and tints.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/SImage.h"

namespace {

constexpr uint32_t kGrey = 0xFF808080;

// Which pixels of a 5 x 4 grey image a bevel shades, and how often.
struct BevelCase {
    const char* name;
    int sides;
    int style;
    const char* rows[4];  // '+' lighter, '-' darker, '2' / '=' twice, '.' untouched
};

TEST(SImageDraw, BevelShadesEveryCornerOnce)
{
    const BevelCase cases[] = {
        {"ring raised", 15, 0, {"++++-", "+...-", "+...-", "+----"}},
        {"ring sunken", 15, 1, {"----+", "-...+", "-...+", "-++++"}},
        {"top and left", 1 | 4, 0, {"2++++", "+....", "+....", "+...."}},
        {"bottom and right darker", 2 | 8, 2, {"....-", "....-", "....-", "----="}},
        {"left lighter", 4, 7, {"+....", "+....", "+....", "+...."}},
    };
    for (const BevelCase& c : cases) {
        SImage img;
        ASSERT_TRUE(img.Create(5, 4, kGrey));
        img.Bevel({0, 0, 5, 4}, c.sides, c.style, 10);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const char k = c.rows[y][x];
                const uint32_t want = k == '+'   ? 0xFF8A8A8A
                                     : k == '-' ? 0xFF767676
                                     : k == '2' ? 0xFF949494
                                     : k == '=' ? 0xFF6C6C6C
                                                : kGrey;
                EXPECT_EQ(img.buf[y * 5 + x], want) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(SImageDraw, ShadeClampsAndDoubleBevelInsets)
{
    SImage img;
    ASSERT_TRUE(img.Create(4, 4, 0x00F0F010));
    img.DoubleBevel({0, 0, 4, 4}, 15, 3, 2, 20);
    EXPECT_EQ(img.buf[0], 0xFFFFFF24u);           // outer ring lighter, clamped at 255, alpha set
    EXPECT_EQ(img.buf[1 * 4 + 1], 0xFFDCDC00u);   // inner ring darker, clamped at 0
}

TEST(SImageDraw, DashedRectangleContinuesThePattern)
{
    SImage img;
    ASSERT_TRUE(img.Create(6, 5, 0));
    // Perimeter of a 4 x 3 outline: 4 + 2 + 3 + 1 = 10 pixels, one whole period.
    EXPECT_EQ(img.DashedRect(1, 1, 4, 3, 7), 7);
    const int path[10][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {1, 2}};
    for (int i = 0; i < 10; ++i) {
        const int phase = (7 + i) % 10;
        EXPECT_EQ(img.buf[path[i][1] * 6 + path[i][0]], phase < 4 ? 0xFF000000u : 0xFFFFFFFFu) << i;
    }
    EXPECT_EQ(img.buf[2 * 6 + 2], 0u);
    // Off-image pixels still advance the phase; a marquee crawls by steps.
    EXPECT_EQ(img.DashedRect(-10, -10, 3, 1, 0), 3);
    EXPECT_EQ(img.DashedRect(0, 0, 1, 1, -3), 8);
}

TEST(SImageDraw, CheckerboardAlternatesCellsAndRows)
{
    SImage img;
    ASSERT_TRUE(img.Create(7, 5, 0));
    img.Checkerboard({1, 0, 8, 5}, 2);
    const uint32_t L = 0xFFE6E6E6, D = 0xFF808080;
    const uint32_t want[5][7] = {
        {0, L, L, D, D, L, L}, {0, L, L, D, D, L, L}, {0, D, D, L, L, D, D}, {0, D, D, L, L, D, D}, {0, L, L, D, D, L, L},
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(img.buf[y * 7 + x], want[y][x]) << x << "," << y;
}

TEST(SImageDraw, ColorRampEndsAndCurves)
{
    uint32_t ramp[5];
    SImage::ColorRamp(ramp, 5, 0xFF000000, 0xFFFFFFFF, 1.0f);
    EXPECT_EQ(ramp[0], 0xFF000000u);
    EXPECT_EQ(ramp[2], 0xFF808080u);  // 127.5 + 0.5 truncated
    EXPECT_EQ(ramp[4], 0xFFFFFFFFu);
    SImage::ColorRamp(ramp, 5, 0x00000000, 0xC8C8C8C8, 2.0f);  // steeper: saturates early
    EXPECT_EQ(ramp[1], 0u);
    EXPECT_EQ(ramp[3], 0xC8C8C8C8u);
    // Curve 0: control point (0, 1) bends the ramp up; the ends stay put.
    SImage::ColorRamp(ramp, 5, 0xFF000000, 0xFF0000FF, 0.0f);
    EXPECT_EQ(ramp[0], 0xFF000000u);
    EXPECT_EQ(ramp[4], 0xFF0000FFu);
    EXPECT_GT(ramp[2] & 255, 128u);
    SImage::ColorRamp(ramp, 1, 0xFF000000, 0xFFFFFFFF, 1.0f);  // a single entry is the first colour
    EXPECT_EQ(ramp[0], 0xFF000000u);
}

TEST(SImageDraw, GradientRectTopToBottomAndBlending)
{
    SImage img;
    ASSERT_TRUE(img.Create(3, 3, 0xFF0000FF));
    img.GradientRect(0, 0, 3, 3, 0xFFFF0000, 0x00000000, static_cast<float>(M_PI / 2), 1.0f);
    EXPECT_EQ(img.buf[0], 0xFFFF0000u);                 // alpha 255 replaces
    EXPECT_EQ(img.buf[2 * 3 + 2], 0xFF0000FFu);         // alpha 0 leaves
    EXPECT_EQ(img.buf[1 * 3 + 0], img.buf[1 * 3 + 2]);  // rows are uniform
    EXPECT_EQ(img.buf[1 * 3 + 1], 0xFF40007Fu);         // 0x80800000 premultiplied, over blue
}

TEST(SImageDraw, TintsAndMixedCopy)
{
    SImage img;
    ASSERT_TRUE(img.Create(4, 1, 0));
    img.buf[1] = 0xFF000000;
    img.buf[2] = 0x80808080;
    img.TintOutside({2, 0, 3, 1}, 0x80FF0000);  // kind 3 everywhere but column 2
    EXPECT_EQ(img.buf[0], 0u);                  // transparent stays
    EXPECT_EQ(img.buf[1], 0xFF7F0000u);         // 255*(255*129>>8)>>8
    EXPECT_EQ(img.buf[2], 0x80808080u);
    img.TintRect({0, 0, 1, 1}, 0x80FF0000, 1);
    EXPECT_EQ(img.buf[0], 0x80800000u);

    SImage src, dst;
    ASSERT_TRUE(src.Create(1, 1, 0x50FF0000));
    ASSERT_TRUE(dst.Create(2, 1, 0xFF0000FF));
    src.MixedCopy(dst, {1, 0});
    EXPECT_EQ(dst.buf[0], 0xFF0000FFu);
    EXPECT_EQ(dst.buf[1], 0xB49B0064u);  // 255*31/51 = 155, 255*20/51 = 100, alpha 0x50 + 100

    SImage f;
    ASSERT_TRUE(f.Create(1, 1, 0xFF80FF00));
    f.Fade();
    EXPECT_EQ(f.buf[0], 0x954B9500u);
}

TEST(SImageDraw, BlendedAndGradientLines)
{
    SImage img;
    ASSERT_TRUE(img.Create(4, 2, 0x400000FF));
    img.BlendHLine(0, -1, 2, 0x80FF0000);
    EXPECT_EQ(img.buf[0], 0xC080007Fu);  // alpha 0x40 + 0x80, colour (255*128 + 0)/255, (255*127)/255
    EXPECT_EQ(img.buf[2], 0x400000FFu);
    img.GradientHLine(1, 0, 4, 0xFF000000, 0xFF0000FF, 1.0f);
    EXPECT_EQ(img.buf[4 + 0], img.buf[4 + 3]);  // there and back
    EXPECT_EQ(img.buf[4 + 1], img.buf[4 + 2]);
    EXPECT_EQ(img.buf[4 + 1], 0xFF0000FFu);
}

}  // namespace
