// Overlay against a per-channel model of the five composition modes, and the
// clipping rules around the intersection. The composition tests run every
// kernel set the processor has, not only the one Overlay picks.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <tuple>

#include "imaging/OverlayKernels.h"
#include "imaging/SImage.h"

namespace {

// round(x*y/255) without floating point.
uint32_t Mul255(uint32_t x, uint32_t y) { return (2 * x * y + 255) / 510; }
uint32_t Sat(uint32_t v) { return v > 255 ? 255 : v; }

uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 255; }

uint32_t ModelPixel(uint32_t d, uint32_t s, int mode)
{
    const uint32_t as = s >> 24, ad = d >> 24;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t dc = Channel(d, c), sc = Channel(s, c);
        uint32_t v;
        switch (mode) {
        case 0: v = Sat(sc + Mul255(dc, 255 - as)); break;
        case 1: v = Mul255(dc, 255 - as); break;
        case 2: v = Mul255(dc, as); break;
        case 3: v = Sat(Mul255(sc, ad) + Mul255(dc, 255 - as)); break;
        case 4: v = Sat(dc + sc); break;
        default: v = Sat(dc + Mul255(sc, 255 - ad)); break;
        }
        out |= v << (8 * c);
    }
    return out;
}

// What `dst` must hold at (x, y) after `src` was overlaid at `pos` onto
// `before`: the model where the source covers it; elsewhere the old pixel, or
// nothing for a clipping mask, which keeps only what its source covers.
uint32_t ModelAt(const SImage& before, const SImage& src, IPoint pos, int mode, int x, int y)
{
    const uint32_t d0 = before.buf[y * before.w + x];
    const int sx = x - pos.x, sy = y - pos.y;
    if (sx >= 0 && sy >= 0 && sx < src.w && sy < src.h)
        return ModelPixel(d0, src.buf[sy * src.w + sx], mode);
    return mode == BLEND_CLIP ? 0 : d0;
}

// Premultiplied pixels with runs of transparent and opaque ones, so that the
// block shortcuts and the general path both get exercised.
void FillRandom(SImage& img, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9);
    int run = 0, runKind = 0;
    for (int i = 0; i < img.w * img.h; ++i) {
        if (run-- <= 0) {
            run = byte(rng) % 20;
            runKind = kind(rng);
        }
        uint32_t a = runKind == 0 ? 0 : runKind == 1 ? 255 : static_cast<uint32_t>(byte(rng));
        auto c = [&]() { return a == 0 ? 0u : static_cast<uint32_t>(byte(rng)) % (a + 1); };
        img.buf[i] = (a << 24) | (c() << 16) | (c() << 8) | c();
    }
}

// Whole blocks of `block` pixels of one kind (transparent, opaque,
// transparent alpha with colour left over, or random), so that every pairing
// of source and destination block shortcuts meets the exact model.
void FillBlocks(SImage& img, std::mt19937& rng, int block)
{
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
    int blockKind = 0;
    for (int i = 0; i < img.w * img.h; ++i) {
        if (i % block == 0)
            blockKind = kind(rng);
        const uint32_t a = blockKind == 0 || blockKind == 2 ? 0 : blockKind == 1 ? 255 : byte(rng);
        const uint32_t c = blockKind == 2 ? static_cast<uint32_t>(byte(rng)) * 0x010101u
                                          : a == 0 ? 0 : static_cast<uint32_t>(byte(rng) % (a + 1)) * 0x010101u;
        img.buf[i] = (a << 24) | c;
    }
}

class OverlayModes : public ::testing::TestWithParam<std::tuple<int, OverlayKernels>> {
protected:
    void SetUp() override
    {
        if (!OverlayKernelsRunHere(Kernels()))
            GTEST_SKIP() << "this processor lacks the instructions of these kernels";
    }
    static int Mode() { return std::get<0>(GetParam()); }
    static OverlayKernels Kernels() { return std::get<1>(GetParam()); }
    static int Overlay(SImage& dst, const SImage& src, IPoint pos, int mode)
    {
        return OverlayWith(dst, src, pos, mode, Kernels());
    }
};

TEST_P(OverlayModes, MatchesTheRoundedModelAtEveryPixel)
{
    const int mode = Mode();
    std::mt19937 rng(1234 + mode);
    SImage dst, src;
    ASSERT_TRUE(dst.Create(67, 41));
    ASSERT_TRUE(src.Create(45, 30));
    FillRandom(dst, rng);
    FillRandom(src, rng);
    SImage before;
    ASSERT_TRUE(dst.Copy(&before));
    const IPoint pos{29, -5};  // overhangs the right and top edges
    ASSERT_EQ(Overlay(dst, src, pos, mode), 1);
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
            const uint32_t d0 = before.buf[y * dst.w + x];
            ASSERT_EQ(dst.buf[y * dst.w + x], ModelAt(before, src, pos, mode, x, y))
                << std::hex << "mode " << mode << " at " << std::dec << x << "," << y << std::hex << " dst " << d0;
        }
}

// pixman's own operators on the same data give the same bytes.
TEST_P(OverlayModes, AgreesWithPixman)
{
    const int mode = Mode();
    std::mt19937 rng(99 + mode);
    SImage dst, src, ours;
    ASSERT_TRUE(dst.Create(130, 17));
    ASSERT_TRUE(src.Create(130, 17));
    FillRandom(dst, rng);
    FillRandom(src, rng);
    ASSERT_TRUE(dst.Copy(&ours));
    ASSERT_EQ(Overlay(ours, src, {0, 0}, mode), 1);
    const pixman_op_t ops[] = {PIXMAN_OP_OVER, PIXMAN_OP_OUT_REVERSE, PIXMAN_OP_IN_REVERSE, PIXMAN_OP_ATOP,
                               PIXMAN_OP_ADD, PIXMAN_OP_OVER_REVERSE};
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, src.w, src.h, src.buf, src.w * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, dst.w, dst.h, dst.buf, dst.w * 4);
    pixman_image_composite32(ops[(mode < 0 || mode > 4) ? 5 : mode], s, nullptr, d, 0, 0, 0, 0, 0, 0, dst.w, dst.h);
    pixman_image_unref(s);
    pixman_image_unref(d);
    EXPECT_EQ(std::memcmp(ours.buf, dst.buf, dst.ByteSize()), 0);
}

TEST_P(OverlayModes, BlockShortcutsMatchTheModel)
{
    const int mode = Mode();
    // Blocks of eight and of sixteen: the block sizes of the kernels.
    for (int block : {8, 16}) {
        std::mt19937 rng(555 + mode + block);
        SImage dst, src, before;
        ASSERT_TRUE(dst.Create(64, 64));
        ASSERT_TRUE(src.Create(64, 64));
        FillBlocks(dst, rng, block);
        FillBlocks(src, rng, block);
        ASSERT_TRUE(dst.Copy(&before));
        ASSERT_EQ(Overlay(dst, src, {0, 0}, mode), 1);
        for (int i = 0; i < dst.w * dst.h; ++i)
            ASSERT_EQ(dst.buf[i], ModelPixel(before.buf[i], src.buf[i], mode))
                << std::hex << "mode " << mode << " block " << std::dec << block << " at " << i << std::hex
                << " dst " << before.buf[i] << " src " << src.buf[i];
    }
}

// Every source width from 1 to 40 at an odd offset, so that each kernel's
// row ends (whole blocks, then the rest) meet the model.
TEST_P(OverlayModes, EveryRowEndMatchesTheModel)
{
    const int mode = Mode();
    std::mt19937 rng(777 + mode);
    for (int width = 1; width <= 40; ++width) {
        SImage dst, src, before;
        ASSERT_TRUE(dst.Create(45, 3));
        ASSERT_TRUE(src.Create(width, 2));
        FillRandom(dst, rng);
        FillRandom(src, rng);
        ASSERT_TRUE(dst.Copy(&before));
        const IPoint pos{3, 1};
        ASSERT_EQ(Overlay(dst, src, pos, mode), 1);
        for (int y = 0; y < dst.h; ++y)
            for (int x = 0; x < dst.w; ++x) {
                ASSERT_EQ(dst.buf[y * dst.w + x], ModelAt(before, src, pos, mode, x, y)) << "width " << width << " at " << x << "," << y;
            }
    }
}

// Rows composited on both cores land exactly as on this thread alone, at
// odd sizes and at placements that hang over every edge.
TEST_P(OverlayModes, BothCoresGiveTheSamePixelsAsOne)
{
    const int mode = Mode();
    std::mt19937 rng(4321 + mode);
    SImage before, src;
    ASSERT_TRUE(before.Create(203, 157));
    ASSERT_TRUE(src.Create(151, 133));
    FillRandom(before, rng);
    FillRandom(src, rng);
    for (IPoint pos : {IPoint{0, 0}, IPoint{27, 13}, IPoint{-31, -7}, IPoint{97, 61}, IPoint{-5, 101}, IPoint{130, -120}}) {
        SImage one, both;
        ASSERT_TRUE(before.Copy(&one));
        ASSERT_TRUE(before.Copy(&both));
        ASSERT_EQ(OverlayWith(one, src, pos, mode, Kernels(), OverlayThreads::One), 1);
        ASSERT_EQ(OverlayWith(both, src, pos, mode, Kernels(), OverlayThreads::Both), 1);
        ASSERT_EQ(std::memcmp(one.buf, both.buf, one.ByteSize()), 0) << "mode " << mode << " pos " << pos.x << "," << pos.y;
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, OverlayKernels>>& info)
{
    static const char* const kNames[] = {"Portable", "Avx2", "Avx512"};
    const int mode = std::get<0>(info.param);
    return "mode" + std::to_string(mode < 0 ? 9 : mode) + "_" + kNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(AllModes, OverlayModes,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4, 5, -1),
                                            ::testing::Values(OverlayKernels::Portable, OverlayKernels::Avx2,
                                                              OverlayKernels::Avx512)),
                         CaseName);

TEST(Overlay, SourceEntirelyOutsideChangesNothingInAnyMode)
{
    SImage dst, src;
    ASSERT_TRUE(dst.Create(10, 10, 0x80402010));
    ASSERT_TRUE(src.Create(4, 4, 0xFF00FF00));
    for (int mode : {0, 1, 2, 3, 4, 7})
        for (IPoint pos : {IPoint{10, 0}, IPoint{-4, 3}, IPoint{2, -4}, IPoint{3, 10}, IPoint{-50, -50}}) {
            EXPECT_EQ(dst.Overlay(src, pos, mode), 1);
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(dst.buf[i], 0x80402010u) << "mode " << mode << " pos " << pos.x << "," << pos.y;
        }
}

TEST(Overlay, ClippingMaskKeepsOnlyWhatTheSourceCovers)
{
    SImage dst, src;
    ASSERT_TRUE(dst.Create(8, 8, 0xFFFFFFFF));
    ASSERT_TRUE(src.Create(2, 2, 0x80000000));
    src.buf[3] = 0;
    ASSERT_EQ(dst.Overlay(src, {3, 4}, BLEND_CLIP), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t want = 0;
            if (x >= 3 && x < 5 && y >= 4 && y < 6)
                want = (x == 4 && y == 5) ? 0 : 0x80808080;
            EXPECT_EQ(dst.buf[y * 8 + x], want) << x << "," << y;
        }
}

// Above the size where Overlay splits its rows by itself, and with the part
// form, a large layer lands as on one thread.
TEST(Overlay, LargeLayersSplitByThemselvesGiveTheSamePixels)
{
    std::mt19937 rng(31);
    SImage before, src;
    ASSERT_TRUE(before.Create(1301, 1013));
    ASSERT_TRUE(src.Create(1207, 999));
    FillRandom(before, rng);
    FillRandom(src, rng);
    for (int mode : {0, 2, 4, 5})
        for (IPoint pos : {IPoint{-3, 9}, IPoint{95, -1}}) {
            SImage one, whole, part;
            ASSERT_TRUE(before.Copy(&one));
            ASSERT_TRUE(before.Copy(&whole));
            ASSERT_TRUE(before.Copy(&part));
            ASSERT_EQ(OverlayWith(one, src, pos, mode, OverlayKernels::Portable, OverlayThreads::One), 1);
            ASSERT_EQ(whole.Overlay(src, pos, mode), 1);
            ASSERT_EQ(part.OverlayPart(src, src.Bounds(), pos, mode), 1);
            ASSERT_EQ(std::memcmp(one.buf, whole.buf, one.ByteSize()), 0) << "mode " << mode << " pos " << pos.x;
            ASSERT_EQ(std::memcmp(one.buf, part.buf, one.ByteSize()), 0) << "mode " << mode << " pos " << pos.x;
        }
}

TEST(InkBounds, SmallestRectangleOfNonZeroPixels)
{
    SImage img;
    ASSERT_TRUE(img.Create(9, 7, 0));
    EXPECT_TRUE(img.InkBounds().IsEmpty());
    img.buf[2 * 9 + 3] = 0x00000001;  // colour without alpha is ink too
    EXPECT_EQ(img.InkBounds(), (IRect{3, 2, 4, 3}));
    img.buf[6 * 9 + 0] = 0x01000000;
    img.buf[4 * 9 + 8] = 0xFF102030;
    EXPECT_EQ(img.InkBounds(), (IRect{0, 2, 9, 7}));
    img.Fill(0xFFFFFFFF);
    EXPECT_EQ(img.InkBounds(), img.Bounds());
}

// A layer with empty margins composited through its ink alone lands exactly
// as the whole layer does, in every mode and at every placement, clipped or not.
TEST(OverlayPart, MatchesTheWholeSourceInEveryMode)
{
    std::mt19937 rng(7);
    SImage src, before;
    ASSERT_TRUE(src.Create(37, 29, 0));
    ASSERT_TRUE(before.Create(50, 40, 0));
    FillRandom(before, rng);
    SImage ink;
    ASSERT_TRUE(ink.Create(20, 13, 0));
    FillRandom(ink, rng);
    ink.buf[0] = 0x00000005;  // a corner that holds colour only
    ASSERT_TRUE(ink.Copy(src, {9, 11}));
    const IRect part = src.InkBounds();
    ASSERT_EQ(part, (IRect{9, 11, 29, 24}));
    for (int mode : {0, 1, 2, 3, 4, 5, -1})
        for (IPoint pos : {IPoint{3, 2}, IPoint{-12, -15}, IPoint{30, 20}, IPoint{-9, 25}}) {
            SImage whole, cut;
            ASSERT_TRUE(before.Copy(&whole));
            ASSERT_TRUE(before.Copy(&cut));
            EXPECT_EQ(whole.Overlay(src, pos, mode), cut.OverlayPart(src, part, pos, mode));
            ASSERT_EQ(std::memcmp(whole.buf, cut.buf, whole.ByteSize()), 0)
                << "mode " << mode << " pos " << pos.x << "," << pos.y;
        }
}

}  // namespace
