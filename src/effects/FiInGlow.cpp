/*
 * Holds the inner glow's settings and routes key-path access, copying, archiving and reading
 * through the kFields table, whose order is the archive order; GetValue reports whether the glow
 * is on.
 */
#include "effects/FiInGlow.h"

#include "effects/StyleField.h"

namespace {

// style is bounded by INGLOW_EDGE..INGLOW_CENTER; size is shown in quarter pixels and opacity in
// percent.
const StyleField<FiInGlow> kFields[] = {
    {"enable", &FiInGlow::enable},
    {"color", &FiInGlow::color},
    {"opacity", &FiInGlow::opacity, kShownPercent},
    {"size", &FiInGlow::size, kShownQuarterPixels},
    {"choke", &FiInGlow::choke},
    {"style", &FiInGlow::style, kShownSame, INGLOW_EDGE, INGLOW_CENTER},
};

}  // namespace

bool FiInGlow::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiInGlow>(*this, kFields, field, out);
    return enable != 0;
}

void FiInGlow::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiInGlow>(*this, kFields, field, value);
}

void FiInGlow::CopyStyle(const FiInGlow& source) { CopyStyleFields<FiInGlow>(*this, source, kFields); }

bool FiInGlow::StyleEquals(const FiInGlow& other) const
{
    if (!enable && !other.enable)
        return true;
    if (opacity == 0 && other.opacity == 0)
        return true;
    // Reached only when at least one glow is on and not both are transparent, so an on/off pair
    // always differs here; any nonzero enable counts as on.
    return (enable != 0) == (other.enable != 0) && color == other.color && opacity == other.opacity && size == other.size && choke == other.choke &&
           style == other.style;
}

void FiInGlow::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiInGlow>(*this, kFields, ar);
}

// Repairs while reading: `style` clamped to 0..1, non-finite floats take their defaults.
bool FiInGlow::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiInGlow>(*this, kFields, ar, FiInGlow());
    return true;
}
