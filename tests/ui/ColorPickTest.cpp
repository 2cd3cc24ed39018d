// The colour picker: field parsing, slider fractions, HSL round trips, the
// used-colours list, and the popup driven by input (grid, slider, fields,
// Cancel, Enter and Escape).
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "UiTestSupport.h"
#include "effects/FiGradient.h"
#include "imaging/HslColor.h"
#include "imaging/ContourSpline.h"
#include "ui/dialogs/ColorPick.h"
#include "ui/dialogs/Graph.h"
#include "ui/main/WindowMessages.h"

using namespace ui;

TEST(ColorFields, ParsingTable)
{
    const struct {
        const char* text;
        bool hex;
        uint32_t rgb;
    } rows[] = {
        {"F80", true, 0xF08000},        // three digits: d1 0 d2 0 d3 0
        {"#f80", true, 0xF08000},
        {"80", true, 0x808080},         // two digits: a grey
        {"FFF", true, 0xF0F0F0},
        {"1FF", true, 0x10F0F0},
        {"#1A2B3C", true, 0x1A2B3C},
        {"x1A2Bz3C!", true, 0x1A2B3C},  // only hexadecimal digits count
        {"", true, 0x000000},
        {"7", true, 0x070707},
        {"12345678", true, 0x345678},   // low 24 bits
        {"RGB(300, 20, 5)", false, 0xFF1405},
        {"RGB(10,20,30)", false, 0x0A141E},
        {"1 2", false, 0x010200},       // a missing run is 0
        {"99999999999999,0,256", false, 0xFF00FF},
        {"no digits", false, 0x000000},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.hex ? ParseHexText(r.text) : ParseRgbText(r.text), r.rgb) << r.text;
    EXPECT_EQ(RgbText(0xFF1405), "RGB(255,20,5)");
    EXPECT_EQ(HexText(0x0A141E), "#0A141E");
    EXPECT_EQ(StatusText({119.5f, 240, 120}), "Hue:50 Saturation:100 Lightness:50");
}

TEST(ColorFields, RgbRoundTripsThroughHsl)
{
    // The document's hue runs 0..239 while the RGB reading divides the circle
    // by 240, so a round trip may move a channel by a few steps: greys and
    // the primaries come back exactly, and the colour taken back a second
    // time no longer moves.
    int worst = 0;
    for (uint32_t r = 0; r < 256; r += 51)
        for (uint32_t g = 0; g < 256; g += 17)
            for (uint32_t b = 0; b < 256; b += 85) {
                const uint32_t rgb = r << 16 | g << 8 | b;
                const uint32_t back = HslToRgb(ColorFromRgb(rgb));
                for (int sh = 0; sh < 24; sh += 8)
                    worst = std::max(worst, std::abs(static_cast<int>(back >> sh & 255) - static_cast<int>(rgb >> sh & 255)));
                EXPECT_NEAR(HslToRgb(ColorFromRgb(back)) >> 16 & 255, back >> 16 & 255, 2) << std::hex << rgb;
            }
    EXPECT_LE(worst, 6);
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u, 0x00FF00u, 0x0000FFu})
        EXPECT_EQ(HslToRgb(ColorFromRgb(rgb)), rgb) << std::hex << rgb;
}

TEST(ColorSliders, FractionsAndTheCircularLightness)
{
    HslColor c{200, 100, 60};
    for (int kind = 1; kind <= 3; ++kind) {
        HslColor d = c;
        ApplySliderFraction(kind, SliderFraction(kind, c), d);
        EXPECT_NEAR(d.h, c.h, 1e-3);
        EXPECT_NEAR(d.s, c.s, 1e-3);
        EXPECT_NEAR(d.l, c.l, 1e-3);
    }
    HslColor l{0, 240, 0};
    ApplySliderFraction(3, 0.0f, l);
    EXPECT_FLOAT_EQ(l.l, 120);  // left end: the pure colour
    ApplySliderFraction(3, 0.5f, l);
    EXPECT_FLOAT_EQ(l.l, 0);  // the middle: black
    ApplySliderFraction(3, 0.499f, l);
    EXPECT_GT(l.l, 239);  // just left of it: white
    ApplySliderFraction(3, 1.0f, l);
    EXPECT_FLOAT_EQ(l.l, 120);
    EXPECT_FLOAT_EQ(SliderFraction(3, {0, 240, 120}), 1.0f);
}

TEST(ColorPalette, GreysAndHues)
{
    EXPECT_EQ(HslToRgb(PaletteColor(0, 0)), 0x000000u);
    EXPECT_EQ(HslToRgb(PaletteColor(0, 16)), 0xFFFFFFu);
    EXPECT_EQ(HslToRgb(PaletteColor(0, 8)), 0x808080u);
    EXPECT_FLOAT_EQ(PaletteColor(1, 0).h, 160);
    EXPECT_FLOAT_EQ(PaletteColor(5, 0).h, 0);
    EXPECT_NEAR(PaletteColor(1, 0).l, 13.33f, 0.01);
    EXPECT_NEAR(PaletteColor(12, 16).l, 226.67f, 0.01);
}

TEST(UsedColors, DeDuplication)
{
    const HslColor black{0, 0, 0}, white{0, 0, 240};
    EXPECT_EQ(UsedColorList({}), (std::vector<HslColor>{black, white}));
    // Near-black, near-white, a near-grey pair and a near colour pair go;
    // distinct colours stay in order.
    const std::vector<HslColor> doc = {{50, 200, 1}, {10, 30, 239}, {0, 1, 100}, {0, 0, 101},
                                       {80, 200, 120}, {81, 200, 120}, {160, 240, 120}};
    EXPECT_EQ(UsedColorList(doc),
              (std::vector<HslColor>{black, white, {0, 1, 100}, {80, 200, 120}, {160, 240, 120}}));
    // Many distinct colours: the tolerance grows until at most 26 remain, and
    // an even count fills two columns.
    std::vector<HslColor> many;
    for (int i = 0; i < 100; ++i)
        many.push_back({static_cast<float>(i * 2.39f), 240, 120});
    const auto list = UsedColorList(many);
    EXPECT_LE(list.size(), 26u);
    EXPECT_GT(list.size(), 12u);
    EXPECT_EQ(list.size() % 2, 0u);
}

class ColorPickTest : public UiTest {};

TEST_F(ColorPickTest, GridSliderFieldsAndCancel)
{
    Recorder owner;
    owner.SetId(77);
    owner.resize(100, 20);
    HslColor color{0, 240, 120};
    ColorPick pick(&owner);
    pick.Open(&color, nullptr);
    Deliver();
    EXPECT_EQ(pick.RgbField()->text(), "RGB(255,0,0)");
    EXPECT_EQ(pick.HexField()->text(), "#FF0000");
    EXPECT_EQ(pick.Status(), "Hue:0 Saturation:100 Lightness:50");
    EXPECT_EQ(owner.Count(WM_COLOR_CHANGED), 0);

    // A palette cell.
    ColorGrid& grid = pick.Palette();
    const IRect cell = grid.CellRect(0 * 17 + 8);
    Mouse(grid, QEvent::MouseButtonPress, cell.left + 1, cell.top + 1);
    Deliver();
    EXPECT_EQ(HslToRgb(color), 0x808080u);
    EXPECT_EQ(pick.HexField()->text(), "#808080");
    EXPECT_EQ(owner.Count(WM_COLOR_CHANGED), 1);

    // The hue slider dragged to its right end.
    color = {0, 240, 120};
    ColorSliderHSL& hue = pick.Slider(1);
    Mouse(hue, QEvent::MouseButtonPress, hue.width() - 1, 3);
    Mouse(hue, QEvent::MouseButtonRelease, hue.width() - 1, 3);
    Deliver();
    EXPECT_FLOAT_EQ(color.h, 239);
    EXPECT_FLOAT_EQ(pick.Slider(1).pos, 1.0f);

    // The fields, read by the poll.
    pick.HexField()->setText("F80");
    pick.PollFields();
    EXPECT_EQ(HslToRgb(color), 0xF08000u);
    EXPECT_EQ(pick.RgbField()->text(), "RGB(240,128,0)");
    EXPECT_EQ(pick.HexField()->text(), "F80");  // the field being typed in is left alone
    pick.RgbField()->setText("RGB(300, 20, 5)");
    pick.PollFields();
    EXPECT_EQ(HslToRgb(color), 0xFF1405u);
    EXPECT_EQ(pick.HexField()->text(), "#FF1405");

    // Cancel: the colour of the opening, and the owner told.
    const int told = owner.Count(WM_COLOR_CHANGED);
    Deliver();
    const int before = owner.Count(WM_COLOR_CHANGED);
    pick.Cancel();
    Deliver();
    EXPECT_GE(before, told);
    EXPECT_EQ(color, (HslColor{0, 240, 120}));
    EXPECT_EQ(owner.Count(WM_COLOR_CHANGED), before + 1);
    EXPECT_FALSE(pick.Shown());

    // Enter right after typing, before the next check: the typed colour is
    // kept. Escape after typing: the colour of the opening.
    struct {
        int key;
        uint32_t kept;
    } const keys[] = {{Qt::Key_Return, 0x1A2B3C}, {Qt::Key_Escape, 0x00FF00}};
    for (const auto& k : keys) {
        color = ColorFromRgb(0x00FF00);
        pick.Open(&color, nullptr);
        Deliver();
        pick.HexField()->setText("#1A2B3C");
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QCoreApplication::sendEvent(pick.HexField(), &press);
        Deliver();
        EXPECT_FALSE(pick.Shown()) << k.key;
        EXPECT_EQ(HslToRgb(color), k.kept) << k.key;
    }
}

TEST_F(ColorPickTest, GridLayoutsAndTheCurvePreview)
{
    // The palette's first column and row take the remainder.
    ColorGrid grid;
    grid.resize(2 + 17 * 10 + 5, 2 + 13 * 10 + 3);
    EXPECT_EQ(grid.CellRect(0).Width(), 15);
    EXPECT_EQ(grid.CellRect(0).Height(), 13);
    EXPECT_EQ(grid.CellRect(1).left, 16);
    EXPECT_EQ(grid.CellAt(16, 1), 1);
    EXPECT_EQ(grid.CellAt(0, 0), -1);  // the frame
    // Up to 12 used colours in one column, more in two of count/2 rows.
    ColorUseGrid used;
    used.resize(24, 134);
    used.SetColors(std::vector<HslColor>(12));
    EXPECT_EQ(used.columns, 1);
    EXPECT_EQ(used.rows, 12);
    used.SetColors(std::vector<HslColor>(14));
    EXPECT_EQ(used.columns, 2);
    EXPECT_EQ(used.rows, 7);

    // The curve preview: a white column from the curve down, on dark grey.
    ContourSpline linear;
    const double x[] = {0, 1}, y[] = {0, 1};
    ASSERT_TRUE(linear.Build(x, y, 2));
    Graph graph;
    graph.SetCurve(&linear);
    SImage si;
    ASSERT_TRUE(si.Create(41, 20, 0));
    graph.Paint(si);
    auto whiteRows = [&](int col) {
        int n = 0;
        for (int row = 2; row < si.h - 2; ++row)
            n += si.Row(row)[col] == 0xFFFFFFFFu;
        return n;
    };
    EXPECT_EQ(whiteRows(3), 0);            // near 0: nothing
    EXPECT_EQ(whiteRows(20), 8);           // the middle: half the height, within the bevel
    EXPECT_EQ(whiteRows(si.w - 3), si.h - 4);  // near 1: all of it
}
