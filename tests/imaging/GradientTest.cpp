#include "imaging/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "imaging/AlphaMask.h"
#include "imaging/SImage.h"
#include "support/Reports.h"

namespace {

uint32_t A(uint32_t p) { return p >> 24; }
uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t B(uint32_t p) { return p & 0xFF; }

std::vector<uint32_t> Table(const Gradient& gd, int n, float opacity = 1)
{
    std::vector<uint32_t> table(static_cast<size_t>(n));
    EXPECT_TRUE(gd.ColorTable(table.data(), n, opacity));
    return table;
}

// The entry count of the mask painter for a gradient of length len.
int PaintSteps(float len) { return std::clamp(100 + static_cast<int>(1.5f * len), 10, 1000); }

const HslColor kRed{0, 240, 120};
const HslColor kBlue{160, 240, 120};
const HslColor kWhite{0, 0, 240};
const HslColor kBlack{0, 0, 0};

}  // namespace

// --- stop interpolator ------------------------------------------------------

TEST(CubIntTest, SmoothSegmentIsSmoothstep)
{
    CubInt smooth(2, 1);
    smooth.Add(0, 0);
    smooth.Add(1, 255);
    EXPECT_NEAR(smooth.Eval(0.25f), 39.84375f, 1e-4f);
    EXPECT_NEAR(smooth.Eval(0.5f), 127.5f, 1e-4f);
    EXPECT_FLOAT_EQ(smooth.Eval(0), 0);
    EXPECT_FLOAT_EQ(smooth.Eval(1), 255);
    // Smooth segments between inner stops keep zero slope at both ends too.
    CubInt inner(3, 1);
    inner.Add(0, 0);
    inner.Add(0.5f, 100);
    inner.Add(1, 0);
    EXPECT_NEAR(inner.Eval(0.25f), 50, 1e-3f);
    EXPECT_NEAR(inner.Eval(0.49f), 100, 0.2f);
}

// The smooth cubic's coefficients and its value, written out as the stored
// colour tables define them, in single precision: a t^3 + b t^2 + c t + d
// term by term. Short segments far from 0 are where other forms round apart.
TEST(CubIntTest, SmoothSegmentsEvaluateTermByTerm)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int compared = 0;
    for (int k = 0; k < 200; ++k) {
        const float x0 = next() * 0.9f, x1 = x0 + 0.005f + next() * 0.05f;
        const float y0 = next() * 255, y1 = next() * 255;
        CubInt cubic(2, 1);
        cubic.Add(x0, y0);
        cubic.Add(x1, y1);
        volatile float D = x0 * x0 * x0 - 3 * x1 * x0 * x0 - x1 * x1 * x1 + 3 * x0 * x1 * x1;
        volatile float a = -2 * (y0 - y1) / D;
        volatile float b = 3 * (y0 - y1) * (x0 + x1) / D;
        volatile float c = -6 * (y0 - y1) * x0 * x1 / D;
        volatile float d = (x0 * x0 * x0 * y1 - 3 * x0 * x0 * x1 * y1 - y0 * x1 * x1 * x1 + 3 * y0 * x0 * x1 * x1) / D;
        for (int i = 0; i <= 16; ++i) {
            const float t = x0 + (x1 - x0) * static_cast<float>(i) / 16;
            if (t > x1)
                continue;
            volatile float cube = a * t * t * t;
            volatile float square = b * t * t;
            volatile float line = c * t;
            volatile float sum = cube + square;
            sum = sum + line;
            sum = sum + d;
            // The expanded D cancels to 0 on the shortest segments: NaN, which
            // the colour table clamps to 0, must come out the same way.
            const float got = cubic.Eval(t);
            if (std::isnan(sum))
                ASSERT_TRUE(std::isnan(got)) << "segment " << x0 << ".." << x1 << " at " << t;
            else
                ASSERT_EQ(got, sum) << "segment " << x0 << ".." << x1 << " at " << t;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
}

TEST(CubIntTest, StraightSegmentsHardEdgesAndOutside)
{
    // 0 -> 100 over [0.2, 0.5], a hard edge to 200 at 0.5, 200 -> 0 over [0.5, 0.9].
    CubInt straight(4, 0);
    straight.Add(0.2f, 0);
    straight.Add(0.5f, 100);
    straight.Add(0.5f, 200);
    straight.Add(0.9f, 0);
    struct Case {
        float t;
        float y;
    } cases[] = {
        {0.0f, 0},      // before the first point: the first y
        {0.35f, 50},    // linear inside a segment
        {0.499f, 99.666f},
        {0.5f, 100},    // at the edge: the earlier segment
        {0.501f, 199.5f},  // after the edge: the later segment
        {0.7f, 100},
        {1.0f, 0},      // after the last point: the last y
    };
    for (const Case& c : cases)
        EXPECT_NEAR(straight.Eval(c.t), c.y, 1e-3f) << "t = " << c.t;
}

TEST(CubIntTest, MisuseIsReportedNotFatal)
{
    CapturedReports catcher;
    CubInt partial(3, 0);
    partial.Add(0, 1);
    partial.Add(1, 2);
    (void)partial.Eval(0.5f);
    partial.Add(2, 3);
    partial.Add(3, 4);  // beyond the capacity: ignored
    EXPECT_NEAR(partial.Eval(1.5f), 2.5f, 1e-5f);
    ASSERT_EQ(catcher.reports.size(), 2u);
    EXPECT_NE(catcher.reports[0].find("cur==ns"), std::string::npos);
    EXPECT_NE(catcher.reports[1].find("cur<=ns"), std::string::npos);
}

// --- record -----------------------------------------------------------------------

TEST(GradientTest, DefaultRecordCopyAndEquality)
{
    const Gradient gd;
    ASSERT_EQ(gd.colors.size(), 2u);
    ASSERT_EQ(gd.opacs.size(), 2u);
    EXPECT_EQ(gd.smooth, 0);
    EXPECT_EQ(gd.colors[0].lightness, 240);
    EXPECT_EQ(gd.colors[1].lightness, 0);
    EXPECT_EQ(gd.colors[1].position, 1);
    EXPECT_EQ(gd.opacs[0].opacity, 1);
    EXPECT_EQ(gd.colors[0].opacity, 0);  // colour stops leave opacity at 0
    EXPECT_EQ(gd.opacs[0].lightness, 0);  // opacity stops leave the colour at 0

    Gradient copy = gd;
    EXPECT_TRUE(copy == gd);
    copy.area = {1, 2, 3, 4};  // preview geometry is not part of equality
    copy.opacs[0].hue = 50;    // nor are the unused fields
    EXPECT_TRUE(copy == gd);

    Gradient changed = gd;
    changed.smooth = 1;
    EXPECT_FALSE(changed == gd);
    changed = gd;
    changed.opacs[1].opacity = 0.5f;
    EXPECT_FALSE(changed == gd);
    changed = gd;
    changed.colors[0].saturation = 1;
    EXPECT_FALSE(changed == gd);
    changed = gd;
    changed.AddPair(0.5f, 1, kRed);
    EXPECT_FALSE(changed == gd);
}

// --- colour table -------------------------------------------------------------------

TEST(GradientTest, ColorTableMiddleIsAverage)
{
    Gradient gd(kWhite, 1, kBlack, 0);
    const std::vector<uint32_t> table = Table(gd, 3);
    EXPECT_EQ(table[0], 0xFFFFFFFFu);
    // A = 127.5, each colour channel 127.5 * 127.5 / 255 = 63.75, all truncated.
    EXPECT_EQ(table[1], 0x7F3F3F3Fu);
    EXPECT_EQ(table[2], 0x00000000u);
    // The opacity factor scales alpha; the colour follows premultiplied.
    EXPECT_EQ(Table(gd, 3, 0.5f)[0], 0x7F7F7F7Fu);
}

TEST(GradientTest, ColorTableHardEdgeAndUnsortedStops)
{
    Gradient gd;
    gd.ClearStops();
    // Stored out of order on purpose: the table sorts its own copy.
    gd.AddPair(1, 1, kBlue);
    gd.AddPair(0.5f, 1, kRed);
    gd.AddPair(0, 1, kRed);
    gd.colors.insert(gd.colors.begin() + 2, {0.5f, 0, kBlue.h, kBlue.s, kBlue.l, 0});
    const std::vector<uint32_t> table = Table(gd, 11);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(table[i], 0xFFFF0000u) << i;
    for (int i = 6; i <= 10; ++i)
        EXPECT_EQ(table[i], 0xFF0000FFu) << i;
}

TEST(GradientTest, ColorTableOfUnusableGradientIsReported)
{
    CapturedReports catcher;
    Gradient gd;
    gd.colors.pop_back();
    uint32_t table[4] = {1, 2, 3, 4};
    EXPECT_FALSE(gd.ColorTable(table, 4, 1));
    EXPECT_EQ(table[0], 1u);
    ASSERT_EQ(catcher.reports.size(), 1u);
    EXPECT_NE(catcher.reports[0].find("nc>1"), std::string::npos);

    gd = Gradient();
    gd.opacs.resize(1);
    EXPECT_FALSE(gd.ColorTable(table, 4, 1));
    ASSERT_EQ(catcher.reports.size(), 2u);
    EXPECT_NE(catcher.reports[1].find("no>1"), std::string::npos);
}

// --- paint through mask ---------------------------------------------------------------

namespace {

// A gradient whose table entries differ from their neighbours, so that a
// painted pixel names the entry it came from.
Gradient DistinctRamp() { return Gradient(kBlack, 1, kWhite, 1); }

struct Canvas {
    SImage img;
    AlphaMask mask;
    Canvas(int w, int h, uint8_t coverage, uint32_t fill = 0)
    {
        EXPECT_TRUE(img.Create(w, h, fill, 1));
        EXPECT_NE(mask.Init(w, h), nullptr);
        std::memset(mask.buf, coverage, static_cast<size_t>(w) * h);
    }
    uint32_t At(int x, int y) const { return img.buf[y * img.w + x]; }
};

}  // namespace

TEST(GradientPaintTest, LinearIndexMatchesProjection)
{
    // len 10 along x: n = 115, sx = 11.5 * 65536 exactly, so the index is
    // floor(11.5 u + 0.5) and can be checked exactly.
    const Gradient gd = DistinctRamp();
    const int n = PaintSteps(10);
    ASSERT_EQ(n, 115);
    const std::vector<uint32_t> table = Table(gd, n + 1);
    Canvas c(32, 4, 255);
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {8.25f, 1, 0}, {18.25f, 1, 0}, 1, PAINT_COPY, false);
    for (int x = 0; x < 32; ++x) {
        const int u = x - 8;  // origin rounded half away: 8.25 -> 8
        const int expected = std::clamp(static_cast<int>(std::floor(11.5 * u + 0.5)), 0, n);
        EXPECT_EQ(c.At(x, 2), table[expected]) << "x = " << x;
    }
    // Before the start point (negative projection): entry 0; past the end: entry n.
    EXPECT_EQ(c.At(0, 0), table[0]);
    EXPECT_EQ(c.At(31, 3), table[n]);
}

TEST(GradientPaintTest, RadialIndexFollowsDistance)
{
    const Gradient gd = DistinctRamp();
    const float len = 40;
    const int n = PaintSteps(len);
    const std::vector<uint32_t> table = Table(gd, n + 1);
    Canvas c(96, 96, 255);
    const int cx = 30, cy = 35;
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {cx + 0.25f, cy - 0.25f, 0}, {cx + 24.25f, cy + 31.75f, 0}, 1, PAINT_COPY,
                        true);
    EXPECT_EQ(c.At(cx, cy), table[0]);  // the start point takes entry 0
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            const double distance = std::hypot(x - cx, y - cy);
            const uint32_t px = c.At(x, y);
            if (distance >= len) {
                ASSERT_EQ(px, table[n]) << x << "," << y;
                continue;
            }
            // The table square root is within one entry of the exact distance.
            const int ref = static_cast<int>(std::lround(distance * n / len));
            bool near = false;
            for (int k = std::max(0, ref - 1); k <= std::min(n, ref + 1); ++k)
                near = near || px == table[k];
            ASSERT_TRUE(near) << x << "," << y << " ref " << ref;
        }
    }
}

TEST(GradientPaintTest, FarPixelsStayAtTheEndEntry)
{
    // Far from the origin the 32-bit products of the classic form wrap around;
    // these pixels must still take the end entry.
    const Gradient gd = DistinctRamp();
    const int n = PaintSteps(10);
    const std::vector<uint32_t> table = Table(gd, n + 1);
    for (bool radial : {false, true}) {
        Canvas c(16, 16, 255);
        gd.PaintThroughMask(c.img, c.mask, {0, 0}, {-70000, 5, 0}, {-69990, 5, 0}, 1, PAINT_COPY, radial);
        for (int i = 0; i < 16 * 16; ++i)
            ASSERT_EQ(c.img.buf[i], table[n]) << "radial " << radial << " pixel " << i;
    }
}

TEST(GradientPaintTest, DegenerateAndDisjointPaintNothing)
{
    const Gradient gd = DistinctRamp();
    Canvas c(8, 8, 255, 0x80402010);
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {3, 3, 1}, {3, 3, 1}, 1, PAINT_COPY, false);
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {3, 3, NAN}, {9, 3, 0}, 1, PAINT_COPY, true);
    gd.PaintThroughMask(c.img, c.mask, {8, 0}, {0, 0, 0}, {9, 3, 0}, 1, PAINT_COPY, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(c.img.buf[i], 0x80402010u);
    // The z difference alone makes a length: painting happens.
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {3, 3, 0}, {3, 3, 5}, 1, PAINT_COPY, true);
    EXPECT_NE(c.At(0, 0), 0x80402010u);
}

namespace {

// Float Porter-Duff model of the four paint modes: Q scaled by coverage m goes
// copy / over / behind / atop the pixel. All values premultiplied, 0..1.
void ModelPaint(const double q[4], const double p[4], double m, int mode, double out[4])
{
    const double qa = q[3] * m;
    const double a = p[3];
    for (int k = 0; k < 4; ++k) {
        const double qs = q[k] * m;
        switch (mode) {
        case PAINT_COPY: out[k] = qs; break;
        case PAINT_OVER: out[k] = qs + p[k] * (1 - qa); break;
        case PAINT_BEHIND: out[k] = p[k] + qs * (1 - a); break;
        default: out[k] = k == 3 ? a : qs * a + p[k] * (1 - qa); break;
        }
    }
}

void Unpack(uint32_t px, double v[4])
{
    v[0] = R(px) / 255.0;
    v[1] = G(px) / 255.0;
    v[2] = B(px) / 255.0;
    v[3] = A(px) / 255.0;
}

}  // namespace

TEST(GradientPaintTest, PaintModesAgreeWithFloatModel)
{
    // A translucent, coloured ramp over random premultiplied pixels and coverage.
    Gradient gd(kRed, 0.3f, kBlue, 1);
    gd.AddPair(0.5f, 0.7f, HslColor{80, 200, 100});
    gd.smooth = 1;
    const int w = 24, h = 12;
    const int n = PaintSteps(16);
    const std::vector<uint32_t> table = Table(gd, n + 1, 0.9f);
    std::mt19937 rng(1234);
    for (int mode = PAINT_COPY; mode <= PAINT_ATOP; ++mode) {
        Canvas c(w, h, 0);
        std::vector<uint32_t> before(static_cast<size_t>(w) * h);
        for (int i = 0; i < w * h; ++i) {
            const uint32_t a = i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : rng() % 256;
            const uint32_t r = a ? rng() % (a + 1) : 0, g = a ? rng() % (a + 1) : 0, b = a ? rng() % (a + 1) : 0;
            c.img.buf[i] = before[i] = a << 24 | r << 16 | g << 8 | b;
            c.mask.buf[i] = static_cast<uint8_t>(i % 3 == 0 ? 255 : i % 11 == 0 ? 0 : rng() % 256);
        }
        gd.PaintThroughMask(c.img, c.mask, {0, 0}, {2, 0, 0}, {18, 0, 0}, 0.9f, mode, false);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                const uint32_t m = c.mask.buf[i];
                const uint32_t was = before[i];
                const uint32_t now = c.img.buf[i];
                const bool untouched = m == 0 || (mode == PAINT_BEHIND && A(was) == 255) ||
                                       (mode == PAINT_ATOP && A(was) == 0);
                if (untouched) {
                    ASSERT_EQ(now, was) << "mode " << mode << " at " << x << "," << y;
                    continue;
                }
                // Linear horizontal gradient: the index depends on x only (sx = 7.75 * 65536).
                const int index = std::clamp(static_cast<int>(std::floor((x - 2) * n / 16.0 + 0.5)), 0, n);
                const uint32_t Q = table[index];
                if (m == 255 && (mode == PAINT_COPY || (mode == PAINT_OVER && A(Q) == 255))) {
                    ASSERT_EQ(now, Q);
                    continue;
                }
                double q[4], p[4], expected[4], got[4];
                Unpack(Q, q);
                Unpack(was, p);
                Unpack(now, got);
                ModelPaint(q, p, m / 255.0, mode, expected);
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(got[k] * 255, expected[k] * 255, 3.0)
                        << "mode " << mode << " channel " << k << " at " << x << "," << y << " m " << m << " Q "
                        << std::hex << Q << " was " << was << " now " << now;
            }
        }
    }
}

TEST(GradientPaintTest, MaskIsClippedToTheImage)
{
    const Gradient gd = DistinctRamp();
    SImage img;
    ASSERT_TRUE(img.Create(10, 10, 0, 1));
    AlphaMask mask;
    ASSERT_NE(mask.Init(6, 6), nullptr);
    std::memset(mask.buf, 255, 36);
    gd.PaintThroughMask(img, mask, {7, -3}, {0, 0, 0}, {5, 5, 0}, 1, PAINT_COPY, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(img.buf[y * 10 + x] != 0, x >= 7 && y < 3) << x << "," << y;
}

// --- merged stops ------------------------------------------------------------------------

TEST(GradientTest, MergedStopsUnitePositionsWithStraightValues)
{
    Gradient gd(kRed, 1, kBlue, 0);
    gd.smooth = 1;  // ignored: vector gradients interpolate straight
    gd.colors.push_back({0.504f, 0, 0, 0, 240, 0});  // rounds to 50
    gd.opacs.insert(gd.opacs.begin(), {0.25f, 0.5f, 0, 0, 0, 0});
    gd.opacs.push_back({0.5f, 0.2f, 0, 0, 0, 0});
    std::vector<MergedStop> stops;
    gd.MergedStops(stops);
    ASSERT_EQ(stops.size(), 4u);
    const float positions[] = {0, 0.25f, 0.5f, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(stops[i].position, positions[i]);
    EXPECT_FLOAT_EQ(stops[0].red, 1);
    EXPECT_FLOAT_EQ(stops[0].opacity, 1);
    EXPECT_NEAR(stops[1].opacity, 0.5f, 1e-6f);
    EXPECT_NEAR(stops[1].red, 1, 1e-6f);  // red -> white keeps red at 1
    EXPECT_NEAR(stops[1].green, 0.25f / 0.504f, 1e-5f);
    EXPECT_NEAR(stops[2].opacity, 0.2f, 1e-6f);
    EXPECT_NEAR(stops[3].blue, 1, 1e-6f);
    EXPECT_NEAR(stops[3].red, 0, 1e-6f);
    EXPECT_NEAR(stops[3].opacity, 0, 1e-6f);

    CapturedReports catcher;
    gd.colors.resize(1);
    gd.MergedStops(stops);
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(catcher.reports.size(), 1u);
}

// --- text form ---------------------------------------------------------------------------

TEST(GradientTest, TextForm)
{
    std::string text = "gd:[";
    Gradient().AppendText(text);
    EXPECT_EQ(text, "gd:[[0,0,100,1.00,0.00],[0,0,0,1.00,1.00]");

    struct Case {
        const char* name;
        Gradient gd;
        const char* text;
    };
    Gradient middle;
    middle.colors = {{0.5f, 0, 120, 240, 120, 0}};
    middle.opacs[0].opacity = 0.3f;
    middle.opacs[1].opacity = 0.7f;
    Gradient far;  // the only opacity stops lie exactly 1.0 from the first colour stop
    far.opacs = {{1, 0.5f, 0, 0, 0, 0}, {1, 0.25f, 0, 0, 0, 0}};
    Gradient degrees;
    degrees.colors = {{0.2f, 0, 239, 120, 60, 0}, {0.8f, 0, 80, 12, 228, 0}};
    const Case cases[] = {
        {"equal distances take the first stop", middle, "[181,100,50,0.30,0.50]"},
        {"nothing nearer than 1.0 is opaque", far, "[0,0,100,1.00,0.00],[0,0,0,0.50,1.00]"},
        {"degrees and percent rounded", degrees, "[360,50,25,1.00,0.20],[121,5,95,1.00,0.80]"},
    };
    for (const Case& c : cases) {
        std::string out;
        c.gd.AppendText(out);
        EXPECT_EQ(out, c.text) << c.name;
    }
}

// --- archive form --------------------------------------------------------------------------

TEST(GradientArchiveTest, RoundTrip)
{
    Gradient gd(kRed, 0.25f, kBlue, 1);
    gd.AddPair(0.375f, 0.5f, HslColor{12.5f, 99, 17});
    gd.opacs.push_back({0.9f, 0.1f, 0, 0, 0, 0});
    gd.smooth = 1;
    Archive out;
    gd.Write(out);
    EXPECT_EQ(out.Data().size(), 16u + 3 * 16 + 4 * 8);

    Archive in(out.Data());
    Gradient back;
    back.Read(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_TRUE(back == gd);
    EXPECT_EQ(back.colors[2].opacity, 0);
    EXPECT_EQ(back.opacs[3].hue, 0);
}

namespace {

std::vector<uint8_t> Record(std::initializer_list<int32_t> header, std::initializer_list<float> values)
{
    Archive ar;
    for (int32_t v : header)
        ar.WriteInt32(v);
    for (float v : values)
        ar.WriteFloat(v);
    return ar.TakeData();
}

}  // namespace

TEST(GradientArchiveTest, HostileRecordsAreRefusedWithoutChange)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"newer version", Record({2, 1, 2, 2}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1})},
        {"truncated header", Record({1, 0, 2}, {})},
        {"truncated stops", Record({1, 0, 2, 2}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"huge counts", Record({1, 0, 0x7FFFFFFF, 0x7FFFFFFF}, {0, 0, 0, 0})},
        {"negative count", Record({1, 0, -1, 2}, {0, 1, 1, 1})},
        {"single colour stop", Record({1, 0, 1, 2}, {0, 0, 0, 0, 0, 1, 1, 1})},
        {"no opacity stops", Record({1, 0, 2, 0}, {0, 0, 0, 0, 1, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        Gradient gd;
        const Gradient original = gd;
        Archive in(c.bytes);
        EXPECT_THROW(gd.Read(in), ArchiveError) << c.name;
        EXPECT_EQ(gd.colors.size(), 2u) << c.name;
        EXPECT_TRUE(gd.colors[0].lightness == original.colors[0].lightness) << c.name;
    }
    // A newer version throws after the header (smooth flag kept) and before any stop.
    Gradient gd;
    Archive in(Record({2, 1, 2, 2}, {0, 0, 0, 0}));
    EXPECT_THROW(gd.Read(in), ArchiveError);
    EXPECT_EQ(in.Position(), 16u);
    EXPECT_EQ(gd.smooth, 1);
    EXPECT_TRUE(gd.IsUsable());
}

TEST(GradientArchiveTest, DamagedValuesAreRepairedForPainting)
{
    CapturedReports catcher;
    const float inf = INFINITY;
    // Out-of-order stops, positions outside 0..1, NaN and infinite values.
    Archive in(Record({0, 1, 3, 2}, {1.5f, 500, -3, NAN,  //
                                     NAN, inf, 120, 240,  //
                                     -inf, 20, NAN, 60,   //
                                     2, -0.5f, NAN, 7}));
    Gradient gd;
    gd.Read(in);
    ASSERT_EQ(gd.colors.size(), 3u);
    EXPECT_EQ(gd.colors[0].position, 1);
    EXPECT_EQ(gd.colors[0].hue, 239);
    EXPECT_EQ(gd.colors[0].saturation, 0);
    EXPECT_EQ(gd.colors[0].lightness, 0);
    EXPECT_EQ(gd.colors[1].position, 0);
    EXPECT_EQ(gd.colors[2].position, 0);
    EXPECT_EQ(gd.opacs[0].position, 1);
    EXPECT_EQ(gd.opacs[0].opacity, 0);
    EXPECT_EQ(gd.opacs[1].opacity, 1);
    for (const GradStop& s : gd.colors)
        EXPECT_TRUE(s.position >= 0 && s.position <= 1 && s.hue >= 0 && s.hue <= 239);

    // Whatever was accepted paints without a report.
    uint32_t table[16];
    EXPECT_TRUE(gd.ColorTable(table, 16, 1));
    Canvas c(8, 8, 200, 0x80808080);
    gd.PaintThroughMask(c.img, c.mask, {0, 0}, {1, 1, 0}, {6, 5, 0}, 1, PAINT_OVER, true);
    std::vector<MergedStop> stops;
    gd.MergedStops(stops);
    std::string text;
    gd.AppendText(text);
    EXPECT_TRUE(catcher.reports.empty());
}

// --- preview fill ---------------------------------------------------------------------------

TEST(GradientPreviewTest, FillsAreaFromStartToEnd)
{
    Gradient gd(kWhite, 1, kBlack, 1);
    gd.area = {2, 1, 40, 3};
    gd.start = {4, 0};
    gd.end = {20, 0};
    const int n = 24;  // ceil(1.5 * 16)
    const std::vector<uint32_t> table = Table(gd, n + 1);
    SImage img;
    ASSERT_TRUE(img.Create(32, 4, 0x11223344, 1));
    gd.PreviewFill(img);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t px = img.buf[y * 32 + x];
            if (y < 1 || y >= 3 || x < 2) {
                ASSERT_EQ(px, 0x11223344u) << x << "," << y;
                continue;
            }
            // sx = 1.5 * 65536 exactly; no half-entry offset in the preview.
            const int index = std::clamp(((x - 4) * 98304) >> 16, 0, n);
            ASSERT_EQ(px, table[index]) << x << "," << y;
        }
    }

    // Translucent entries composite over the pixel; start == end draws nothing.
    Gradient glass(kWhite, 0.5f, kWhite, 0.5f);
    glass.area = {0, 0, 2, 1};
    glass.start = {0, 0};
    glass.end = {10, 0};
    ASSERT_TRUE(img.Create(2, 1, 0xFF000000, 1));
    glass.PreviewFill(img);
    EXPECT_EQ(img.buf[0], 0xFF7F7F7Fu);  // 0x7F + (0xFF * 129 >> 8) = 255 alpha
    glass.end = glass.start;
    img.buf[1] = 0xFF000000;
    glass.PreviewFill(img);
    EXPECT_EQ(img.buf[1], 0xFF000000u);
}
