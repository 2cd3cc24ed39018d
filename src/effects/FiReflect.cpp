#include "effects/FiReflect.h"

#include "effects/StyleField.h"

namespace {

const StyleField<FiReflect> kFields[] = {
    {"enable", &FiReflect::enable},
    {"opacity", &FiReflect::opacity, kShownPercent},
    {"size", &FiReflect::size, kShownPercent},
    {"pos", &FiReflect::pos, kShownReflectPos},
};

}  // namespace

bool FiReflect::GetValue(std::string_view field, StyleValue& out) const
{
    GetStyleField<FiReflect>(*this, kFields, field, out);
    return enable != 0;
}

void FiReflect::SetValue(std::string_view field, const StyleValue& value)
{
    SetStyleField<FiReflect>(*this, kFields, field, value);
}

void FiReflect::CopyStyle(const FiReflect& source) { CopyStyleFields<FiReflect>(*this, source, kFields); }

bool FiReflect::StyleEquals(const FiReflect& other) const
{
    return enable == other.enable && opacity == other.opacity && size == other.size && pos == other.pos;
}

void FiReflect::Write(Archive& ar) const
{
    ar.WriteInt32(kVersion);
    WriteStyleFields<FiReflect>(*this, kFields, ar);
}

// Repairs while reading: non-finite floats take their defaults.
bool FiReflect::Read(Archive& ar)
{
    int32_t version = 0;
    if (!ReadStyleVersion(ar, kVersion, version))
        return false;
    ReadStyleFields<FiReflect>(*this, kFields, ar, FiReflect());
    return true;
}
