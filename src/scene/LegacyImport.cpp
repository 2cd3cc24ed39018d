// Legacy project entries (scene archive versions 0 to 9): reading them and
// turning them into shapes and texts.
#include "scene/LegacyImport.h"

#include <numbers>

#include "base/Archive.h"
#include "effects/StyleValue.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"

namespace {

HslColor ReadColor(Archive& ar)
{
    HslColor c;
    c.h = FiniteOr(ar.ReadFloat(), 0.0f);
    c.s = FiniteOr(ar.ReadFloat(), 0.0f);
    c.l = FiniteOr(ar.ReadFloat(), 0.0f);
    return c;
}

float ReadFiniteFloat(Archive& ar, float fallback) { return FiniteOr(ar.ReadFloat(), fallback); }

// Converts degrees to radians in double before narrowing to float, so the int multiply by pi
// cannot overflow; for example 90 becomes about 1.5708.
float Radians(int32_t degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); }

}  // namespace

bool ReadLegacyEntry(Archive& ar, LegacyEntry& e)
{
    // Both version checks run before the dependent fields are read; a refused record returns false
    // with the archive already partly consumed.
    e.version = ar.ReadInt32();
    if (e.version > 1)
        return false;

    e.styleVersion = ar.ReadInt32();
    if (e.styleVersion > 3)
        return false;
    e.kind = ar.ReadInt32();
    e.name = ar.ReadString();
    e.aspect = ReadFiniteFloat(ar, 1);
    // From style version 3 the sizes are floats; older records store them as int32 and are
    // widened, so both forms end in the same float fields.
    if (e.styleVersion > 2) {
        e.height = ReadFiniteFloat(ar, 1);
        e.width = ReadFiniteFloat(ar, 1);
    } else {
        e.height = static_cast<float>(ar.ReadInt32());
        e.width = static_cast<float>(ar.ReadInt32());
    }
    e.spacing = ar.ReadInt32();
    e.rotation = ReadFiniteFloat(ar, 0);
    (void)ar.ReadInt32();
    // The int32 values just before and just after this one are discarded, but they are still read
    // so that the fields that follow stay aligned.
    e.mirror = ar.ReadInt32();
    (void)ar.ReadInt32();
    e.rotationEnabled = ar.ReadInt32();
    e.fillColor = ReadColor(ar);
    e.strokeEnabled = ar.ReadInt32();
    e.shadowEnabled = ar.ReadInt32();
    e.shadowSize = ar.ReadInt32();
    e.strokeOpacity = ReadFiniteFloat(ar, 1);
    e.strokeWidth = ReadFiniteFloat(ar, 0);
    e.strokeColor = ReadColor(ar);
    e.shadowAngle = ar.ReadInt32();
    e.shadowDistance = ar.ReadInt32();
    e.shadowOpacity = ReadFiniteFloat(ar, 0);
    e.shadowColor = ReadColor(ar);
    e.gradientEnabled = ar.ReadInt32();
    e.gradientAngle = ar.ReadInt32();
    e.gradientStart = ReadColor(ar);
    e.gradientEnd = ReadColor(ar);
    e.startValue = ReadFiniteFloat(ar, 1);
    e.endValue = ReadFiniteFloat(ar, 1);
    if (e.styleVersion > 0) {
        e.font = ar.ReadString();
        if (e.styleVersion > 1)
            (void)ar.ReadInt32();
    } else {
        // The oldest form stores byte i of the name as (character + i) mod 256.
        const int32_t count = ar.ReadInt32();
        // The count is bounded by the remaining bytes before the resize, so a damaged count cannot
        // force a huge allocation; each character takes one byte.
        if (count < 0 || static_cast<size_t>(count) > ar.Remaining())
            return false;
        e.font.resize(static_cast<size_t>(count));
        // Subtracting the index in 8-bit arithmetic undoes the shift; for example, byte 2 stored
        // as 0x43 becomes 0x41.
        for (int32_t i = 0; i < count; ++i)
            e.font[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint8_t>(ar.ReadByte() - i));
    }
    // Only entries of the outline kind carry an outline record, and a failed outline read fails
    // the whole entry.
    if (e.kind == LegacyEntry::kOutlineKind && !e.ol.Read(ar))
        return false;

    (void)ar.ReadString();
    // Version 1 stores the position as floats and version 0 as int32; each form is followed by two
    // discarded values of the same width.
    if (e.version == 1) {
        e.x = ReadFiniteFloat(ar, 0);
        e.y = ReadFiniteFloat(ar, 0);
        (void)ar.ReadFloat();
        (void)ar.ReadFloat();
    } else {
        e.x = static_cast<float>(ar.ReadInt32());
        e.y = static_cast<float>(ar.ReadInt32());
        (void)ar.ReadInt32();
        (void)ar.ReadInt32();
    }
    e.type = ar.ReadInt32();
    return true;
}

void ImportLegacyEntry(NdObj& obj, const LegacyEntry& e)
{
    // Objects without a shape part are left untouched, and the entry is ignored for them.
    NdShape* shape = obj.AsShape();
    if (!shape)
        return;
    auto* text = obj.type == ND_TEXT ? dynamic_cast<NdText*>(&obj) : nullptr;
    // Placement, outline and name are applied only to plain shapes; texts get their own transform
    // further down.
    if (obj.type == ND_SHAPE) {
        Matrix4 mirror;
        if (e.mirror == 1)
            mirror = Matrix4::RotateY(std::numbers::pi_v<float>);
        else if (e.mirror == 2)
            mirror = Matrix4::RotateX(std::numbers::pi_v<float>);
        // The rotation is a fraction of a turn, so 0.25 becomes pi/2; when rotation is disabled
        // the stored value is ignored and the angle is 0.
        const float angle = e.rotationEnabled ? e.rotation * 2 * std::numbers::pi_v<float> : 0.0f;
        obj.transform =
            mirror * Matrix4::Scale(e.width, e.height) * Matrix4::RotateZ(angle) * Matrix4::Translate(e.x, e.y);
        // The outline is freed first, so an entry without an outline, or a failed copy, leaves an
        // empty outline rather than the object's previous one.
        shape->ol.Free();
        if (!e.ol.IsEmpty())
            (void)e.ol.CopyTo(shape->ol);
        // An entry without an outline loads as a shape that draws nothing.
        shape->empty = shape->ol.IsEmpty() ? 1 : 0;
        obj.name = e.name;
    }

    // The fill colour is set even when a gradient is used; the gradient gets exactly two stops, at
    // 0 and 1, carrying the start and end opacities.
    shape->grad.color = e.fillColor;
    if (e.gradientEnabled) {
        shape->grad.fill = FILL_LINEAR;
        shape->grad.angle = Radians(e.gradientAngle);
        shape->grad.gd.ClearStops();
        shape->grad.gd.AddPair(0, e.startValue, e.gradientStart);
        shape->grad.gd.AddPair(1.0f, e.endValue, e.gradientEnd);
    } else {
        shape->grad.fill = FILL_SOLID;
    }
    if (e.strokeEnabled) {
        shape->stroke.enable = 1;
        shape->stroke.color = e.strokeColor;
        // The stored width is a twentieth of the current size, so 0.05 becomes 1; the shadow size
        // below is halved, so 10 becomes 5.
        shape->stroke.size = e.strokeWidth * 20;
        shape->stroke.opacity = e.strokeOpacity;
    }
    if (e.shadowEnabled) {
        shape->outshad.enable = 1;
        shape->outshad.color = e.shadowColor;
        shape->outshad.size = static_cast<float>(e.shadowSize) * 0.5f;
        shape->outshad.opacity = e.shadowOpacity;
        shape->outshad.angle = Radians(e.shadowAngle);
        shape->outshad.distance = static_cast<float>(e.shadowDistance);
    }

    if (text) {
        text->text = e.name;
        std::string font = e.font;
        // Removes the last six characters when the name ends in "(win)", so "Arial (win)" becomes
        // "Arial"; the size check keeps the removal inside the string.
        if (font.size() >= 6 && font.compare(font.size() - 5, 5, "(win)") == 0)
            font.resize(font.size() - 6);
        text->font = font;
        // A zero height would make the spacing infinite; it stays at 0 then.
        text->spacing = e.height != 0 ? FiniteOr(static_cast<float>(e.spacing) / e.height, 0.0f) : 0.0f;
        // This replaces any earlier transform; the text's width scale is its height times the
        // aspect factor.
        obj.transform = Matrix4::Scale(e.height * e.aspect, e.height) * Matrix4::Translate(e.x, e.y);
    }
    // Clearing valid makes the next Update rebuild the object from the imported values.
    obj.valid = 0;
}
