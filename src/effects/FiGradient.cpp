/*
 * Keeps the fill's settings through one field table: key-path get and set, copying, archiving and
 * reading all walk kFields, so a member added there joins each of them. StyleEquals compares only
 * what can show, SetJsonColor turns an RGB triple into a solid fill, and Describe prints the
 * settings plus the end points ga and gb that Update derives.
 */
#include "effects/FiGradient.h"

#include <algorithm>
#include <cstdio>

#include "effects/StyleField.h"

namespace {

// Entry order is the archive order; the bounds on fill keep it between FILL_SOLID and FILL_RADIAL.
const StyleField<FiGradient> kFields[] = {
    {"fill", &FiGradient::fill, kShownSame, FILL_SOLID, FILL_RADIAL},
    {"color", &FiGradient::color},
    {"gd", &FiGradient::gd},
    {"opacity", &FiGradient::opacity, kShownPercent},
    {"angle", &FiGradient::angle, kShownDegrees},
    {"scale", &FiGradient::scale, kShownPercent},
    {"horg", &FiGradient::horg, kShownPercent},
    {"vorg", &FiGradient::vorg, kShownPercent},
};

}  // namespace

bool FiGradient::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiGradient>(*this, kFields, field, out);
    return true;
}

void FiGradient::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiGradient>(*this, kFields, field, value);
}

void FiGradient::CopyStyle(const FiGradient& source) { CopyStyleFields<FiGradient>(*this, source, kFields); }

// What cannot show is not compared: nothing of a fully transparent fill, the
// gradient of a solid fill, the colour of a gradient fill.
bool FiGradient::StyleEquals(const FiGradient& other) const
{
    if (opacity == 0 && other.opacity == 0)
        return true;
    // From here at least one opacity is nonzero, so a differing opacity or fill type already makes
    // the styles differ.
    if (opacity != other.opacity || fill != other.fill)
        return false;
    if (fill == FILL_SOLID)
        return color == other.color;
    return angle == other.angle && scale == other.scale && horg == other.horg && vorg == other.vorg &&
           gd == other.gd;
}

void FiGradient::Write(Archive& ar) const
{
    // The version goes first so that Read can refuse a layout it does not know before touching any
    // field.
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiGradient>(*this, kFields, ar);
}

// Repairs while reading: `fill` clamped to 0..2, non-finite floats to their defaults.
bool FiGradient::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    // A default-built record supplies the value for each field that needs repair.
    ReadStyleFields<FiGradient>(*this, kFields, ar, FiGradient());
    return true;
}

void FiGradient::SetJsonColor(double red, double green, double blue)
{
    // Resets every stored setting to its default first, so no earlier gradient or opacity
    // survives.
    CopyStyle(FiGradient());
    fill = FILL_SOLID;
    color = RgbToHsl(red, green, blue);
}

void FiGradient::Describe(std::string& text) const
{
    char item[64];
    std::snprintf(item, sizeof item, "fl:%d,op:", static_cast<int>(fill));
    text += item;
    AppendFixed2(text, opacity);
    text += ',';
    DescribePaint(text, fill, color, gd, ga, gb);
}

void DescribePaint(std::string& text, int32_t fill, const HslColor& color, const Gradient& gd, const GradPoint& ga,
                   const GradPoint& gb)
{
    if (fill != FILL_SOLID) {
        text += "ga:[";
        AppendFixed2(text, ga.x);
        text += ',';
        AppendFixed2(text, ga.y);
        text += "],gb:[";
        AppendFixed2(text, gb.x);
        text += ',';
        AppendFixed2(text, gb.y);
        text += "],gd:[";
        gd.AppendText(text);
    } else {
        char item[64];
        std::snprintf(item, sizeof item, "cr:[%d,%d,%d", ShownFromStored(color.h, {360, 239}),
                      ShownFromStored(color.s, {100, 240}), ShownFromStored(color.l, {100, 240}));
        text += item;
    }
    text += ']';
}

HslColor RgbToHsl(double red, double green, double blue)
{
    // NaN counts as 0, like any value below the range.
    auto clamp255 = [](double v) { return v > 0 ? std::min(v, 255.0) : 0.0; };
    const double r = clamp255(red), g = clamp255(green), b = clamp255(blue);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    HslColor c;
    // Lightness is the mean of max and min on 0..240: for pure red (255,0,0) it is 255*240/510 =
    // 120, and with d = 255 saturation is 255/255*240 = 240 and hue 0, the default colour {0, 240,
    // 120}.
    c.l = static_cast<float>((mx + mn) * 240 / 510);
    // Near-grey input has no defined hue: saturation drops to 0 and hue takes the fixed 160.
    if (d < 0.1) {
        c.s = 0;
        c.h = 160;
        return c;
    }
    c.s = static_cast<float>(mx + mn <= 255 ? d / (mx + mn) * 240 : d / (510 - mx - mn) * 240);
    double h;
    if (r == mx)
        h = 40 * ((g - b) / d);
    else if (g == mx)
        h = 40 * ((b - r) / d + 2);
    else
        h = 40 * ((r - g) / d + 4);
    if (h > 240)
        h -= 239;
    if (h < 0)
        h += 239;
    c.h = static_cast<float>(h);
    return c;
}
