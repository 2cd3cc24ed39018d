#include "effects/FiReflect.h"

#include <cairo.h>

#include <algorithm>

#include "effects/StyleField.h"
#include "imaging/SImage.h"
#include "svg/SvgEx.h"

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

// The group's reflection export switches the block off while it renders the
// object alone, so this form does not look at `enable`: the caller decides.
int FiReflect::Export(cairo_t* cr, SvgWriter* svg, const SImage& objectImage, IPoint imagePos, float op) const
{
    if (r2.IsEmpty() || !objectImage.buf)
        return 0;
    const int width = r2.Width();
    const int height = r2.Height();
    // The object rows in reflection order (row j shows the object row that
    // reflection row height - 1 - j mirrors), so that ReflectRows, reading
    // bottom-up, fades them exactly as the raster render does. Rows and
    // columns the object image does not hold stay transparent.
    SImage rows;
    SImage si;
    if (!rows.Create(width, height, 0) || !si.Create(width, height, 0))
        return 1;
    const int x0 = std::max(r2.left, imagePos.x);
    const int x1 = std::min(r2.right, imagePos.x + objectImage.w);
    for (int j = 0; x0 < x1 && j < height; ++j) {
        const long long objectRow = static_cast<long long>(mirror) - 1 - (r2.top + height - 1 - j) - imagePos.y;
        if (objectRow < 0 || objectRow >= objectImage.h)
            continue;
        std::copy(objectImage.Row(static_cast<int>(objectRow)) + (x0 - imagePos.x),
                  objectImage.Row(static_cast<int>(objectRow)) + (x1 - imagePos.x), rows.Row(j) + (x0 - r2.left));
    }
    const float strength = op * opacity > 0 ? std::min(op * opacity, 1.0f) : 0.0f;
    (void)rows.ReflectRows(si, height - 1, 0, height, strength);
    if (cr) {
        cairo_rectangle(cr, r2.left, r2.top, width, height);
        si.ExportCr(cr, {r2.left, r2.top});
    }
    if (svg)
        svg->image(si, r2.left, r2.top);
    return 0;
}
