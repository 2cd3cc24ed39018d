// NdGroup: children, copy, selection, key-path routing and the archive form.
#include "scene/NdGroup.h"

#include <algorithm>

#include "base/Archive.h"
#include "base/Check.h"
#include "scene/NdBitmap.h"
#include "scene/NdFactory.h"
#include "scene/NdShape.h"
#include "scene/StBase.h"

// The group takes ownership; the returned pointer stays valid for as long as the group holds the
// child.
NdObj* NdGroup::Add(std::unique_ptr<NdObj> obj)
{
    objs.push_back(std::move(obj));
    return objs.back().get();
}

// Knockout and intersection children add nothing to the bounds, a clip child narrows them (an
// empty result is normalised), and every other blend widens them.
void NdGroup::AccumulateBounds(IRect& r, int mode, const IRect& child)
{
    switch (mode) {
    case BLEND_KNOCKOUT:
    case BLEND_INTERSECTION:
        break;
    case BLEND_CLIP:
        r = r.Intersect(child);
        if (r.IsEmpty())
            r = {};
        break;
    default:
        r = r.Union(child);
        break;
    }
}

// Only selected children receive the style; in a holder each of them is also invalidated.
void NdGroup::CopyStyle(const NdObj& source)
{
    for (auto& child : objs) {
        if (!child->selected)
            continue;
        child->CopyStyle(source);
        if (type == ND_HOLDER)
            child->Invalidate();
    }
}

// Only direct text or shape children are considered; a nested group is skipped even if it contains
// shapes.
NdShape* NdGroup::AsShape()
{
    for (auto& child : objs)
        if (child->type == ND_TEXT || child->type == ND_SHAPE)
            return child->AsShape();
    return nullptr;
}

// The destination's children are rebuilt from type codes; CreateObject appends each copy to d, and
// a code it cannot make is skipped, so the copy can have fewer children.
void NdGroup::CopyTo(NdObj& dst) const
{
    NdObj::CopyTo(dst);
    auto* d = dynamic_cast<NdGroup*>(&dst);
    if (!VM_CHECK_NAMED("d!=NULL", d != nullptr))
        return;
    d->objs.clear();
    for (const auto& child : objs)
        if (NdObj* copy = CreateObject(child->type, d))
            child->CopyTo(*copy);
}

// The comparison depends on child order, and types are compared first, so Equals is never asked to
// compare different kinds.
bool NdGroup::Equals(const NdObj& other) const
{
    if (!NdObj::Equals(other))
        return false;
    const auto* o = dynamic_cast<const NdGroup*>(&other);
    if (!o || o->objs.size() != objs.size())
        return false;
    for (size_t i = 0; i < objs.size(); ++i)
        if (objs[i]->type != o->objs[i]->type || !objs[i]->Equals(*o->objs[i]))
            return false;
    return true;
}

// This recurses into every child, selected or not.
void NdGroup::RememberStyle(NdGroup& list)
{
    for (auto& child : objs)
        child->RememberStyle(list);
}

void NdGroup::CollectColors(std::vector<ColorRef>& colors, bool selectedOnly)
{
    NdObj::CollectColors(colors, selectedOnly);
    for (auto& child : objs)
        child->CollectColors(colors, selectedOnly);
}

void NdGroup::CollectUsedColors(std::vector<HslColor>& colors) const
{
    for (const auto& child : objs)
        child->CollectUsedColors(colors);
}

// --- key paths ------------------------------------------------------------------

bool NdGroup::GetValue(std::string_view path, StyleValue& out) const
{
    // Reflect and glitter keys go only to selected children, by way of those children's own
    // blocks.
    const auto parts = SplitKeyPath(path);
    if (parts.size() == 3 && parts[0] == "styles" && (parts[1] == "reflect" || parts[1] == "glitter")) {
        // The first selected child with the block on speaks for the group;
        // when none has it on, the last selected one's values stay in `out`.
        for (const auto& child : objs) {
            if (!child->selected)
                continue;
            if (parts[1] == "reflect" ? child->reflect.GetValue(parts[2], out)
                                      : child->glitter.GetValue(parts[2], out))
                return true;
        }
        return false;
    }
    // Blend and name are taken from the first selected child; the group's own fields are not
    // consulted.
    if (path == "styles.general.blend" || path == "styles.general.objname") {
        for (const auto& child : objs) {
            if (!child->selected)
                continue;
            // For both handled paths the split yields three parts, so parts[2] tells blend from
            // objname.
            if (parts[2] == "blend")
                out = static_cast<int>(child->blend);
            else
                out = child->name;
            return true;
        }
        return false;
    }
    // Children answer only for themselves when selected: the first that
    // answers speaks for the group.
    for (const auto& child : objs)
        if (child->GetValue(path, out))
            return true;
    return false;
}

void NdGroup::SetValue(std::string_view path, const StyleValue& value)
{
    const auto parts = SplitKeyPath(path);
    // The value is set in every selected child's block, and each of those children is invalidated.
    if (parts.size() == 3 && parts[0] == "styles" && (parts[1] == "reflect" || parts[1] == "glitter")) {
        for (auto& child : objs) {
            if (!child->selected)
                continue;
            if (parts[1] == "reflect")
                child->reflect.SetValue(parts[2], value);
            else
                child->glitter.SetValue(parts[2], value);
            child->Invalidate();
        }
        return;
    }
    if (path == "styles.general.blend") {
        const int* v = std::get_if<int>(&value);
        // A value that is not an int, or lies outside BLEND_OVER to BLEND_ADD, is ignored
        // entirely.
        if (!v || *v < BLEND_OVER || *v > BLEND_ADD)
            return;
        for (auto& child : objs)
            if (child->selected) {
                child->blend = *v;
                child->Invalidate();
            }
        return;
    }
    if (path == "styles.general.objname") {
        const std::string* s = std::get_if<std::string>(&value);
        if (!s)
            return;
        // A rename does not invalidate the child.
        for (auto& child : objs)
            if (child->selected)
                child->name = *s;
        return;
    }
    // Every other key is forwarded to every child; filtering by selection is left to each child.
    for (auto& child : objs)
        child->SetValue(path, value);
}

void NdGroup::Reserved(int a, int b)
{
    for (auto& child : objs)
        child->Reserved(a, b);
}

// --- selection --------------------------------------------------------------------

IRect NdGroup::GetSelectionBounds() const
{
    // Children with empty bounds are skipped. A holder unions every child, while other groups
    // apply the blend rules of AccumulateBounds.
    IRect r;
    for (const auto& child : objs) {
        const IRect cr = child->GetSelectionBounds();
        if (cr.IsEmpty())
            continue;
        if (type == ND_HOLDER)
            r = r.Union(cr);
        else
            AccumulateBounds(r, child->blend, cr);
    }
    return r;
}

void NdGroup::Select(int flag)
{
    // An empty group is never marked selected, even when flag is 1.
    selected = objs.empty() ? 0 : flag;
    for (auto& child : objs)
        child->Select(flag);
}

void NdGroup::SelectOnly(const NdObj* obj)
{
    // When obj is this group the whole subtree is selected; otherwise the group counts as selected
    // if and only if some child ends up selected.
    if (obj == this) {
        Select(1);
        return;
    }
    selected = 0;
    for (auto& child : objs) {
        child->SelectOnly(obj);
        if (child->selected)
            selected = 1;
    }
}

NdObj* NdGroup::FindSelected(const NdObj* obj)
{
    // Returns obj itself, not the child that reported it; const is cast away on the caller's
    // pointer.
    for (auto& child : objs)
        if (child->FindSelected(obj))
            return const_cast<NdObj*>(obj);
    return nullptr;
}

int NdGroup::IsSelectedOfType(int code) const
{
    // Sums the children's counts, so nested groups contribute their whole subtree.
    int count = 0;
    for (const auto& child : objs)
        count += child->IsSelectedOfType(code);
    return count;
}

void NdGroup::TransformSelected(const Matrix4& M)
{
    // The group's own transform is applied first, then M is passed to every child.
    NdObj::TransformSelected(M);
    for (auto& child : objs)
        child->TransformSelected(M);
}

void NdGroup::Transform(const Matrix4& M)
{
    NdObj::Transform(M);
    for (auto& child : objs)
        child->Transform(M);
}

void NdGroup::Invalidate()
{
    for (auto& child : objs)
        child->Invalidate();
}

void NdGroup::InvalidateSelected()
{
    for (auto& child : objs)
        child->InvalidateSelected();
}

// An empty group counts as valid.
bool NdGroup::IsValid() const
{
    return std::all_of(objs.begin(), objs.end(), [](const auto& child) { return child->IsValid(); });
}

// A mask group has at least two children, all shapes, with exactly one BLEND_OVER base and the
// rest intersections; for example, the blends intersection, over, intersection give true with
// index 1.
bool NdGroup::IsMaskGroup(int* index) const
{
    if (objs.size() < 2)
        return false;
    int base = -1;
    for (size_t i = 0; i < objs.size(); ++i) {
        const NdObj& child = *objs[i];
        if (child.type != ND_SHAPE)
            return false;
        if (child.blend == BLEND_OVER) {
            if (base >= 0)
                return false;
            base = static_cast<int>(i);
        } else if (child.blend != BLEND_INTERSECTION) {
            return false;
        }
    }
    if (base < 0)
        return false;
    if (index)
        *index = base;
    return true;
}

// --- archive ------------------------------------------------------------------------

namespace {

// Depth of the group records being read, for the nesting limit.
int readDepth = 0;

// The destructor undoes the increment on every exit, including an ArchiveError thrown mid-read.
struct DepthGuard {
    DepthGuard() { ++readDepth; }
    ~DepthGuard() { --readDepth; }
};

}  // namespace

void NdGroup::Write(Archive& ar)
{
    // Texts without glyphs are not kept in files.
    std::erase_if(objs, [](const auto& child) { return child->empty && child->type == ND_TEXT; });
    // The order must match ReadGroup: base, version, count, then each child's type code before its
    // record. The count is taken after the erase, so it matches the records written.
    WriteBase(ar);
    ar.WriteInt32(kVersion);
    ar.WriteInt32(static_cast<int32_t>(objs.size()));
    for (auto& child : objs) {
        ar.WriteInt32(child->type);
        child->Write(ar);
    }
}

bool NdGroup::Read(Archive& ar)
{
    // The guard increments the depth before reading, so a top-level group reads at depth 1 and
    // each nested group one deeper.
    DepthGuard guard;
    return ReadGroup(ar, readDepth);
}

bool NdGroup::ReadGroup(Archive& ar, int depth)
{
    if (depth > kMaxReadDepth)
        return false;
    if (!ReadBase(ar) || ar.ReadInt32() > kVersion)
        return false;
    const int32_t count = ar.ReadInt32();
    // Every child record takes at least its type code and version: a count
    // beyond what the input can hold is damage, refused before any work.
    if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / 8)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = ar.ReadInt32();
        std::unique_ptr<NdObj> child = MakeObject(code);
        // An unknown code leaves the rest of the record unreadable.
        if (!child)
            return false;
        // A child that fails leaves the stream at an unknown position, so
        // the group fails with it rather than reading the rest as garbage.
        if (!child->Read(ar))
            return false;
        // Children are appended after any children the group already holds.
        objs.push_back(std::move(child));
    }
    // A picture object whose picture the file does not hold is dropped: it
    // could never be drawn, and saving or copying it would meet a missing id.
    std::erase_if(objs, [](const auto& child) {
        // Text objects whose text is empty are removed here as well.
        return (child->type == ND_TEXT && TextOfTextObject(*child).empty()) ||
               (child->type == ND_BITMAP && !StBase::bitman.GetBitmap(static_cast<const NdBitmap&>(*child).bmid, nullptr));
    });
    return true;
}

void NdGroup::Describe(std::string& text, bool detailed) const
{
    // The brief form concatenates the children's descriptions with no separator. The detailed form
    // writes the group's own description, then bs:[{child},{child}].
    if (!detailed) {
        for (const auto& child : objs)
            child->Describe(text, false);
        return;
    }
    // A detailed description of an empty group writes nothing and is reported as a checked
    // failure.
    if (!VM_CHECK_NAMED("objs.size() > 0", !objs.empty()))
        return;
    NdObj::Describe(text, true);
    text += "bs:[";
    for (size_t i = 0; i < objs.size(); ++i) {
        if (i)
            text += ',';
        text += '{';
        objs[i]->Describe(text, true);
        text += '}';
    }
    text += ']';
}

std::unique_ptr<NdOutline> NdGroup::GetClipOutline() const
{
    std::unique_ptr<NdOutline> ol;
    // Each child's clip outline is merged into the first one found; a failed merge is reported and
    // the loop continues. Null is returned when no child has an outline.
    for (const auto& child : objs) {
        std::unique_ptr<NdOutline> _ol = child->GetClipOutline();
        if (!_ol)
            continue;
        if (!ol)
            ol = std::move(_ol);
        else
            (void)VM_CHECK_CODE_NAMED("ol->Merge(*_ol)", ol->Merge(*_ol));
    }
    return ol;
}

void NdGroup::ResetClips()
{
    // The group's own clips are reset first, then every child's.
    NdObj::ResetClips();
    for (auto& child : objs)
        child->ResetClips();
}
