#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/Check.h"
#include "imaging/AlphaMask.h"
#include "imaging/BoxBlur.h"
#include "imaging/SImage.h"
#include "support/Reports.h"

namespace {

AlphaMask MakeMask(int w, int h, uint8_t value = 0)
{
    AlphaMask m;
    EXPECT_NE(m.Init(w, h), nullptr);
    if (w > 0 && h > 0)
        std::memset(m.buf, value, static_cast<size_t>(w) * h);
    return m;
}

AlphaMask RandomMask(int w, int h, std::mt19937& rng)
{
    AlphaMask m = MakeMask(w, h);
    // Half the masks are shapes with hard edges, the rest noise: the first
    // drive sums to the extremes, the second exercise every rounding.
    const bool blocky = rng() & 1;
    for (int i = 0; i < w * h; ++i)
        m.buf[i] = blocky ? ((((i % w) / 3 + (i / w) / 2) & 1) ? 255 : 0) : static_cast<uint8_t>(rng());
    return m;
}

// One box pass exactly as described: mean of the (2r+1)^2 neighbourhood,
// rounded to nearest, over the region inset by r; everything else 0.
std::vector<uint8_t> ReferenceBox(const std::vector<uint8_t>& in, int w, int h, int r)
{
    std::vector<uint8_t> out(in.size(), 0);
    const long n = (2L * r + 1) * (2L * r + 1);
    for (int y = r; y < h - r; ++y)
        for (int x = r; x < w - r; ++x) {
            long sum = 0;
            for (int j = y - r; j <= y + r; ++j)
                for (int i = x - r; i <= x + r; ++i)
                    sum += in[static_cast<size_t>(j) * w + i];
            out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    return out;
}

// The same pass from a summed-area table, for regions too large for the
// direct sums above.
std::vector<uint8_t> ReferenceBoxFromSums(const std::vector<uint8_t>& in, int w, int h, int r)
{
    std::vector<int64_t> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
    auto at = [&](int x, int y) -> int64_t& { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x + 1, y + 1) = in[static_cast<size_t>(y) * w + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
    std::vector<uint8_t> out(in.size(), 0);
    const int64_t n = (2L * r + 1) * (2L * r + 1);
    for (int y = r; y < h - r; ++y)
        for (int x = r; x < w - r; ++x) {
            const int64_t sum =
                at(x + r + 1, y + r + 1) - at(x - r, y + r + 1) - at(x + r + 1, y - r) + at(x - r, y - r);
            out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    return out;
}

std::vector<uint8_t> ReferenceBlur(const AlphaMask& m, int r)
{
    std::vector<uint8_t> in(m.buf, m.buf + static_cast<size_t>(m.w) * m.h);
    if (r <= 0)
        return in;
    return ReferenceBox(ReferenceBox(in, m.w, m.h, r), m.w, m.h, r);
}

std::vector<uint8_t> Bytes(const AlphaMask& m) { return {m.buf, m.buf + static_cast<size_t>(m.w) * m.h}; }

// --- division by the box area ---------------------------------------------------

TEST(BoxReciprocal, DividesEverySumOfTheFastRadiiExactly)
{
    for (int r = 1; r <= 128; ++r) {
        const uint32_t n = (2 * r + 1) * (2 * r + 1);
        const uint32_t limit = BoxSumLimit(r);
        BoxReciprocal rec;
        ASSERT_TRUE(rec.Make(n, limit)) << "r=" << r;
        uint32_t bad = 0;
        for (uint32_t v = 0; v <= limit; ++v)
            bad += rec.Divide(v) != v / n;
        EXPECT_EQ(bad, 0u) << "r=" << r;
    }
}

TEST(BoxReciprocal, IsExactAtEveryQuotientStepOfTheLargeRadii)
{
    // The computed quotient never falls as the sum grows, so it is exact on a
    // whole step k*n .. k*n+n-1 when it is exact at both ends. Radii without
    // an exact 32-bit multiplier take the 64-bit path; all up to 1024 have one.
    int fast = 0;
    for (int r = 129; r <= 2048; ++r) {
        const uint32_t n = (2 * r + 1) * (2 * r + 1);
        const uint32_t limit = BoxSumLimit(r);
        BoxReciprocal rec;
        if (!rec.Make(n, limit)) {
            EXPECT_GT(r, 1024);
            continue;
        }
        ++fast;
        for (uint32_t k = 0; k <= 255; ++k) {
            ASSERT_EQ(rec.Divide(k * n), k) << "r=" << r;
            ASSERT_EQ(rec.Divide(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{k} * n + n - 1, limit))), k) << "r=" << r;
        }
    }
    EXPECT_GT(fast, 0);
    EXPECT_NE(BoxSumLimit(2049), 0u);
    EXPECT_EQ(BoxSumLimit(2050), 0u);  // the sums of larger radii need 64 bits
}

TEST(BoxReciprocal, FloatScaleDividesEverySumWhereItExists)
{
    // Exhaustive over a spread of radii; r = 1 and r = 100 must have a scale,
    // the blur's speed at those radii rests on it.
    for (int r : {1, 2, 3, 10, 50, 81, 100, 113, 127, 128}) {
        const uint32_t n = (2 * r + 1) * (2 * r + 1);
        const uint32_t limit = BoxSumLimit(r);
        const float scale = BoxFloatScale(n, limit);
        if (r == 1 || r == 100) {
            EXPECT_NE(scale, 0.0f) << "r=" << r;
        }
        if (scale == 0.0f)
            continue;
        uint32_t bad = 0;
        for (uint32_t v = 0; v <= limit; ++v)
            bad += static_cast<uint32_t>(static_cast<float>(v) * scale) != v / n;
        EXPECT_EQ(bad, 0u) << "r=" << r;
    }
    EXPECT_EQ(BoxFloatScale(257u * 257u, BoxSumLimit(128)), 0.0f);  // sums reach 2^24
}

TEST(BoxReciprocal, FloorScaleFloorsEverySumWhereItExists)
{
    // Exhaustive: the exact product (a float times a sum below 2^24 fits a
    // double) floors to the quotient. r = 1, 10 and 100 must have a scale;
    // r = 110 has none and takes the truncating scale, r = 128 neither (its
    // sums reach 2^24).
    for (int r : {1, 2, 10, 31, 64, 100, 110, 126, 128}) {
        const uint32_t n = (2 * r + 1) * (2 * r + 1);
        const uint32_t limit = BoxSumLimit(r);
        const float scale = BoxFloorScale(n, limit);
        if (r == 1 || r == 10 || r == 100) {
            EXPECT_NE(scale, 0.0f) << "r=" << r;
        }
        if (r == 110 || r == 128) {
            EXPECT_EQ(scale, 0.0f) << "r=" << r;
        }
        if (scale == 0.0f)
            continue;
        uint32_t bad = 0;
        for (uint32_t v = 0; v <= limit; ++v)
            bad += static_cast<uint32_t>(static_cast<double>(v) * scale) != v / n;
        EXPECT_EQ(bad, 0u) << "r=" << r;
    }
    EXPECT_NE(BoxFloatScale(221u * 221u, BoxSumLimit(110)), 0.0f);
}

// --- blur ----------------------------------------------------------------------

TEST(AlphaMaskBlur, MatchesTheNaiveTwoPassFilter)
{
    std::mt19937 rng(20261214);
    for (int r = 0; r <= 20; ++r) {
        for (int trial = 0; trial < 4; ++trial) {
            // Odd and even sizes from the smallest that has a region up.
            const int w = 2 * r + 1 + static_cast<int>(rng() % 23);
            const int h = 2 * r + 1 + static_cast<int>(rng() % 17);
            const AlphaMask m = RandomMask(w, h, rng);
            AlphaMask out;
            ASSERT_EQ(m.Blur(static_cast<float>(r), out), 0);
            ASSERT_EQ(out.w, w);
            ASSERT_EQ(out.h, h);
            ASSERT_EQ(Bytes(out), ReferenceBlur(m, r)) << "r=" << r << " size " << w << "x" << h;
        }
    }
}

TEST(AlphaMaskBlur, WideRowsAndRadiiPastSixteenBitSums)
{
    // Rows longer than one vector step with ragged tails, and a radius whose
    // row sums no longer fit 16 bits.
    std::mt19937 rng(7);
    const struct {
        int w, h, r;
    } cases[] = {{83, 9, 2}, {261, 7, 1}, {64, 64, 5}, {267, 263, 130}};
    for (const auto& c : cases) {
        const AlphaMask m = RandomMask(c.w, c.h, rng);
        AlphaMask out;
        ASSERT_EQ(m.Blur(static_cast<float>(c.r), out), 0);
        EXPECT_EQ(Bytes(out), ReferenceBlur(m, c.r)) << c.w << "x" << c.h << " r=" << c.r;
    }
}

TEST(AlphaMaskBlur, EveryKernelSetMatchesTheReference)
{
    // The vector kernels run only where the processor has them; each must give
    // the reference's bytes, ragged row ends and 32-bit column totals included.
    std::mt19937 rng(11);
    const struct {
        int w, h, r;
    } cases[] = {{3, 3, 1}, {37, 5, 1}, {70, 41, 3}, {131, 29, 9}, {129, 12, 4}, {265, 270, 130}};
    for (BoxKernels kernels : {BoxKernels::Portable, BoxKernels::Avx2, BoxKernels::Avx512}) {
        if (!BoxKernelsRunHere(kernels))
            continue;
        for (const auto& c : cases) {
            const AlphaMask m = RandomMask(c.w, c.h, rng);
            std::vector<uint8_t> out(static_cast<size_t>(c.w) * c.h, 7);
            BoxBlurTwice(m.buf, out.data(), c.w, c.h, c.r, kernels);
            EXPECT_EQ(out, ReferenceBlur(m, c.r))
                << "kernels " << static_cast<int>(kernels) << " " << c.w << "x" << c.h << " r=" << c.r;
        }
    }
}

TEST(AlphaMaskBlur, EveryKernelSetAtEveryDivisionAndOutputAlignment)
{
    // The vector kernels write 64-byte-aligned steps with masked ends, so
    // the output's address matters; radii 1 and 100, 110 and 128 divide by
    // the flooring scale, the truncating one and the reciprocal. The regions
    // are large enough that the first pass's quotients show in the result.
    std::mt19937 rng(13);
    const struct {
        int w, h, r;
    } cases[] = {{203, 9, 1}, {150, 70, 10}, {463, 421, 100}, {541, 501, 110}, {557, 537, 128}};
    for (const auto& c : cases) {
        const AlphaMask m = RandomMask(c.w, c.h, rng);
        const std::vector<uint8_t> in(m.buf, m.buf + static_cast<size_t>(c.w) * c.h);
        const std::vector<uint8_t> expected =
            ReferenceBoxFromSums(ReferenceBoxFromSums(in, c.w, c.h, c.r), c.w, c.h, c.r);
        const size_t size = in.size();
        for (BoxKernels kernels : {BoxKernels::Portable, BoxKernels::Avx2, BoxKernels::Avx512}) {
            if (!BoxKernelsRunHere(kernels))
                continue;
            for (size_t offset : {0, 1, 17, 63}) {
                std::vector<uint8_t> buffer(size + 64, 7);
                BoxBlurTwice(m.buf, buffer.data() + offset, c.w, c.h, c.r, kernels);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + offset))
                    << "kernels " << static_cast<int>(kernels) << " " << c.w << "x" << c.h << " r=" << c.r
                    << " offset " << offset;
                // Nothing is written around the output.
                EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + offset, 7), static_cast<long>(offset));
                EXPECT_EQ(std::count(buffer.begin() + offset + size, buffer.end(), 7), static_cast<long>(64 - offset));
            }
        }
    }
    // The summed-area reference agrees with the direct one.
    const AlphaMask m = RandomMask(40, 33, rng);
    const std::vector<uint8_t> in(m.buf, m.buf + 40 * 33);
    EXPECT_EQ(ReferenceBoxFromSums(in, 40, 33, 5), ReferenceBox(in, 40, 33, 5));
}

TEST(AlphaMaskBlur, EveryKernelSetAtAnySourceAlignment)
{
    // The vector kernels keep their column totals on cache lines and read
    // the source rows from wherever they start.
    std::mt19937 rng(17);
    const struct {
        int w, h, r;
    } cases[] = {{150, 70, 10}, {333, 229, 100}};
    for (const auto& c : cases) {
        const AlphaMask m = RandomMask(c.w, c.h, rng);
        const size_t size = static_cast<size_t>(c.w) * c.h;
        const std::vector<uint8_t> expected = ReferenceBlur(m, c.r);
        for (BoxKernels kernels : {BoxKernels::Portable, BoxKernels::Avx2, BoxKernels::Avx512}) {
            if (!BoxKernelsRunHere(kernels))
                continue;
            for (size_t offset : {1, 2, 16, 33}) {
                std::vector<uint8_t> source(offset, 9);
                source.insert(source.end(), m.buf, m.buf + size);
                std::vector<uint8_t> out(size, 7);
                BoxBlurTwice(source.data() + offset, out.data(), c.w, c.h, c.r, kernels);
                EXPECT_EQ(out, expected) << "kernels " << static_cast<int>(kernels) << " " << c.w << "x" << c.h
                                         << " r=" << c.r << " offset " << offset;
            }
        }
    }
}

TEST(AlphaMaskBlur, RadiusWithoutAnExactMultiplierTakesTheWidePath)
{
    // r = 1772 has no exact 32-bit reciprocal; a region of 2 x 2 keeps the
    // naive reference affordable.
    BoxReciprocal rec;
    ASSERT_FALSE(rec.Make(3545u * 3545u, BoxSumLimit(1772)));
    std::mt19937 rng(5);
    const AlphaMask m = RandomMask(3546, 3546, rng);
    AlphaMask out;
    ASSERT_EQ(m.Blur(1772.0f, out), 0);
    EXPECT_EQ(Bytes(out), ReferenceBlur(m, 1772));
}

TEST(AlphaMaskBlur, RadiusRoundsHalfAwayFromZero)
{
    std::mt19937 rng(3);
    const AlphaMask m = RandomMask(15, 12, rng);
    const struct {
        float radius;
        int r;
    } cases[] = {{0.4f, 0}, {-3.0f, 0}, {0.5f, 1}, {1.49f, 1}, {2.5f, 3}};
    for (const auto& c : cases) {
        AlphaMask out;
        ASSERT_EQ(m.Blur(c.radius, out), 0);
        EXPECT_EQ(Bytes(out), ReferenceBlur(m, c.r)) << "radius " << c.radius;
    }
}

TEST(AlphaMaskBlur, FullMaskKeepsAZeroBorderOfTheRadius)
{
    const AlphaMask m = MakeMask(20, 16, 255);
    AlphaMask out;
    ASSERT_EQ(m.Blur(3.0f, out), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool border = x < 3 || y < 3 || x >= 17 || y >= 13;
            if (border)
                ASSERT_EQ(out.buf[y * 20 + x], 0) << x << "," << y;
            else
                ASSERT_GT(out.buf[y * 20 + x], 0) << x << "," << y;
        }
    // Six in from the edge the second pass reads no border any more.
    EXPECT_EQ(out.buf[8 * 20 + 9], 255);
}

TEST(AlphaMaskBlur, IntoItselfAndIntoAMaskOfAnotherSize)
{
    std::mt19937 rng(11);
    AlphaMask m = RandomMask(30, 21, rng);
    const std::vector<uint8_t> expected = ReferenceBlur(m, 2);
    AlphaMask other = MakeMask(30, 21, 9);  // same size: its buffer is reused
    ASSERT_EQ(m.Blur(2.0f, other), 0);
    EXPECT_EQ(Bytes(other), expected);
    AlphaMask small = MakeMask(3, 2, 9);
    ASSERT_EQ(m.Blur(2.0f, small), 0);
    EXPECT_EQ(Bytes(small), expected);
    ASSERT_EQ(m.Blur(2.0f, m), 0);
    EXPECT_EQ(Bytes(m), expected);
}

TEST(AlphaMaskBlur, NoRegionInsideTheBorderIsACheckedFailure)
{
    CapturedReports cap;
    const AlphaMask m = MakeMask(6, 40, 200);  // 6 < 2*3+1
    AlphaMask out;
    EXPECT_NE(m.Blur(3.0f, out), 0);
    ASSERT_EQ(cap.reports.size(), 1u);
    EXPECT_NE(cap.reports[0].find("ippiFilterBox_8u_C1R(b0+dlt,w,b1+dlt,w,roi,mask,anchor)"), std::string::npos);
    // The result is all border: zero, of the input's size.
    ASSERT_EQ(out.w, 6);
    ASSERT_EQ(out.h, 40);
    EXPECT_EQ(Bytes(out), std::vector<uint8_t>(240, 0));

    AlphaMask empty;
    EXPECT_NE(empty.Blur(1.0f, out), 0);
    EXPECT_EQ(cap.reports.size(), 2u);
    EXPECT_EQ(out.w, 0);
    EXPECT_EQ(empty.Blur(0.0f, out), 0);  // copying an empty mask is fine
}

// --- ownership and paste ---------------------------------------------------------

TEST(AlphaMask, InitFreeMoveAndSwap)
{
    AlphaMask a;
    EXPECT_EQ(a.Init(-1, 4), nullptr);
    EXPECT_NE(a.Init(0, 0), nullptr);  // empty but valid
    ASSERT_NE(a.Init(3, 2), nullptr);
    EXPECT_EQ(Bytes(a), std::vector<uint8_t>(6, 0));
    a.buf[5] = 7;
    AlphaMask b(std::move(a));
    EXPECT_EQ(a.buf, nullptr);
    EXPECT_EQ(b.w, 3);
    EXPECT_EQ(b.buf[5], 7);
    AlphaMask c = MakeMask(1, 1, 1);
    c.Swap(b);
    EXPECT_EQ(c.h, 2);
    EXPECT_EQ(b.w, 1);
    b = std::move(c);
    EXPECT_EQ(b.buf[5], 7);
    b.Free();
    EXPECT_EQ(b.buf, nullptr);
    EXPECT_EQ(b.w + b.h, 0);
}

TEST(AlphaMask, PasteIsClippedOnEverySide)
{
    AlphaMask src = MakeMask(4, 3);
    for (int i = 0; i < 12; ++i)
        src.buf[i] = static_cast<uint8_t>(i + 1);
    const IPoint offsets[] = {{1, 1}, {-2, -1}, {4, 3}, {-1, 2}, {3, -2}, {-4, 0}, {6, 0}, {-10, -10}};
    for (IPoint at : offsets) {
        AlphaMask dst = MakeMask(6, 5, 100);
        dst.Paste(src, at.x, at.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int sx = x - at.x, sy = y - at.y;
                const int expected = (sx >= 0 && sx < 4 && sy >= 0 && sy < 3) ? src.buf[sy * 4 + sx] : 100;
                ASSERT_EQ(dst.buf[y * 6 + x], expected) << "at " << at.x << "," << at.y << " pixel " << x << "," << y;
            }
    }
}

// --- paint-through -----------------------------------------------------------------

SImage Image(int w, int h, uint32_t color)
{
    SImage img;
    EXPECT_EQ(img.Create(w, h, color, 1), 1);
    return img;
}

TEST(AlphaMaskPaintTo, CopyModeExamples)
{
    AlphaMask m = MakeMask(3, 1);
    m.buf[0] = 255;
    m.buf[1] = 128;
    m.buf[2] = 0;
    SImage img = Image(3, 1, 0x12345678);
    m.PaintTo(img, {0, 0}, 0xFFFF0000, nullptr, PAINT_COPY);
    EXPECT_EQ(img.buf[0], 0xFFFF0000u);
    EXPECT_EQ(img.buf[1], 0x80800000u);
    EXPECT_EQ(img.buf[2], 0x12345678u);  // coverage 0 leaves the pixel
}

TEST(AlphaMaskPaintTo, EachModeOnOneMixedPixel)
{
    // Pixel 0x80402010 (premultiplied, half alpha), colour 0xC00080FF, mask 200:
    // v = 200*193 >> 8 = 150.
    const struct {
        int mode;
        uint32_t expected;
    } cases[] = {
        // alpha 128*106>>8 + 150 = 203; r 64 + (-64*150 >> 8) = 26 (flooring);
        // g 32 + (96*150>>8) = 88; b 16 + (239*150>>8) = 156
        {PAINT_OVER, 0xCB1A589Cu},
        // k = 128*150 = 19200; alpha 128 + 75; g 32 + (128*19200>>16) = 69; b 16 + 74 = 90
        {PAINT_BEHIND, 0xCB40455Au},
        // k = 151*128>>8 = 75; r 64*106>>8 = 26; g (32*106 + 128*75)>>8 = 50; b (16*106 + 255*75)>>8 = 81
        {PAINT_ATOP, 0x801A3251u},
    };
    for (const auto& c : cases) {
        AlphaMask m = MakeMask(1, 1, 200);
        SImage img = Image(1, 1, 0x80402010);
        m.PaintTo(img, {0, 0}, 0xC00080FF, nullptr, c.mode);
        EXPECT_EQ(img.buf[0], c.expected) << "mode " << c.mode;
    }
}

TEST(AlphaMaskPaintTo, BehindSparesOpaqueAndAtopSparesTransparentPixels)
{
    AlphaMask m = MakeMask(2, 1, 255);
    SImage img = Image(2, 1, 0);
    img.buf[0] = 0xFF102030;
    m.PaintTo(img, {0, 0}, 0xFFFFFFFF, nullptr, PAINT_BEHIND);
    EXPECT_EQ(img.buf[0], 0xFF102030u);
    EXPECT_EQ(img.buf[1], 0xFFFEFEFEu);  // 255*65280 >> 16 = 254

    img.buf[1] = 0;
    m.PaintTo(img, {0, 0}, 0xFFFFFFFF, nullptr, PAINT_ATOP);
    EXPECT_EQ(img.buf[1], 0u);
    EXPECT_EQ(img.buf[0], 0xFFFEFEFEu);
}

TEST(AlphaMaskPaintTo, ClipsToTheImageAndUsesTheTable)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    AlphaMask m = MakeMask(4, 4, 0);
    m.buf[9] = 255;  // table gives 0 here: image pixel (4, 1) stays
    SImage img = Image(5, 5, 0x11111111);
    m.PaintTo(img, {3, -1}, 0xFF00FF00, table, PAINT_COPY);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool painted = x >= 3 && y <= 2 && !(x == 4 && y == 1);
            EXPECT_EQ(img.buf[y * 5 + x], painted ? 0xFF00FF00u : 0x11111111u) << x << "," << y;
        }
}

TEST(AlphaMaskPaintTo, AtopWithTableTintsTheImageOutsideTheMask)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    table[0] = 100;
    AlphaMask m = MakeMask(2, 2, 255);  // table 0 inside: the mask area stays
    SImage img = Image(4, 3, 0x80402010);
    m.PaintTo(img, {1, 1}, 0xFF0000FF, table, PAINT_ATOP);
    // Tint outside, kind 3 with alpha 100: c' = (c*156 + a*(cc*101>>8)) >> 8.
    const uint32_t tinted = 0x80000000u | (((64 * 156) >> 8) << 16) | (((32 * 156) >> 8) << 8) |
                            ((16 * 156 + 128 * ((255 * 101) >> 8)) >> 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1;
            EXPECT_EQ(img.buf[y * 4 + x], inside ? 0x80402010u : tinted) << x << "," << y;
        }
}

// One pixel painted the slow way, as the modes define it.
uint32_t PaintedPixel(uint32_t p, int m, uint32_t color, const uint8_t* table, int mode)
{
    const int ca = color >> 24, cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    const int v = table ? table[m] : (m * (ca + 1)) >> 8;
    int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (v == 0 || (mode == PAINT_BEHIND && a == 255) || (mode == PAINT_ATOP && a == 0))
        return p;
    switch (mode) {
    case PAINT_COPY: r = cr * (v + 1) >> 8, g = cg * (v + 1) >> 8, b = cb * (v + 1) >> 8, a = v; break;
    case PAINT_OVER: a = (a * (256 - v) >> 8) + v, r += (cr - r) * v >> 8, g += (cg - g) * v >> 8, b += (cb - b) * v >> 8; break;
    case PAINT_BEHIND: {
        const int k = (256 - a) * v;
        r += cr * k >> 16, g += cg * k >> 16, b += cb * k >> 16, a += k >> 8;
        break;
    }
    default: {
        const int k = (v + 1) * a >> 8;
        r = (r * (256 - v) + cr * k) >> 8, g = (g * (256 - v) + cg * k) >> 8, b = (b * (256 - v) + cb * k) >> 8;
    }
    }
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The wide kernels against the pixel-by-pixel definition: every mode, with
// and without a table, rows of every length up to a few vectors at odd
// positions, pixels valid and not (colour above alpha), coverage with runs
// of zeros.
TEST(AlphaMaskPaintTo, EveryModeMatchesThePixelDefinition)
{
    std::mt19937 rng(7);
    uint8_t table[256];
    for (uint8_t& t : table)
        t = rng() % 3 ? static_cast<uint8_t>(rng()) : 0;
    table[0] = 0;
    for (int mode : {PAINT_COPY, PAINT_OVER, PAINT_BEHIND, PAINT_ATOP})
        for (const uint8_t* tab : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(table)})
            for (int width = 1; width <= 37; ++width) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << (tab ? " table" : "") << ", width " << width);
                AlphaMask m = MakeMask(width, 3);
                for (int i = 0; i < width * 3; ++i)
                    m.buf[i] = i % 11 < 4 ? 0 : static_cast<uint8_t>(rng());
                SImage img = Image(width + 3, 4, 0);
                for (int i = 0; i < img.w * img.h; ++i) {
                    const uint32_t kind = rng() % 4;
                    img.buf[i] = kind == 0 ? 0xFF000000u | (rng() & 0xFFFFFF) : kind == 1 ? 0 : static_cast<uint32_t>(rng());
                }
                const SImage before = [&] {
                    SImage copy = Image(img.w, img.h, 0);
                    std::memcpy(copy.buf, img.buf, img.ByteSize());
                    return copy;
                }();
                const uint32_t color = 0x80000000u | (rng() & 0x7FFFFFFF);
                m.PaintTo(img, {2, 1}, color, tab, mode);
                for (int y = 0; y < img.h; ++y)
                    for (int x = 0; x < img.w; ++x) {
                        const bool inMask = x >= 2 && x < 2 + width && y >= 1;
                        uint32_t want = before.buf[y * img.w + x];
                        if (inMask)
                            want = PaintedPixel(want, m.buf[(y - 1) * width + x - 2], color, tab, mode);
                        else if (mode == PAINT_ATOP && tab)
                            continue;  // tinted outside the mask, shown above
                        ASSERT_EQ(img.buf[y * img.w + x], want) << x << "," << y;
                    }
            }
}

// --- emboss shading ----------------------------------------------------------------

TEST(AlphaMaskEmbossShade, FlatMaskChangesNothing)
{
    AlphaMask m = MakeMask(8, 8, 255);
    int32_t height[256];
    for (int32_t& v : height)
        v = 40;
    SImage img = Image(8, 8, 0xC0604020);
    m.EmbossShade(img, {0, 0}, height, 3.0f, 0.7f);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(img.buf[i], 0xC0604020u);
}

TEST(AlphaMaskEmbossShade, LightsOneSideDarkensTheOtherAndFolds)
{
    // A mask that is 255 in columns 0..3; light along +x with distance 1.5
    // rounds to the offsets +2 and -2. Samples off the mask read height[0].
    AlphaMask m = MakeMask(8, 1, 0);
    std::memset(m.buf, 255, 4);
    int32_t height[256] = {};
    const struct {
        int32_t full;
        uint32_t lit, shaded;
    } cases[] = {
        // s = +100 at column 1: (255*100 + 128*156) >> 8 = 177; s = -100: 128*156 >> 8 = 78.
        {100, 0xFFB1B1B1u, 0xFF4E4E4Eu},
        // s = 300 folds to 210: (255*210 + 128*46) >> 8 = 232; s = -300 to -210: 23.
        {300, 0xFFE8E8E8u, 0xFF171717u},
    };
    for (const auto& c : cases) {
        height[255] = c.full;
        SImage img = Image(8, 1, 0xFF808080);
        img.buf[0] = 0;  // transparent pixels are skipped
        m.EmbossShade(img, {0, 0}, height, 1.5f, 0.0f);
        const uint32_t expected[8] = {0, c.lit, c.shaded, c.shaded, c.shaded, c.shaded, 0xFF808080u, 0xFF808080u};
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(img.buf[x], expected[x]) << "height " << c.full << " column " << x;
    }
}

}  // namespace
