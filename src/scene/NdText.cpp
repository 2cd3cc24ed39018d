// NdText: the record part — default font, copy, equality, key paths, archive,
// extent and fit. The layout is in NdTextUpdate.cpp.
#include "scene/NdText.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <utility>

#include "base/Archive.h"
#include "base/Check.h"
#include "base/TextCodec.h"
#include "scene/NdFactory.h"

namespace {

// The classic default faces, in the order the random pick indexes them;
// the last one also names the interface's label face.
constexpr std::array<const char*, NdText::kDefaultFonts> kDefaultFaces = {
    "Roboto Regular",          "Roboto Bold",          "Roboto Condensed Regular",
    "Roboto Mono Regular",     "Open Sans Regular",    "Open Sans Bold",
    "Lato Regular",            "Lato Bold",            "Montserrat Regular",
    "Montserrat Bold",         "Source Sans Pro Regular", "Source Sans Pro Black Regular",
    "Raleway Regular",         "Raleway Black Regular", "Poppins Regular",
    "Poppins Black Regular",   "Blue Highway Regular",
};

// Faces of that list the shipped library does not carry (they are not
// packaged for Debian outside texlive, or not free), each with the shipped
// face closest in build and weight.
constexpr std::pair<std::string_view, const char*> kStandIns[] = {
    {"Roboto Mono Regular", "JetBrains Mono Regular"},
    {"Montserrat Regular", "League Spartan Regular"},
    {"Montserrat Bold", "League Spartan Bold"},
    {"Source Sans Pro Regular", "Cabin Regular"},
    {"Source Sans Pro Black Regular", "Lato Black"},
    {"Raleway Regular", "Quicksand Regular"},
    {"Raleway Black Regular", "Roboto Black"},
    {"Poppins Regular", "Sora Regular"},
    {"Poppins Black Regular", "Manrope ExtraBold"},
    // The label face: the desktop's own interface face.
    {"Blue Highway Regular", "Cantarell Regular"},
};

int RandomPick()
{
    static std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 32767)(engine);
}

}  // namespace

std::string NdText::ShippedFaceName(const std::string& name)
{
    for (const auto& [classic, shipped] : kStandIns)
        if (name == classic)
            return shipped;
    return name;
}

std::string NdText::DefaultFontName(int r)
{
    const int k = r * kDefaultFonts / 32767;
    return ShippedFaceName(kDefaultFaces[static_cast<size_t>(std::clamp(k, 0, kDefaultFonts - 1))]);
}

NdText::NdText() : NdShape(ND_TEXT)
{
    transform = Matrix4::Scale(50, 50);
    font = DefaultFontName(RandomPick());
}

void NdText::CopyTo(NdObj& dst) const
{
    NdShape::CopyTo(dst);
    // A text copied into a plain shape (a remembered style) keeps only the shape part.
    auto* d = dynamic_cast<NdText*>(&dst);
    if (!d)
        return;
    static_cast<StyleText&>(*d) = static_cast<const StyleText&>(*this);
    d->flags = flags;
    d->caret = caret;
}

bool NdText::Equals(const NdObj& other) const
{
    if (!NdShape::Equals(other))
        return false;
    const auto* o = dynamic_cast<const NdText*>(&other);
    return o && text == o->text && font == o->font && spacing == o->spacing && italic == o->italic &&
           warp1 == o->warp1 && warp2 == o->warp2 && warp0 == o->warp0 && flags == o->flags;
}

bool NdText::GetValue(std::string_view path, StyleValue& out) const
{
    const auto parts = SplitKeyPath(path);
    if (parts.empty() || !IsTextKey(parts[0]))
        return NdShape::GetValue(path, out);
    if (!selected || parts.size() != 2)
        return false;
    return StyleText::GetValue(parts[1], out, embolden);
}

void NdText::SetValue(std::string_view path, const StyleValue& value)
{
    const auto parts = SplitKeyPath(path);
    if (parts.empty() || !IsTextKey(parts[0])) {
        NdShape::SetValue(path, value);
        return;
    }
    if (!selected || parts.size() != 2)
        return;
    if (StyleText::SetValue(parts[1], value, embolden))
        Invalidate();
}

NdObj* NdText::FindSelected(const NdObj* obj) { return obj == this && selected ? this : nullptr; }

void NdText::SetCaretToEnd()
{
    caret = static_cast<int32_t>(Utf8ToCodePoints(text).size());
    Invalidate();
}

// --- archive ------------------------------------------------------------------

void NdText::Write(Archive& ar)
{
    WriteBase(ar);
    WriteShapePart(ar);
    ar.WriteInt32(kTextVersion);
    ar.WriteString(text);
    ar.WriteString(font);
    ar.WriteFloat(spacing);
    ar.WriteFloat(italic);
    ar.WriteFloat(warp1);
    ar.WriteFloat(warp2);
    ar.WriteInt32(warp0);
}

bool NdText::Read(Archive& ar)
{
    if (!ReadBase(ar) || !ReadShapePart(ar))
        return false;
    if (ar.ReadInt32() > kTextVersion)
        return false;
    text = ar.ReadString();
    font = ar.ReadString();
    spacing = FiniteOr(ar.ReadFloat(), 0.0f);
    italic = FiniteOr(ar.ReadFloat(), 0.0f);
    warp1 = FiniteOr(ar.ReadFloat(), 0.75f);
    warp2 = FiniteOr(ar.ReadFloat(), 0.0f);
    const int32_t style = ar.ReadInt32();
    // An unknown warp style would bend nothing anyway; it is read as none.
    warp0 = style >= 0 && style < kWarpStyles ? style : 0;
    // A text's outline comes from its string alone: a stored one is dropped,
    // and whether there is anything to draw is Update's decision.
    ol.Free();
    wol.Free();
    empty = 0;
    valid = 0;
    caret = 0;
    return true;
}

// --- extent and fit -------------------------------------------------------------

int NdText::GetExtent(float& width, float& height)
{
    // The extent is in the text's own units: identity matrices, whatever the
    // canvas last drew, and the canvas rebuilds its own geometry afterwards.
    const Matrix4 m0;
    Invalidate();
    const int code = static_cast<int>(VM_CHECK_CODE_NAMED("NdText::Update(m0,m0,m0)", Update(m0, m0, m0)));
    const IRect b = GetBounds(true);
    width = empty ? 0.0f : static_cast<float>(b.Width());
    height = empty ? 0.0f : static_cast<float>(b.Height());
    Invalidate();
    return code;
}

void NdText::Fit(float width, float height)
{
    float w = 0;
    float h = 0;
    if (VM_CHECK_CODE_NAMED("GetExtent(sz0)", GetExtent(w, h)) != 0)
        return;
    // Nothing to fit for an empty text (its extent is 0 by 0).
    if (!(w > 0 && h > 0))
        return;
    transform = transform * Matrix4::Scale(std::min(width / w, height / h));
    Invalidate();
}

// --- factory --------------------------------------------------------------------

NdObj* NewTextObject() { return new NdText(); }

std::string TextOfTextObject(const NdObj& obj)
{
    const auto* t = dynamic_cast<const NdText*>(&obj);
    return t ? t->text : std::string();
}
