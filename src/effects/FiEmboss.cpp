/*
 * Describes the emboss settings once, as a table of named fields, with extra arguments for depth,
 * angle and contour (contour limited to 0..kEmbossContours-1). Get, set, copy, write and read all
 * go through the shared StyleField helpers over that table. Write puts the version first. Read
 * checks the version, then reads the fields in table order, using a default FiEmboss for the
 * fallback values.
 */
#include "effects/FiEmboss.h"

#include "effects/StyleField.h"

namespace {

const StyleField<FiEmboss> kFields[] = {
    {"enable", &FiEmboss::enable},
    {"depth", &FiEmboss::depth, kShownDepth},
    {"size", &FiEmboss::size},
    {"soften", &FiEmboss::soften},
    {"angle", &FiEmboss::angle, kShownDegrees},
    {"contour", &FiEmboss::contour, kShownSame, 0, kEmbossContours - 1},
};

}  // namespace

bool FiEmboss::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiEmboss>(*this, kFields, field, out);
    return enable != 0;
}

void FiEmboss::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiEmboss>(*this, kFields, field, value);
}

void FiEmboss::CopyStyle(const FiEmboss& source) { CopyStyleFields<FiEmboss>(*this, source, kFields); }

bool FiEmboss::StyleEquals(const FiEmboss& other) const
{
    if (!enable && !other.enable)
        return true;
    return (enable != 0) == (other.enable != 0) && depth == other.depth && size == other.size && soften == other.soften && angle == other.angle &&
           contour == other.contour;
}

void FiEmboss::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiEmboss>(*this, kFields, ar);
}

// Repairs while reading: `contour` clamped to 0..7 (the renderer needs one of the eight curves), non-finite
// floats take their defaults.
bool FiEmboss::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiEmboss>(*this, kFields, ar, FiEmboss());
    return true;
}
