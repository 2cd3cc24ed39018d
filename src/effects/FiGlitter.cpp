#include "effects/FiGlitter.h"

#include "effects/StyleField.h"

namespace {

const StyleField<FiGlitter> kFields[] = {
    {"enable", &FiGlitter::enable},
    {"opacity", &FiGlitter::opacity, kShownGloss240},
    {"rotate", &FiGlitter::rotate},
    {"grad", &FiGlitter::grad, kShownPercent},
    {"grada", &FiGlitter::grada},
    {"shape", &FiGlitter::pts},
};

}  // namespace

bool FiGlitter::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiGlitter>(*this, kFields, field, out);
    return enable != 0;
}

void FiGlitter::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiGlitter>(*this, kFields, field, value);
}

void FiGlitter::CopyStyle(const FiGlitter& source) { CopyStyleFields<FiGlitter>(*this, source, kFields); }

bool FiGlitter::StyleEquals(const FiGlitter& other) const
{
    return enable == other.enable && opacity == other.opacity && rotate == other.rotate && grad == other.grad &&
           grada == other.grada && pts == other.pts;
}

void FiGlitter::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiGlitter>(*this, kFields, ar);
}

// Repairs while reading: non-finite floats take their defaults.
bool FiGlitter::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    // Version 1 kept the opacity as a fraction of 1; its default is the same
    // half opacity in that unit, so a repaired value converts like a read one.
    FiGlitter defaults;
    if (version < 2)
        defaults.opacity = 0.5f;
    ReadStyleFields<FiGlitter>(*this, kFields, ar, defaults);
    if (version < 2)
        opacity *= 240;
    return true;
}
