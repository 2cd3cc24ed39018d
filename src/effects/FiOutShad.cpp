/*
 * The drop-shadow block's record side, where the one table kFields feeds every generic helper for
 * named get and set, style copying, and archive writing and reading. StyleEquals adds two
 * shortcuts before comparing fields one by one.
 */
#include "effects/FiOutShad.h"

#include "effects/StyleField.h"

namespace {

// Each entry ties a field name to a member; the optional third value selects how the field is
// shown (percent, quarter pixels, degrees).
const StyleField<FiOutShad> kFields[] = {
    {"enable", &FiOutShad::enable},
    {"color", &FiOutShad::color},
    {"opacity", &FiOutShad::opacity, kShownPercent},
    {"size", &FiOutShad::size, kShownQuarterPixels},
    {"spread", &FiOutShad::spread},
    {"distance", &FiOutShad::distance},
    {"angle", &FiOutShad::angle, kShownDegrees},
};

}  // namespace

bool FiOutShad::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiOutShad>(*this, kFields, field, out);
    // The lookup's outcome is not passed on; the return value is only whether the shadow is on.
    return enable != 0;
}

void FiOutShad::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiOutShad>(*this, kFields, field, value);
}

void FiOutShad::CopyStyle(const FiOutShad& source) { CopyStyleFields<FiOutShad>(*this, source, kFields); }

bool FiOutShad::StyleEquals(const FiOutShad& other) const
{
    // Two disabled shadows match whatever else differs, e.g. one red and one blue, both with
    // enable 0.
    if (!enable && !other.enable)
        return true;
    // Two shadows at zero opacity also match, even when only one of them is enabled.
    if (opacity == 0 && other.opacity == 0)
        return true;
    return (enable != 0) == (other.enable != 0) && color == other.color && opacity == other.opacity && size == other.size && spread == other.spread &&
           distance == other.distance && angle == other.angle;
}

void FiOutShad::Write(Archive& ar) const
{
    // The version goes first, so Read can refuse an unknown layout before touching any field.
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiOutShad>(*this, kFields, ar);
}

// Repairs while reading: non-finite floats take their defaults.
bool FiOutShad::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    // The fresh FiOutShad() supplies the defaults that repaired fields take.
    ReadStyleFields<FiOutShad>(*this, kFields, ar, FiOutShad());
    return true;
}
