/*
 * The stroke block's record side, where the table kFields feeds named get and set, style copying,
 * and archive writing and reading, with the version checked before any field. StyleEquals leaves
 * out gradient settings for solid strokes. Describe builds a short text key that mixes stored
 * settings with the radius, ga and gb derived by Update, so its text follows the last Update.
 */
#include "effects/FiStroke.h"

#include <cstdio>

#include "effects/FiGradient.h"
#include "effects/StyleField.h"

namespace {

// style and fill carry their allowed ranges, STROKE_CENTER..STROKE_INSIDE and
// FILL_SOLID..FILL_RADIAL, which the repair on reading holds them to.
const StyleField<FiStroke> kFields[] = {
    {"enable", &FiStroke::enable},
    {"style", &FiStroke::style, kShownSame, STROKE_CENTER, STROKE_INSIDE},
    {"fill", &FiStroke::fill, kShownSame, FILL_SOLID, FILL_RADIAL},
    {"opacity", &FiStroke::opacity, kShownPercent},
    {"size", &FiStroke::size},
    {"color", &FiStroke::color},
    {"gd", &FiStroke::gd},
    {"gangle", &FiStroke::gangle, kShownDegrees},
    {"gscale", &FiStroke::gscale, kShownPercent},
};

}  // namespace

bool FiStroke::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiStroke>(*this, kFields, field, out);
    return enable != 0;
}

void FiStroke::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiStroke>(*this, kFields, field, value);
}

void FiStroke::CopyStyle(const FiStroke& source) { CopyStyleFields<FiStroke>(*this, source, kFields); }

// A solid stroke compares position, width and colour; a gradient stroke also
// its gradient angle, scale and record.
bool FiStroke::StyleEquals(const FiStroke& other) const
{
    // Two disabled strokes match whatever their other settings.
    if (!enable && !other.enable)
        return true;
    // Two strokes at zero opacity match even if only one is enabled.
    if (opacity == 0 && other.opacity == 0)
        return true;
    if ((enable != 0) != (other.enable != 0) || opacity != other.opacity || fill != other.fill)
        return false;
    if (style != other.style || size != other.size || !(color == other.color))
        return false;
    // Solid strokes with different gradient angle, scale or record still compare equal here.
    if (fill == FILL_SOLID)
        return true;
    return gangle == other.gangle && gscale == other.gscale && gd == other.gd;
}

void FiStroke::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiStroke>(*this, kFields, ar);
}

// Repairs while reading: `style` and `fill` clamped to 0..2, non-finite floats
// to their defaults.
bool FiStroke::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiStroke>(*this, kFields, ar, FiStroke());
    return true;
}

void FiStroke::Describe(std::string& text) const
{
    // Every disabled stroke gives the same text, so its other settings do not show.
    if (!enable) {
        text += "en:0";
        return;
    }
    char item[64];
    // enable is printed as its stored value, so any nonzero value appears as itself.
    std::snprintf(item, sizeof item, "en:%d,fl:%d,op:", static_cast<int>(enable), static_cast<int>(fill));
    text += item;
    AppendFixed2(text, opacity);
    text += ",sz:";
    // sz is the full width in pixels, radius over 32; e.g. radius 160 gives 5.
    AppendFixed2(text, static_cast<double>(radius) / 32);
    std::snprintf(item, sizeof item, ",st:%d,", static_cast<int>(style));
    text += item;
    // The paint part uses the derived end points ga and gb.
    DescribePaint(text, fill, color, gd, ga, gb);
}
