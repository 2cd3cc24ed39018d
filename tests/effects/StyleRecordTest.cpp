// The style record: shown/stored conversions through key paths, defaults,
// equality that ignores what cannot show, copy, archive and JSON forms, and
// the text description.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "effects/StyleRecord.h"

namespace {

// Everything a shape carries, routed by key path the way a selected shape
// routes it: the seven blocks, gloss and reflection, the general fields.
struct Styled {
    // Receives every path whose middle part is not reflect, glitter or general, so ShapeStyle gets
    // both the block name and the field name and picks the block itself.
    ShapeStyle shape;
    FiReflect reflect;
    FiGlitter glitter;
    StyleGeneral general;

    // Returns false for paths with fewer than three parts or with a root other than styles, and
    // ignores any parts after the third. Otherwise it returns the block's own answer, which the
    // tests below show follows the block's enable state rather than whether the field exists.
    bool Get(std::string_view path, StyleValue& out) const
    {
        const auto parts = SplitKeyPath(path);
        if (parts.size() < 3 || parts[0] != "styles")
            return false;
        // The three single blocks take only the field name. An unknown block name falls through to
        // the shape, which answers false.
        if (parts[1] == "reflect")
            return reflect.GetValue(parts[2], out);
        if (parts[1] == "glitter")
            return glitter.GetValue(parts[2], out);
        if (parts[1] == "general")
            return general.GetValue(parts[2], out);
        return shape.GetValue(parts[1], parts[2], out);
    }
    // Uses the same routing as Get but reports nothing. A rejected path, an unknown field or a
    // value of the wrong kind all leave the record as it was, so the tests check the stored field
    // afterwards.
    void Set(std::string_view path, const StyleValue& value)
    {
        const auto parts = SplitKeyPath(path);
        if (parts.size() < 3 || parts[0] != "styles")
            return;
        if (parts[1] == "reflect")
            reflect.SetValue(parts[2], value);
        else if (parts[1] == "glitter")
            glitter.SetValue(parts[2], value);
        else if (parts[1] == "general")
            (void)general.SetValue(parts[2], value);
        else
            (void)shape.SetValue(parts[1], parts[2], value);
    }
    // Ignores Get's result, so a switched-off block still shows its value; the defaults table
    // relies on this because every enable in it is 0. A value not held as an int yields INT_MIN,
    // which no expected row uses, so a misrouted path fails the comparison.
    int Shown(std::string_view path) const
    {
        StyleValue out;
        Get(path, out);
        const int* v = std::get_if<int>(&out);
        return v ? *v : std::numeric_limits<int>::min();
    }
};

// Writes into a fresh Archive and returns its bytes, so each byte comparison starts from an empty
// buffer.
std::vector<uint8_t> Bytes(const std::function<void(Archive&)>& write)
{
    Archive ar;
    write(ar);
    return ar.TakeData();
}

}  // namespace

TEST(StyleRecord, SplitKeyPathKeepsAtMostTenParts)
{
    EXPECT_EQ(SplitKeyPath("styles.outshad.enable"),
              (std::vector<std::string_view>{"styles", "outshad", "enable"}));
    // The tenth part keeps the unsplit remainder, so a twelve-part path ends in "j.k.l".
    EXPECT_EQ(SplitKeyPath("a.b.c.d.e.f.g.h.i.j.k.l").back(), "j.k.l");
    EXPECT_EQ(SplitKeyPath("a.b.c.d.e.f.g.h.i.j.k.l").size(), 10u);
    // An empty path still yields one part, not none.
    EXPECT_EQ(SplitKeyPath("").size(), 1u);
}

// The shown value of every numeric field of a newly constructed object.
TEST(StyleRecord, DefaultsShowAsTheFormsShowThem)
{
    // Each shown value is the integer a form displays, not the stored float. For example, the drop
    // shadow's stored size 2 shows as 8 and its stored opacity 0.3 shows as 30, as the later tests
    // confirm.
    const struct {
        const char* path;
        int shown;
    } rows[] = {
        {"styles.general.opacity", 100}, {"styles.general.blend", 0},     {"styles.general.embolden", 0},
        {"styles.general.blur", 0},      {"styles.gradient.fill", 0},     {"styles.gradient.opacity", 100},
        {"styles.gradient.angle", 90},   {"styles.gradient.scale", 100},  {"styles.gradient.horg", 0},
        {"styles.gradient.vorg", 0},     {"styles.stroke.enable", 0},     {"styles.stroke.style", 1},
        {"styles.stroke.fill", 0},       {"styles.stroke.opacity", 100},  {"styles.stroke.size", 5},
        {"styles.stroke.gangle", 0},     {"styles.stroke.gscale", 100},   {"styles.outshad.enable", 0},
        {"styles.outshad.opacity", 30},  {"styles.outshad.size", 8},      {"styles.outshad.spread", 0},
        {"styles.outshad.distance", 3},  {"styles.outshad.angle", 30},    {"styles.outglow.enable", 0},
        {"styles.outglow.opacity", 75},  {"styles.outglow.size", 20},     {"styles.outglow.spread", 0},
        {"styles.inshad.enable", 0},     {"styles.inshad.opacity", 50},   {"styles.inshad.size", 4},
        {"styles.inshad.choke", 50},     {"styles.inshad.distance", 2},   {"styles.inshad.angle", 45},
        {"styles.inglow.enable", 0},     {"styles.inglow.opacity", 75},   {"styles.inglow.size", 4},
        {"styles.inglow.choke", 50},     {"styles.inglow.style", 0},      {"styles.emboss.enable", 0},
        {"styles.emboss.depth", 100},    {"styles.emboss.size", 1},       {"styles.emboss.angle", 90},
        {"styles.emboss.soften", 1},     {"styles.emboss.contour", 3},    {"styles.glitter.enable", 0},
        {"styles.glitter.opacity", 50},  {"styles.glitter.rotate", 0},    {"styles.glitter.grad", 50},
        {"styles.glitter.grada", 0},     {"styles.reflect.enable", 0},    {"styles.reflect.opacity", 25},
        {"styles.reflect.size", 50},     {"styles.reflect.pos", 0},
    };
    // Shown reads through the key paths, so this table also checks that each path reaches its
    // block.
    const Styled s;
    for (const auto& row : rows)
        EXPECT_EQ(s.Shown(row.path), row.shown) << row.path;

    // On the scale RgbToHsl uses below, {0, 240, 120} is fully saturated red. The default
    // gradients run between lightness 240 (white) and 0 (black).
    const Styled d;
    EXPECT_EQ(d.shape.grad.color, (HslColor{0, 240, 120}));
    EXPECT_EQ(d.shape.outglow.color, (HslColor{0, 240, 120}));
    EXPECT_EQ(d.shape.inglow.color, (HslColor{0, 120, 240}));
    EXPECT_EQ(d.shape.grad.gd, Gradient(HslColor{0, 0, 240}, 1, HslColor{0, 0, 0}, 1));
    EXPECT_EQ(d.shape.stroke.gd, Gradient(HslColor{0, 0, 0}, 1, HslColor{0, 0, 240}, 1));
    // The gloss curve's end points sit at x = -1000 and x = 1000, both on y = 500.
    EXPECT_EQ(d.glitter.pts[0], (Point3f{-1000, 500, 0}));
    EXPECT_EQ(d.glitter.pts[3], (Point3f{1000, 500, 0}));
}

// Set a shown value, check what is stored and what shows again.
TEST(StyleRecord, KeyPathSetStoresAndGetShows)
{
    // Stored units differ from shown ones, and each row traces one conversion. Shadow size 9
    // stores 2.25, a quarter; emboss depth 150 stores 382.5, times 2.55; gloss opacity 50 stores
    // 120, times 2.4. Reflection position -100 stores -0.25 and gradient origin -100 stores -1.
    // Angles go from degrees to radians, while stroke size and general blur are stored as shown.
    const struct {
        const char* path;
        int set;
        std::function<double(const Styled&)> stored;
        double expectStored;
        int expectShown;
    } rows[] = {
        {"styles.outshad.size", 9, [](const Styled& s) { return s.shape.outshad.size; }, 2.25, 9},
        {"styles.outshad.size", 0, [](const Styled& s) { return s.shape.outshad.size; }, 0, 0},
        {"styles.emboss.depth", 150, [](const Styled& s) { return s.shape.emboss.depth; }, 382.5, 150},
        {"styles.reflect.pos", -100, [](const Styled& s) { return s.reflect.pos; }, -0.25, -100},
        {"styles.glitter.opacity", 50, [](const Styled& s) { return s.glitter.opacity; }, 120, 50},
        {"styles.glitter.rotate", -180, [](const Styled& s) { return s.glitter.rotate; }, -180, -180},
        {"styles.gradient.angle", 360, [](const Styled& s) { return s.shape.grad.angle; },
         static_cast<float>(360 * 3.1415927f / 180.0), 360},
        {"styles.gradient.horg", -100, [](const Styled& s) { return s.shape.grad.horg; }, -1, -100},
        {"styles.stroke.gscale", 150, [](const Styled& s) { return s.shape.stroke.gscale; }, 1.5, 150},
        {"styles.stroke.size", 100, [](const Styled& s) { return s.shape.stroke.size; }, 100, 100},
        {"styles.inglow.size", 3, [](const Styled& s) { return s.shape.inglow.size; }, 0.75, 3},
        {"styles.general.embolden", -100, [](const Styled& s) { return s.general.embolden; }, -1, -100},
        {"styles.general.blur", 7, [](const Styled& s) { return s.general.blur; }, 7, 7},
        // Enumerations stay in range whatever is written.
        {"styles.emboss.contour", 9, [](const Styled& s) { return s.shape.emboss.contour; }, 7, 7},
        {"styles.stroke.style", -1, [](const Styled& s) { return s.shape.stroke.style; }, 0, 0},
        {"styles.inglow.style", 5, [](const Styled& s) { return s.shape.inglow.style; }, 1, 1},
        {"styles.gradient.fill", 3, [](const Styled& s) { return s.shape.grad.fill; }, 2, 2},
        {"styles.general.blend", 4, [](const Styled& s) { return s.general.blend; }, 4, 4},
        {"styles.general.blend", 12, [](const Styled& s) { return s.general.blend; }, 4, 4},
        // Any non-zero enable is on and is kept as written.
        {"styles.outglow.enable", 5, [](const Styled& s) { return s.shape.outglow.enable; }, 5, 5},
        // Not a styles path: nothing changes.
        {"text.outshad.size", 40, [](const Styled& s) { return s.shape.outshad.size; }, 2, 8},
    };
    // A fresh Styled per row keeps one row's Set from changing the next row's expectations.
    for (const auto& row : rows) {
        Styled s;
        s.Set(row.path, row.set);
        // EXPECT_FLOAT_EQ compares both sides as floats, which is why the radian row casts its
        // product to float.
        EXPECT_FLOAT_EQ(row.stored(s), row.expectStored) << row.path << " = " << row.set;
        // Rebuilds the styles form of the path. "text.outshad.size" drops its first four
        // characters and becomes "styles.outshad.size", so the rejected row reads back the
        // untouched default 8; styles paths come back unchanged.
        const std::string path = std::string("styles") + std::string(row.path).substr(row.path[0] == 't' ? 4 : 6);
        EXPECT_EQ(s.Shown(path), row.expectShown) << row.path << " = " << row.set;
    }
}

TEST(StyleRecord, ShownValuesRoundHalfAwayFromZero)
{
    Styled s;
    // A stored 0.555 shows as about 55.5 and rounds up to 56. The origins at ±12.5 go to ±13
    // rather than to the even neighbour.
    s.general.opacity = 0.555f;
    EXPECT_EQ(s.Shown("styles.general.opacity"), 56);
    s.shape.grad.horg = 0.125f;  // 12.5 exactly
    s.shape.grad.vorg = -0.125f;
    EXPECT_EQ(s.Shown("styles.gradient.horg"), 13);
    EXPECT_EQ(s.Shown("styles.gradient.vorg"), -13);
    s.shape.outshad.size = 1e30f;  // saturates instead of overflowing the integer
    EXPECT_EQ(s.Shown("styles.outshad.size"), std::numeric_limits<int>::max());
}

TEST(StyleRecord, GetValueAnswersEnableAndLeavesUnknownFieldsAlone)
{
    Styled s;
    // Seeded with 77 so a call that writes nothing can be told apart from one that writes.
    StyleValue out = 77;
    EXPECT_FALSE(s.Get("styles.outshad.distance", out));  // answered, but the block is off
    // Although the block is off, the call still wrote the shown distance, 3.
    EXPECT_EQ(std::get<int>(out), 3);
    EXPECT_TRUE(s.Get("styles.gradient.opacity", out));  // the fill is always on
    s.shape.outshad.enable = 1;
    out = 77;
    // An unknown field on an enabled block reports true yet leaves out at 77, because the result
    // follows enable, not the field.
    EXPECT_TRUE(s.Get("styles.outshad.nosuchfield", out));
    EXPECT_EQ(std::get<int>(out), 77);
    // An unknown block name and a non-styles root both answer false without writing.
    EXPECT_FALSE(s.Get("styles.nosuchblock.enable", out));
    EXPECT_FALSE(s.Get("text.outshad.enable", out));
    EXPECT_EQ(std::get<int>(out), 77);

    // A value of the wrong kind changes nothing.
    s.Set("styles.outshad.opacity", HslColor{1, 2, 3});
    // An int sent to a colour field is dropped, just as a colour sent to opacity is. The default
    // 0.3 and black remain.
    s.Set("styles.outshad.color", 5);
    EXPECT_FLOAT_EQ(s.shape.outshad.opacity, 0.3f);
    EXPECT_EQ(s.shape.outshad.color, (HslColor{0, 0, 0}));
}

TEST(StyleRecord, ColoursGradientsAndTheGlossCurveTravelAsCopies)
{
    Styled s;
    // Colours are stored as written, with no unit conversion.
    s.Set("styles.stroke.color", HslColor{10, 20, 30});
    EXPECT_EQ(s.shape.stroke.color, (HslColor{10, 20, 30}));

    Gradient g(HslColor{40, 240, 120}, 0.5f, HslColor{80, 240, 120}, 1);
    s.Set("styles.gradient.gd", g);
    EXPECT_EQ(s.shape.grad.gd, g);

    // Four points along y = 0, a straight gloss line replacing the default curve.
    const GlossShape line{{{-1000, 0, 0}, {-333, 0, 0}, {333, 0, 0}, {1000, 0, 0}}};
    s.Set("styles.glitter.shape", line);
    EXPECT_EQ(s.glitter.pts, line);

    StyleValue out;
    s.Get("styles.gradient.gd", out);
    s.shape.grad.gd = Gradient();  // the value read is not a view of the block
    EXPECT_EQ(std::get<Gradient>(out), g);
    s.Get("styles.glitter.shape", out);
    EXPECT_EQ(std::get<GlossShape>(out), line);

    // The general block also carries a string field, passed through the same variant.
    s.Set("styles.general.objname", std::string("Logo"));
    s.Get("styles.general.objname", out);
    EXPECT_EQ(std::get<std::string>(out), "Logo");
}

TEST(StyleRecord, TextFields)
{
    // IsTextKey matches regardless of letter case.
    EXPECT_TRUE(StyleText::IsTextKey("TeXt"));
    EXPECT_FALSE(StyleText::IsTextKey("styles"));
    StyleText t;
    float embolden = 0;
    StyleValue out;
    ASSERT_TRUE(t.GetValue("warp1", out, embolden));
    EXPECT_EQ(std::get<int>(out), 75);
    // The bold setting writes into the embolden float passed by reference, turning 30 into 0.3,
    // rather than into the StyleText.
    EXPECT_TRUE(t.SetValue("bold", 30, embolden));
    EXPECT_FLOAT_EQ(embolden, 0.3f);
    EXPECT_TRUE(t.SetValue("warp0", 9, embolden));
    // Writing 9 to warp0 stores 6, not the value written.
    EXPECT_EQ(t.warp0, 6);
    EXPECT_TRUE(t.SetValue("text", std::string("Velmora"), embolden));
    EXPECT_EQ(t.text, "Velmora");
    // An int for font is refused, and an unknown name is refused on read too.
    EXPECT_FALSE(t.SetValue("font", 3, embolden));
    EXPECT_FALSE(t.GetValue("nosuch", out, embolden));
}

TEST(StyleEquality, IgnoresWhatCannotShow)
{
    // Both shadows off: the other settings do not matter.
    FiOutShad a, b;
    // b differs only in colour and distance while both shadows are off.
    b.color = {1, 2, 3};
    b.distance = 50;
    EXPECT_TRUE(a.StyleEquals(b));
    a.enable = b.enable = 1;
    EXPECT_FALSE(a.StyleEquals(b));
    // With both on, a shared opacity of zero hides every other difference; raising one opacity
    // brings the differences back.
    a.opacity = b.opacity = 0;  // both invisible
    EXPECT_TRUE(a.StyleEquals(b));
    b.opacity = 0.3f;
    EXPECT_FALSE(a.StyleEquals(b));
    // Every setting now matches except enable, so the on/off mismatch alone makes them unequal.
    a.enable = 1;
    b.enable = 0;
    a.opacity = 0.3f;
    b.color = a.color;
    b.distance = a.distance;
    EXPECT_FALSE(a.StyleEquals(b));  // one on, one off

    // Solid fill: the gradient does not count; gradient fill: the colour does not.
    FiGradient f, g;
    // Both fills are solid by default (shown fill 0), so g's different gradient and angle are
    // ignored.
    g.gd = Gradient(HslColor{1, 2, 3}, 1, HslColor{4, 5, 6}, 1);
    g.angle = 0;
    EXPECT_TRUE(f.StyleEquals(g));
    g.color = {100, 100, 100};
    EXPECT_FALSE(f.StyleEquals(g));
    // With a linear fill the gradient and angle count, so they are made equal here. The different
    // colour set on g above then stops counting.
    f.fill = g.fill = FILL_LINEAR;
    f.gd = g.gd;
    f.angle = g.angle;
    EXPECT_TRUE(f.StyleEquals(g));
    // At zero opacity even a different gradient is ignored.
    f.opacity = g.opacity = 0;
    f.gd = Gradient();
    EXPECT_TRUE(f.StyleEquals(g));

    // Solid stroke: gradient angle and scale do not count.
    FiStroke s, t;
    // Both strokes are on and solid by default.
    s.enable = t.enable = 1;
    t.gangle = 1;
    t.gscale = 2;
    EXPECT_TRUE(s.StyleEquals(t));
    // A radial fill makes the differing gangle and gscale count.
    s.fill = t.fill = FILL_RADIAL;
    EXPECT_FALSE(s.StyleEquals(t));

    // Emboss has no opacity: off/off is equal, on compares everything.
    FiEmboss e, e2;
    // Only the contour differs, and it is ignored while both are off.
    e2.contour = 5;
    EXPECT_TRUE(e.StyleEquals(e2));
    e.enable = e2.enable = 1;
    EXPECT_FALSE(e.StyleEquals(e2));

    // Gloss and reflection compare every setting, switched off or not.
    FiGlitter gl, gl2;
    // Moving one point while both gloss blocks are off still counts as a difference.
    gl2.pts[1].y = 0;
    EXPECT_FALSE(gl.StyleEquals(gl2));
    FiReflect r, r2;
    r2.pos = 0.1f;
    EXPECT_FALSE(r.StyleEquals(r2));

    // ShapeStyle applies each block's own rules, so an off inner glow with a different choke stays
    // equal until it is switched on.
    ShapeStyle x, y;
    y.inglow.choke = 10;  // off: no difference
    EXPECT_TRUE(x.StyleEquals(y));
    y.inglow.enable = 1;
    EXPECT_FALSE(x.StyleEquals(y));
}

TEST(StyleRecord, CopyStyleCopiesSettingsOnly)
{
    ShapeStyle from, to;
    from.outshad.enable = 1;
    from.outshad.angle = 2;
    from.stroke.gd = Gradient(HslColor{1, 2, 3}, 1, HslColor{4, 5, 6}, 1);
    from.stroke.radius = 99;  // derived
    from.grad.ga = {5, 6, 7};
    to.stroke.radius = 3;
    // CopyStyle carries the settings over but leaves the target's stroke radius and gradient point
    // ga as they were. StyleEquals still holds afterwards.
    to.CopyStyle(from);
    EXPECT_TRUE(to.StyleEquals(from));
    EXPECT_EQ(to.outshad.angle, 2);
    EXPECT_EQ(to.stroke.gd, from.stroke.gd);
    EXPECT_EQ(to.stroke.radius, 3);
    EXPECT_EQ(to.grad.ga.x, 0);

    FiGlitter g, h;
    g.enable = 1;
    g.pts[2] = {1, 2, 0};
    h.CopyStyle(g);
    EXPECT_TRUE(h.StyleEquals(g));
}

// --- archive --------------------------------------------------------------------

namespace {

// Every block with every stored field away from its default.
Styled NonDefault()
{
    // Values are in stored units, so for example the gloss opacity 200 is on the scale where a
    // shown 50 stores 120.
    Styled s;
    ShapeStyle& b = s.shape;
    b.grad = {};
    b.grad.fill = FILL_RADIAL;
    b.grad.color = {10, 20, 30};
    b.grad.gd = Gradient(HslColor{40, 240, 120}, 0.5f, HslColor{80, 100, 60}, 0.25f);
    b.grad.opacity = 0.7f;
    b.grad.angle = 0.3f;
    b.grad.scale = 1.2f;
    b.grad.horg = -0.4f;
    b.grad.vorg = 0.6f;
    b.stroke.enable = 1;
    b.stroke.style = STROKE_INSIDE;
    b.stroke.fill = FILL_LINEAR;
    b.stroke.opacity = 0.8f;
    b.stroke.size = 12;
    b.stroke.color = {1, 2, 3};
    b.stroke.gd = Gradient(HslColor{5, 6, 7}, 1, HslColor{8, 9, 10}, 0);
    b.stroke.gangle = 1.1f;
    b.stroke.gscale = 0.6f;
    b.outshad.enable = 1;
    b.outshad.color = {4, 5, 6};
    b.outshad.opacity = 0.9f;
    b.outshad.size = 7;
    b.outshad.spread = 11;
    b.outshad.distance = 13;
    b.outshad.angle = 2.5f;
    b.outglow.enable = 1;
    b.outglow.color = {7, 8, 9};
    b.outglow.opacity = 0.1f;
    b.outglow.size = 3.5f;
    b.outglow.spread = 40;
    b.inshad.enable = 1;
    b.inshad.color = {11, 12, 13};
    b.inshad.opacity = 0.2f;
    b.inshad.size = 6;
    b.inshad.choke = 20;
    b.inshad.distance = 9;
    b.inshad.angle = 4;
    b.inglow.enable = 1;
    b.inglow.color = {14, 15, 16};
    b.inglow.opacity = 0.4f;
    b.inglow.size = 2.5f;
    b.inglow.choke = 70;
    b.inglow.style = INGLOW_CENTER;
    b.emboss.enable = 1;
    // The stored form of a shown depth of 150, times 2.55.
    b.emboss.depth = 382.5f;
    b.emboss.size = 4;
    b.emboss.soften = 6;
    b.emboss.angle = 5;
    b.emboss.contour = 6;
    s.glitter.enable = 1;
    s.glitter.opacity = 200;
    s.glitter.rotate = -90;
    s.glitter.grad = 0.25f;
    s.glitter.grada = 45;
    s.glitter.pts = {{{-1000, 0, 0}, {250, 1000, 0}, {-250, -1000, 0}, {1000, 0, 0}}};
    s.reflect.enable = 1;
    s.reflect.opacity = 0.6f;
    s.reflect.size = 0.3f;
    s.reflect.pos = -0.1f;
    return s;
}

// The order must match the Read calls in EveryBlockRoundTrips, which take the blocks from one
// stream in this order.
void WriteAll(const Styled& s, Archive& ar)
{
    s.reflect.Write(ar);
    s.glitter.Write(ar);
    s.shape.Write(ar);
}

}  // namespace

TEST(StyleArchive, EveryBlockRoundTrips)
{
    const Styled written = NonDefault();
    const std::vector<uint8_t> bytes = Bytes([&](Archive& ar) { WriteAll(written, ar); });

    Archive in(bytes);
    Styled read;
    ASSERT_TRUE(read.reflect.Read(in));
    ASSERT_TRUE(read.glitter.Read(in));
    ASSERT_TRUE(read.shape.Read(in));
    // Nothing left over means each Read consumed exactly what its Write produced.
    EXPECT_EQ(in.Remaining(), 0u);

    EXPECT_TRUE(read.shape.StyleEquals(written.shape));
    EXPECT_TRUE(read.glitter.StyleEquals(written.glitter));
    EXPECT_TRUE(read.reflect.StyleEquals(written.reflect));
    // Writing what was read gives the same bytes: every field, hidden ones included.
    EXPECT_EQ(Bytes([&](Archive& ar) { WriteAll(read, ar); }), bytes);
}

TEST(StyleArchive, FieldOrderAndUnits)
{
    FiReflect r;
    // The reflection writes its version and enable, then its three stored floats unchanged, with
    // no conversion to shown units.
    r.enable = 1;
    r.opacity = 0.5f;
    r.size = 0.25f;
    r.pos = -0.25f;
    Archive expect;
    expect.WriteInt32(1);
    expect.WriteInt32(1);
    expect.WriteFloat(0.5f);
    expect.WriteFloat(0.25f);
    expect.WriteFloat(-0.25f);
    EXPECT_EQ(Bytes([&](Archive& ar) { r.Write(ar); }), expect.Data());

    // Emboss keeps soften before angle in the file, unlike its key table.
    FiEmboss e;
    e.soften = 7;
    e.angle = 3;
    // A default emboss record holds version 1, enable 0, depth 255 (shown 100) and size 1, then
    // the soften 7 and angle 3 set above, then contour 3.
    Archive in(Bytes([&](Archive& ar) { e.Write(ar); }));
    EXPECT_EQ(in.ReadInt32(), 1);
    EXPECT_EQ(in.ReadInt32(), 0);
    EXPECT_EQ(in.ReadFloat(), 255.0f);
    EXPECT_EQ(in.ReadFloat(), 1.0f);
    EXPECT_EQ(in.ReadFloat(), 7.0f);
    EXPECT_EQ(in.ReadFloat(), 3.0f);
    EXPECT_EQ(in.ReadInt32(), 3);

    FiGlitter g;
    // 72 bytes: the two leading int32 values, 16 bytes of settings and four points of three floats
    // each.
    EXPECT_EQ(Bytes([&](Archive& ar) { g.Write(ar); }).size(), 4u + 4 + 16 + 48);
    // Byte 0 is 2, the low byte of the gloss version that leads the record.
    EXPECT_EQ(Bytes([&](Archive& ar) { g.Write(ar); })[0], 2);
}

TEST(StyleArchive, NewerVersionsAreRefused)
{
    // The block is taken by value, so each check writes it and reads back into its own copy.
    // Overwriting byte 0 changes the leading version.
    auto refuses = [](auto block, int32_t version) {
        std::vector<uint8_t> bytes = Bytes([&](Archive& ar) { block.Write(ar); });
        bytes[0] = static_cast<uint8_t>(version);
        Archive in(bytes);
        return !block.Read(in);
    };
    // Every block reads version 1; the gloss also reads version 2 and refuses 3.
    EXPECT_TRUE(refuses(FiGradient(), 2));
    EXPECT_TRUE(refuses(FiStroke(), 2));
    EXPECT_TRUE(refuses(FiOutShad(), 2));
    EXPECT_TRUE(refuses(FiOutGlow(), 2));
    EXPECT_TRUE(refuses(FiInShad(), 2));
    EXPECT_TRUE(refuses(FiInGlow(), 2));
    EXPECT_TRUE(refuses(FiEmboss(), 2));
    EXPECT_TRUE(refuses(FiReflect(), 2));
    EXPECT_TRUE(refuses(FiGlitter(), 3));
    EXPECT_FALSE(refuses(FiGlitter(), 2));
    // Version 0 is still read.
    EXPECT_FALSE(refuses(FiOutShad(), 0));

    // The shape record stops at the first refused block.
    ShapeStyle s;
    std::vector<uint8_t> bytes = Bytes([&](Archive& ar) { s.Write(ar); });
    // The fill is written first, so bytes[fillSize] is the first byte of the next block's version.
    const size_t fillSize = Bytes([&](Archive& ar) { s.grad.Write(ar); }).size();
    bytes[fillSize] = 9;  // the emboss version
    Archive in(bytes);
    EXPECT_FALSE(s.Read(in));
}

TEST(StyleArchive, GlossVersionOneStoredTheOpacityAsAFraction)
{
    FiGlitter g;
    g.opacity = 0.5f;
    std::vector<uint8_t> bytes = Bytes([&](Archive& ar) { g.Write(ar); });
    // Relabelled as version 1, the stored 0.5 is read as a fraction and scaled to 120, the version
    // 2 unit, which shows as 50.
    bytes[0] = 1;
    Archive in(bytes);
    FiGlitter read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.opacity, 120);
    StyleValue out;
    read.GetValue("opacity", out);
    EXPECT_EQ(std::get<int>(out), 50);
}

TEST(StyleArchive, DamagedValuesAreRepairedAndShortRecordsThrow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Contours are held to 0..7, so 99 becomes 7 and negatives become 0. A NaN or infinite depth
    // reverts to 255, while a finite 10 is kept.
    const struct {
        int32_t contour;
        float depth;
        int32_t expectContour;
        float expectDepth;
    } rows[] = {{99, 10, 7, 10}, {-5, nan, 0, 255}, {4, inf, 4, 255}, {INT32_MIN, -inf, 0, 255}};
    for (const auto& row : rows) {
        Archive out;
        // A hand-built record in the field order shown in FieldOrderAndUnits: version, enable,
        // depth, size, soften, angle and contour.
        out.WriteInt32(1);
        out.WriteInt32(1);
        out.WriteFloat(row.depth);
        out.WriteFloat(1);
        out.WriteFloat(1);
        out.WriteFloat(nan);  // angle
        out.WriteInt32(row.contour);
        Archive in(out.TakeData());
        FiEmboss e;
        ASSERT_TRUE(e.Read(in));
        EXPECT_EQ(e.contour, row.expectContour);
        EXPECT_EQ(e.depth, row.expectDepth);
        // The NaN angle is replaced by the default angle rather than making Read fail.
        EXPECT_EQ(e.angle, FiEmboss().angle);
    }

    FiStroke damaged;
    std::vector<uint8_t> bytes = Bytes([&](Archive& ar) { damaged.Write(ar); });
    // Bytes 0, 4, 8 and 12 begin the version, enable, style and fill int32 values, low byte first.
    bytes[8] = 0x7F;  // style 127
    bytes[12] = 0xFF;  // fill 255
    Archive in(bytes);
    FiStroke s;
    ASSERT_TRUE(s.Read(in));
    // The out-of-range style and fill are held to STROKE_INSIDE and FILL_RADIAL instead of the
    // record being refused.
    EXPECT_EQ(s.style, STROKE_INSIDE);
    EXPECT_EQ(s.fill, FILL_RADIAL);

    // One byte short makes Read throw ArchiveError rather than return false.
    bytes.resize(bytes.size() - 1);
    Archive shortIn(bytes);
    EXPECT_THROW((void)s.Read(shortIn), ArchiveError);
}

// --- JSON and text forms ----------------------------------------------------------

TEST(StyleJson, RgbToHsl)
{
    // Saturation and lightness run to 240. Hue puts green at 80 and blue at 160, and greys, white
    // and black all take hue 160 with saturation 0.
    const struct {
        double r, g, b;
        float h, s, l;
    } rows[] = {
        {255, 0, 0, 0, 240, 120},
        {0, 255, 0, 80, 240, 120},
        {0, 0, 255, 160, 240, 120},
        {255, 255, 255, 160, 0, 240},
        {0, 0, 0, 160, 0, 0},
        {128, 128, 128, 160, 0, 120.47059f},
        {300, -5, 0, 0, 240, 120},                      // clamped to pure red
        {255, 0, 10, 237.43137f, 240, 120},             // negative hue wraps by 239
        {255, 200, 200, 0, 240, 214.11765f},            // light: saturation over 510 - mx - mn
        {0, 128, 255, 139.92157f, 240, 120},
        {64, 32, 16, 13.333333f, 144, 37.647060f},      // dark: saturation over mx + mn
    };
    for (const auto& row : rows) {
        const HslColor c = RgbToHsl(row.r, row.g, row.b);
        EXPECT_NEAR(c.h, row.h, 1e-4) << row.r << "," << row.g << "," << row.b;
        EXPECT_NEAR(c.s, row.s, 1e-4) << row.r << "," << row.g << "," << row.b;
        EXPECT_NEAR(c.l, row.l, 1e-4) << row.r << "," << row.g << "," << row.b;
    }

    FiGradient f;
    f.fill = FILL_LINEAR;
    f.opacity = 0.2f;
    f.SetJsonColor(0, 0, 255);
    // SetJsonColor also forces a solid fill at full opacity, so the linear fill at 0.2 becomes
    // solid at 1.
    EXPECT_EQ(f.fill, FILL_SOLID);
    EXPECT_EQ(f.opacity, 1.0f);
    EXPECT_EQ(f.color, (HslColor{160, 240, 120}));
}

TEST(StyleDescribe, FillAndStroke)
{
    std::string text;
    FiGradient f;
    f.Describe(text);
    // Saturation and lightness print as percentages of 240, so the default colour {0, 240, 120}
    // reads [0,100,50].
    EXPECT_EQ(text, "fl:0,op:1.00,cr:[0,100,50]");

    // Each expectation clears text first so it sees exactly one description.
    text.clear();
    f.fill = FILL_LINEAR;
    f.opacity = 0.5f;
    f.ga = {1, 2, 0};
    f.gb = {3.5f, -4.25f, 0};
    f.Describe(text);
    // A linear fill adds ga, gb and the gradient stops, their colours in the same percentage form.
    EXPECT_EQ(text, "fl:1,op:0.50,ga:[1.00,2.00],gb:[3.50,-4.25],gd:[[0,0,100,1.00,0.00],[0,0,0,1.00,1.00]]");

    FiStroke s;
    text.clear();
    s.Describe(text);
    // A switched-off stroke prints only its enable flag.
    EXPECT_EQ(text, "en:0");
    s.enable = 1;
    s.radius = 64;  // 1 px radius: 2 px wide
    // Saturation 120 and lightness 60 print as 50 and 25; hue 239 prints as 360.
    s.color = {239, 120, 60};
    text.clear();
    s.Describe(text);
    EXPECT_EQ(text, "en:1,fl:0,op:1.00,sz:2.00,st:1,cr:[360,50,25]");
}
