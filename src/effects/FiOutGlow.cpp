/*
 * Holds the outer glow's settings and routes key-path access, copying, archiving and reading
 * through kFields, in archive order; GetValue returns enable, and Update may clear enable when the
 * grown outline fails.
 */
#include "effects/FiOutGlow.h"

#include "effects/StyleField.h"

namespace {

// spread has no shown scale or range here; Update holds it to 0..100 when growing the outline.
const StyleField<FiOutGlow> kFields[] = {
    {"enable", &FiOutGlow::enable},
    {"color", &FiOutGlow::color},
    {"opacity", &FiOutGlow::opacity, kShownPercent},
    {"size", &FiOutGlow::size, kShownQuarterPixels},
    {"spread", &FiOutGlow::spread},
};

}  // namespace

bool FiOutGlow::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiOutGlow>(*this, kFields, field, out);
    return enable != 0;
}

void FiOutGlow::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiOutGlow>(*this, kFields, field, value);
}

void FiOutGlow::CopyStyle(const FiOutGlow& source) { CopyStyleFields<FiOutGlow>(*this, source, kFields); }

bool FiOutGlow::StyleEquals(const FiOutGlow& other) const
{
    if (!enable && !other.enable)
        return true;
    if (opacity == 0 && other.opacity == 0)
        return true;
    // Beyond the two early exits, any difference in a setting, including on versus off, makes the
    // glows differ.
    return (enable != 0) == (other.enable != 0) && color == other.color && opacity == other.opacity && size == other.size && spread == other.spread;
}

void FiOutGlow::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiOutGlow>(*this, kFields, ar);
}

// Repairs while reading: non-finite floats take their defaults.
bool FiOutGlow::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiOutGlow>(*this, kFields, ar, FiOutGlow());
    return true;
}
