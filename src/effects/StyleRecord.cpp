/*
 * Implements key-path access, copying, comparison and archive input and output of the style
 * records. ShapeStyle finds a block by name through WithBlock and hands the field to that block.
 * StyleGeneral and StyleText choose the field with if-chains and convert between shown integers
 * and stored floats through ShownFromStored and StoredFromShown. Write and Read must visit the
 * blocks in the same order (fill, emboss, drop shadow, inner shadow, stroke, outer glow, inner
 * glow), which is not the member order that CopyStyle uses.
 */
#include "effects/StyleRecord.h"

#include <algorithm>

#include "base/Archive.h"

// --- ShapeStyle -------------------------------------------------------------

namespace {

// Calls `visit` with the block named `block`; false when there is none.
template <class Style, class F>
bool WithBlock(Style& style, std::string_view block, F&& visit)
{
    // An unknown name never calls `visit`, so the caller's lambda does not run and its outputs
    // keep their prior values.
    if (block == "gradient")
        visit(style.grad);
    else if (block == "stroke")
        visit(style.stroke);
    else if (block == "outshad")
        visit(style.outshad);
    else if (block == "outglow")
        visit(style.outglow);
    else if (block == "inshad")
        visit(style.inshad);
    else if (block == "inglow")
        visit(style.inglow);
    else if (block == "emboss")
        visit(style.emboss);
    else
        return false;
    return true;
}

}  // namespace

bool ShapeStyle::GetValue(std::string_view block, std::string_view field, StyleValue& out) const
{
    // Starts false so that an unknown block gives false. A disabled known block also gives false,
    // so the result cannot tell the two cases apart.
    bool enabled = false;
    WithBlock(*this, block, [&](const auto& b) { enabled = b.GetValue(field, out); });
    return enabled;
}

bool ShapeStyle::SetValue(std::string_view block, std::string_view field, const StyleValue& value)
{
    // The result only reports that the block was found. The block's own SetValue result is
    // dropped, so an unknown field or a value of the wrong kind still returns true.
    return WithBlock(*this, block, [&](auto& b) { b.SetValue(field, value); });
}

void ShapeStyle::CopyStyle(const ShapeStyle& source)
{
    grad.CopyStyle(source.grad);
    stroke.CopyStyle(source.stroke);
    outshad.CopyStyle(source.outshad);
    outglow.CopyStyle(source.outglow);
    inshad.CopyStyle(source.inshad);
    inglow.CopyStyle(source.inglow);
    emboss.CopyStyle(source.emboss);
}

bool ShapeStyle::StyleEquals(const ShapeStyle& other) const
{
    // The && stops at the first block that differs; the order of the tests does not change the
    // result.
    return grad.StyleEquals(other.grad) && emboss.StyleEquals(other.emboss) &&
           outshad.StyleEquals(other.outshad) && inshad.StyleEquals(other.inshad) &&
           stroke.StyleEquals(other.stroke) && outglow.StyleEquals(other.outglow) &&
           inglow.StyleEquals(other.inglow);
}

void ShapeStyle::Write(Archive& ar) const
{
    // This order is the record layout. Read must take the blocks in exactly this sequence.
    grad.Write(ar);
    emboss.Write(ar);
    outshad.Write(ar);
    inshad.Write(ar);
    stroke.Write(ar);
    outglow.Write(ar);
    inglow.Write(ar);
}

bool ShapeStyle::Read(Archive& ar)
{
    // Once a block refuses its version, the && skips the later blocks. They keep their earlier
    // values, and the archive is left inside the record.
    return grad.Read(ar) && emboss.Read(ar) && outshad.Read(ar) && inshad.Read(ar) && stroke.Read(ar) &&
           outglow.Read(ar) && inglow.Read(ar);
}

// --- StyleGeneral -------------------------------------------------------------

bool StyleGeneral::GetValue(std::string_view field, StyleValue& out) const
{
    if (field == "opacity")
        out = ShownFromStored(opacity, kShownPercent);
    else if (field == "blend")
        out = static_cast<int>(blend);
    else if (field == "embolden")
        out = ShownFromStored(embolden, kShownPercent);
    else if (field == "blur")
        out = ShownFromStored(blur, kShownSame);
    else if (field == "objname")
        out = objname;
    else
        return false;
    return true;
}

bool StyleGeneral::SetValue(std::string_view field, const StyleValue& value)
{
    // `objname` is the only string field, so it is handled before the int check below.
    if (field == "objname") {
        const std::string* name = std::get_if<std::string>(&value);
        if (name)
            objname = *name;
        return name != nullptr;
    }
    // Every other field takes an int. A string or any other kind changes nothing and gives false.
    const int* v = std::get_if<int>(&value);
    if (!v)
        return false;
    // For example, shown 50 is stored as 50 x 1 / 100 = 0.5.
    if (field == "opacity")
        opacity = StoredFromShown(*v, kShownPercent);
    else if (field == "blend")
        blend = std::clamp(*v, 0, kBlendModes - 1);
    else if (field == "embolden")
        embolden = StoredFromShown(*v, kShownPercent);
    else if (field == "blur")
        blur = StoredFromShown(*v, kShownSame);
    else
        return false;
    return true;
}

// --- StyleText -----------------------------------------------------------------

bool StyleText::IsTextKey(std::string_view first)
{
    constexpr std::string_view kText = "text";
    // Only `first` is lowered, so "Text" and "TEXT" match. The size test must come first, because
    // this form of std::equal reads as many characters of kText as `first` holds.
    return first.size() == kText.size() &&
           std::equal(first.begin(), first.end(), kText.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

namespace {

// The four fields that share the percent conversion. nullptr lets the callers' chains fall through
// to false.
float StyleText::*TextPercentField(std::string_view field)
{
    if (field == "italic")
        return &StyleText::italic;
    if (field == "spacing")
        return &StyleText::spacing;
    if (field == "warp1")
        return &StyleText::warp1;
    if (field == "warp2")
        return &StyleText::warp2;
    return nullptr;
}

}  // namespace

bool StyleText::GetValue(std::string_view field, StyleValue& out, float embolden) const
{
    if (field == "text")
        out = text;
    else if (field == "font")
        out = font;
    else if (field == "bold")
        out = ShownFromStored(embolden, kShownPercent);
    else if (field == "warp0")
        out = static_cast<int>(warp0);
    else if (float StyleText::*m = TextPercentField(field))
        out = ShownFromStored(this->*m, kShownPercent);
    else
        return false;
    return true;
}

bool StyleText::SetValue(std::string_view field, const StyleValue& value, float& embolden)
{
    // Both string fields share one path. The ternary picks the member to assign by reference.
    if (field == "text" || field == "font") {
        const std::string* s = std::get_if<std::string>(&value);
        if (s)
            (field == "text" ? text : font) = *s;
        return s != nullptr;
    }
    const int* v = std::get_if<int>(&value);
    if (!v)
        return false;
    if (field == "bold")
        embolden = StoredFromShown(*v, kShownPercent);
    else if (field == "warp0")
        warp0 = std::clamp(*v, 0, kWarpStyles - 1);
    else if (float StyleText::*m = TextPercentField(field))
        this->*m = StoredFromShown(*v, kShownPercent);
    else
        return false;
    return true;
}
