/*
 * Holds the inner shadow's settings; key-path access, copying, archiving and reading all go
 * through the kFields table, in archive order, and GetValue returns whether the shadow is on.
 */
#include "effects/FiInShad.h"

#include "effects/StyleField.h"

namespace {

// Opacity shows in percent, size in quarter pixels and angle in degrees; unlike the inner glow, no
// field carries a range.
const StyleField<FiInShad> kFields[] = {
    {"enable", &FiInShad::enable},
    {"color", &FiInShad::color},
    {"opacity", &FiInShad::opacity, kShownPercent},
    {"size", &FiInShad::size, kShownQuarterPixels},
    {"choke", &FiInShad::choke},
    {"distance", &FiInShad::distance},
    {"angle", &FiInShad::angle, kShownDegrees},
};

}  // namespace

bool FiInShad::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiInShad>(*this, kFields, field, out);
    return enable != 0;
}

void FiInShad::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiInShad>(*this, kFields, field, value);
}

void FiInShad::CopyStyle(const FiInShad& source) { CopyStyleFields<FiInShad>(*this, source, kFields); }

bool FiInShad::StyleEquals(const FiInShad& other) const
{
    if (!enable && !other.enable)
        return true;
    if (opacity == 0 && other.opacity == 0)
        return true;
    // At least one side is on and visible here, so differing enable flags make the result false;
    // distance and angle count because they move the shadow.
    return (enable != 0) == (other.enable != 0) && color == other.color && opacity == other.opacity && size == other.size && choke == other.choke &&
           distance == other.distance && angle == other.angle;
}

void FiInShad::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiInShad>(*this, kFields, ar);
}

// Repairs while reading: non-finite floats take their defaults.
bool FiInShad::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiInShad>(*this, kFields, ar, FiInShad());
    return true;
}
