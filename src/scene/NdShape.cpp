// NdShape: the record part — copy, equality, colours, key paths, archive and
// JSON forms.
#include "scene/NdShape.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>

#include "base/Archive.h"
#include "base/Check.h"
#include "scene/NdGroup.h"

namespace {

// Stored opacities are fractions 0..1: the effect renderers turn
// opacity x 255 into an 8-bit alpha, which a larger value would overflow.
float ClampOpacity(float v) { return std::clamp(FiniteOr(v, 1.0f), 0.0f, 1.0f); }

// The blur margin is round(blur) x 3 whole pixels; past this the margin
// arithmetic would leave the int range. No visible blur needs more.
constexpr float kMaxBlur = 1000;
// A non-finite value becomes 0 and anything outside 0..kMaxBlur is pinned, so 2500 is stored as
// 1000.
float ClampBlur(float v) { return std::clamp(FiniteOr(v, 0.0f), 0.0f, kMaxBlur); }

// The pointers point into gd.colors, so they stay valid only while that stop vector is not
// resized.
void AddStops(std::vector<ColorRef>& colors, Gradient& gd)
{
    for (GradStop& stop : gd.colors)
        colors.push_back(&stop.hue);
}

// Each stop's hue, saturation and lightness become one colour, in stop order.
void AddUsedStops(std::vector<HslColor>& colors, const Gradient& gd)
{
    for (const GradStop& stop : gd.colors)
        colors.push_back({stop.hue, stop.saturation, stop.lightness});
}

}  // namespace

void NdShape::CopyStyle(const NdObj& source)
{
    // A source other than a shape or a text fails the check and leaves this shape unchanged; the
    // static_cast below relies on that.
    if (!VM_CHECK_NAMED("(source.type==1)||(source.type==0)", source.type == ND_SHAPE || source.type == ND_TEXT))
        return;
    const auto& s = static_cast<const NdShape&>(source);
    ShapeStyle::CopyStyle(s);
    NdObj::CopyStyle(source);
}

void NdShape::CopyTo(NdObj& dst) const
{
    NdObj::CopyTo(dst);
    auto* d = dynamic_cast<NdShape*>(&dst);
    if (!VM_CHECK_NAMED("d!=NULL", d != nullptr))
        return;
    (void)ol.CopyTo(d->ol);
    d->ShapeStyle::CopyStyle(*this);
    d->opacity = opacity;
    d->blur = blur;
    d->embolden = embolden;
    d->empty = empty;
    // The derived caches are cleared rather than copied, so the copy rebuilds rclip, ebox and wol
    // on its next Update.
    d->rclip = {};
    d->ebox = {};
    d->wol.Free();
}

bool NdShape::Equals(const NdObj& other) const
{
    if (!NdObj::Equals(other))
        return false;
    // Equality covers the style, the outline and the three general values; empty and the caches
    // play no part.
    const auto* o = dynamic_cast<const NdShape*>(&other);
    return o && StyleEquals(other) && ol.Equals(o->ol) && opacity == o->opacity && blur == o->blur &&
           embolden == o->embolden;
}

bool NdShape::StyleEquals(const NdObj& other) const
{
    const auto* o = dynamic_cast<const NdShape*>(&other);
    return o && ShapeStyle::StyleEquals(*o);
}

void NdShape::RememberStyle(NdGroup& list)
{
    // Knockout and clip shapes never add their style to the list.
    if (blend == BLEND_KNOCKOUT || blend == BLEND_CLIP)
        return;
    // A style already in the list is not added a second time.
    for (const auto& entry : list.objs)
        if (entry->StyleEquals(*this))
            return;
    // The copy is inserted at index 4, so the list must already hold at least four entries; with
    // fewer the check fails and nothing is inserted.
    if (!VM_CHECK_NAMED("list->objs.size()>=4", list.objs.size() >= 4))
        return;
    auto copy = std::make_unique<NdShape>();
    CopyTo(*copy);
    // Forced to a plain, unselected shape, so a text's remembered style keeps only the shape part.
    copy->type = ND_SHAPE;
    copy->selected = 0;
    list.objs.insert(list.objs.begin() + 4, std::move(copy));
}

void NdShape::CollectColors(std::vector<ColorRef>& colors, bool selectedOnly)
{
    NdObj::CollectColors(colors, selectedOnly);
    // The NdObj colours are collected before this test, so they are added even for an unselected
    // shape when selectedOnly is set.
    if (selectedOnly && !selected)
        return;
    AddStops(colors, grad.gd);
    AddStops(colors, stroke.gd);
    // Pointers to the hue fields let the caller recolour the shape in place.
    colors.push_back(&grad.color.h);
    colors.push_back(&stroke.color.h);
    colors.push_back(&outshad.color.h);
    colors.push_back(&inshad.color.h);
    colors.push_back(&inglow.color.h);
    colors.push_back(&outglow.color.h);
}

void NdShape::CollectUsedColors(std::vector<HslColor>& colors) const
{
    // Only what draws contributes: a fill with opacity above 0, and a stroke or effect that is
    // enabled with size above 0; a gradient contributes every stop.
    if (FillVisible()) {
        if (grad.fill == FILL_SOLID)
            colors.push_back(grad.color);
        else
            AddUsedStops(colors, grad.gd);
    }
    if (stroke.enable && stroke.size > 0) {
        if (stroke.fill == FILL_SOLID)
            colors.push_back(stroke.color);
        else
            AddUsedStops(colors, stroke.gd);
    }
    if (outshad.enable && outshad.size > 0)
        colors.push_back(outshad.color);
    if (inshad.enable && inshad.size > 0)
        colors.push_back(inshad.color);
    if (inglow.enable && inglow.size > 0)
        colors.push_back(inglow.color);
    if (outglow.enable && outglow.size > 0)
        colors.push_back(outglow.color);
}

// --- key paths ----------------------------------------------------------------

bool NdShape::GetValue(std::string_view path, StyleValue& out) const
{
    // An unselected shape answers nothing, so a query over the scene reads only the selection.
    if (!selected)
        return false;
    const auto parts = SplitKeyPath(path);
    // A path must have exactly three parts, styles, block and key; anything else is refused.
    if (parts.size() != 3 || parts[0] != "styles")
        return false;
    if (parts[1] == "general") {
        // Opacity and embolden are fractions reported as whole percents, so 0.374 gives 37; blur
        // is already in pixels.
        if (parts[2] == "opacity")
            out = RoundHalfAway(static_cast<double>(opacity) * 100);
        else if (parts[2] == "blur")
            out = RoundHalfAway(blur);
        else if (parts[2] == "embolden")
            out = RoundHalfAway(static_cast<double>(embolden) * 100);
        else
            return false;
        return true;
    }
    // Every other block goes to ShapeStyle by its block and key names.
    return ShapeStyle::GetValue(parts[1], parts[2], out);
}

void NdShape::SetValue(std::string_view path, const StyleValue& value)
{
    if (!selected)
        return;
    const auto parts = SplitKeyPath(path);
    if (parts.size() != 3 || parts[0] != "styles")
        return;
    if (parts[1] == "general") {
        // General values are set only from an int; any other variant type is ignored.
        const int* v = std::get_if<int>(&value);
        if (!v)
            return;
        // A value of 150 becomes 1.5 and is clamped to 1; embolden is not clamped.
        if (parts[2] == "opacity")
            opacity = ClampOpacity(*v / 100.0f);
        else if (parts[2] == "blur")
            blur = ClampBlur(static_cast<float>(*v));
        else if (parts[2] == "embolden")
            embolden = *v / 100.0f;
        else
            return;
        // Each accepted change marks the shape invalid, so the next Update and Render rebuild it.
        Invalidate();
        return;
    }
    if (ShapeStyle::SetValue(parts[1], parts[2], value))
        Invalidate();
}

// --- archive ------------------------------------------------------------------

void NdShape::WriteShapePart(Archive& ar) const
{
    // The fields are written in the order ReadShapePart reads them, so the two must change
    // together.
    ar.WriteInt32(kVersion);
    ar.WriteFloat(opacity);
    ar.WriteFloat(blur);
    ar.WriteFloat(embolden);
    ol.Write(ar);
    ShapeStyle::Write(ar);
}

bool NdShape::ReadShapePart(Archive& ar)
{
    // A record from a newer shape version is refused; an older or equal one is read with the same
    // fields.
    if (ar.ReadInt32() > kVersion)
        return false;
    opacity = ClampOpacity(ar.ReadFloat());
    blur = ClampBlur(ar.ReadFloat());
    // A NaN or infinite embolden becomes 0.
    embolden = FiniteOr(ar.ReadFloat(), 0.0f);
    if (!ol.Read(ar) || !ShapeStyle::Read(ar))
        return false;
    // A shape without an outline is kept but draws nothing: marked empty, it
    // never reaches the outline steps that would report it on every repaint.
    empty = ol.IsEmpty() ? 1 : 0;
    // The canvas outline is dropped and the cache marked stale, so the next Update rebuilds from
    // the outline just read.
    wol.Free();
    valid = 0;
    return true;
}

void NdShape::Write(Archive& ar)
{
    WriteBase(ar);
    WriteShapePart(ar);
}

// The shape part is read only after the NdObj part succeeded.
bool NdShape::Read(Archive& ar) { return ReadBase(ar) && ReadShapePart(ar); }

// --- JSON ---------------------------------------------------------------------

bool NdShape::ReadJson(const Json::Value& value)
{
    if (!value.isObject())
        return false;
    // The value under "d" is an array of number arrays; each inner array is handed to ol.FromJson
    // as one element.
    const Json::Value& d = value["d"];
    if (!d.isArray())
        return false;
    std::vector<std::vector<double>> elements;
    elements.reserve(d.size());
    // A non-array element or a non-numeric entry rejects the record before the outline is touched.
    for (const Json::Value& e : d) {
        if (!e.isArray())
            return false;
        std::vector<double> element;
        for (const Json::Value& n : e) {
            if (!n.isNumeric())
                return false;
            element.push_back(n.asDouble());
        }
        elements.push_back(std::move(element));
    }
    ol.Free();
    if (!ol.FromJson(elements))
        return false;

    const Json::Value& clr = value["clr"];
    // A missing clr object or a missing component reads as 0.
    auto component = [&](const char* key) {
        return clr.isObject() && clr[key].isNumeric() ? clr[key].asDouble() : 0.0;
    };
    grad.SetJsonColor(component("b"), component("c"), component("d"));

    Matrix4 m;
    const Json::Value& mj = value["m"];
    if (mj.isObject()) {
        // A missing or non-finite entry falls back to its identity value, so an absent "m" gives
        // the identity matrix.
        auto entry = [&](const char* key, float fallback) {
            return mj[key].isNumeric() ? FiniteOr(static_cast<float>(mj[key].asDouble()), fallback) : fallback;
        };
        // The affine entries a, b, c and d fill the x and y rows of the 4x4 matrix, and tx and ty
        // fill its translation.
        m.m[0] = entry("a", 1);
        m.m[1] = entry("b", 0);
        m.m[4] = entry("c", 0);
        m.m[5] = entry("d", 1);
        m.m[12] = entry("tx", 0);
        m.m[13] = entry("ty", 0);
    }
    Matrix4 N;
    ol.NormalizeMatrix(N);
    // Update draws with N times transform; storing the inverse of N times m makes that product m,
    // so the JSON matrix applies to the raw outline coordinates.
    const Matrix4 placed = N.Inverse() * m;
    // A placement that fails IsSoundTransform rejects the record.
    if (!IsSoundTransform(placed))
        return false;
    transform = placed;
    // The outline came from FromJson, so the shape is marked drawable and its cache stale.
    empty = 0;
    valid = 0;
    return true;
}

// --- description ----------------------------------------------------------------

void NdShape::Describe(std::string& text, bool detailed) const
{
    // The short form is only the canvas outline's text, and nothing when Update has not built one.
    if (!detailed) {
        if (!wol.IsEmpty())
            (void)wol.ToText(text, 0);
        return;
    }
    // After the NdObj description, the detailed form appends the canvas outline, then the stroke
    // (fs) and the fill (fg), ending with a newline.
    NdObj::Describe(text, true);
    text += "ol:[";
    if (!wol.IsEmpty())
        (void)wol.ToText(text, 1);
    text += "],fs:{";
    stroke.Describe(text);
    text += "},fg:{";
    grad.Describe(text);
    text += "}\n";
}

std::unique_ptr<NdOutline> NdShape::GetClipOutline() const
{
    // The clip outline is the canvas outline, so it matches the last Update; the result is null
    // when there is none or the copy fails, and otherwise the caller owns it.
    if (wol.IsEmpty())
        return nullptr;
    auto copy = std::make_unique<NdOutline>();
    if (wol.CopyTo(*copy) != 0)
        return nullptr;
    return copy;
}
