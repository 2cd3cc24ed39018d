/*
 * Gives every scene object its default behaviour and the machinery all kinds share: a factory from
 * type codes, virtual defaults that do nothing, report failure or act only on the selected flag,
 * the archive of the common fields, clip outlines for vector export and the cached layer render. A
 * raster render runs BeginLayerRender, which settles the visible area and replans when the cache
 * is invalid, then BuildLayer, which fills gimg and its ink rectangle, then CompositeLayer onto
 * the target. bClip and eClip bracket an export and must see the same clip list.
 */
#include "scene/NdObj.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "base/Archive.h"
#include "base/Check.h"
#include "scene/NdBitmap.h"
#include "scene/NdFactory.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"
#include "svg/SvgEx.h"

// --- factory ------------------------------------------------------------

std::unique_ptr<NdObj> MakeObject(int type)
{
    // Any code not listed here gives null, so every caller must check the result.
    switch (type) {
    case ND_TEXT:
        return std::unique_ptr<NdObj>(NewTextObject());
    case ND_SHAPE:
        return std::make_unique<NdShape>();
    case ND_BITMAP:
        return std::make_unique<NdBitmap>();
    case ND_GROUP:
        return std::make_unique<NdGroup>();
    default:
        return nullptr;
    }
}

// With a parent the object is owned by the parent's list and the returned pointer only refers to
// it; without one the caller takes ownership of the raw pointer.
NdObj* CreateObject(int type, NdGroup* parent)
{
    std::unique_ptr<NdObj> o = MakeObject(type);
    if (!VM_CHECK_NAMED("o!=NULL", o != nullptr))
        return nullptr;
    if (parent)
        return parent->Add(std::move(o));
    return o.release();
}

const char* TypeWord(int type)
{
    switch (type) {
    case ND_TEXT:
        return "Text";
    case ND_SHAPE:
        return "Shape";
    case ND_BITMAP:
        return "Bitmap";
    case ND_GROUP:
        return "Group";
    default:
        return "";
    }
}

// --- the base operations ----------------------------------------------------

NdObj::~NdObj() = default;

void NdObj::CopyStyle(const NdObj& source)
{
    reflect.CopyStyle(source.reflect);
    glitter.CopyStyle(source.glitter);
    Invalidate();
}

NdShape* NdObj::AsShape() { return nullptr; }

// Only these base fields are copied here; clips and cached images are not, and valid is cleared so
// the copy renders afresh.
void NdObj::CopyTo(NdObj& dst) const
{
    dst.type = type;
    dst.blend = blend;
    dst.transform = transform;
    dst.bounds = bounds;
    dst.name = name;
    dst.selected = selected;
    dst.reflect.CopyStyle(reflect);
    dst.glitter.CopyStyle(glitter);
    dst.valid = 0;
}

// Bounds, valid and cached images are left out, so an object equals its copy before the copy has
// been updated.
bool NdObj::Equals(const NdObj& other) const
{
    return type == other.type && blend == other.blend && transform == other.transform && name == other.name &&
           selected == other.selected && reflect.StyleEquals(other.reflect) && glitter.StyleEquals(other.glitter);
}

bool NdObj::StyleEquals(const NdObj&) const { return true; }
void NdObj::RememberStyle(NdGroup&) {}
void NdObj::ImportLegacy(const LegacyEntry&) {}

// The gloss is always white: the block has no colour of its own to offer,
// so the base part adds nothing.
void NdObj::CollectColors(std::vector<ColorRef>&, bool) {}
void NdObj::CollectUsedColors(std::vector<HslColor>&) const {}
bool NdObj::GetValue(std::string_view, StyleValue&) const { return false; }
void NdObj::SetValue(std::string_view, const StyleValue&) {}
void NdObj::Reserved(int, int) {}

IRect NdObj::GetSelectionBounds() const { return selected ? GetBounds(true) : IRect{}; }
void NdObj::Select(int flag) { selected = flag; }
void NdObj::SelectOnly(const NdObj* obj) { selected = (obj == this) ? 1 : 0; }
NdObj* NdObj::FindSelected(const NdObj*) { return nullptr; }
// A code of -1 matches any type.
int NdObj::IsSelectedOfType(int code) const { return (selected && (code == -1 || code == type)) ? 1 : 0; }
// The defaults report failure with 1; a group's loops only hand such codes to the check macro and
// go on.
int NdObj::Update(const Matrix4&, const Matrix4&, const Matrix4&) { return 1; }
int NdObj::Render(SImage&, IPoint) { return 1; }

void NdObj::TransformSelected(const Matrix4& M)
{
    if (selected)
        transform = transform * M;
}

void NdObj::Transform(const Matrix4& M) { transform = transform * M; }
void NdObj::Invalidate() { valid = 0; }

void NdObj::InvalidateSelected()
{
    if (selected)
        valid = 0;
}

bool NdObj::IsValid() const { return valid != 0; }
bool NdObj::IsMaskGroup(int*) const { return false; }

bool NdObj::Read(Archive& ar) { return ReadBase(ar); }
void NdObj::Write(Archive& ar) { WriteBase(ar); }
bool NdObj::ReadJson(const Json::Value&) { return false; }

void NdObj::Describe(std::string& text, bool detailed) const
{
    // Writes nothing unless detailed; "tp:", any int and ",op:" fit well within the 32-byte
    // buffer.
    if (!detailed)
        return;
    char item[32];
    std::snprintf(item, sizeof item, "tp:%d,op:", static_cast<int>(type));
    text += item;
    AppendFixed2(text, opacity);
    text += ',';
}

int NdObj::Export(cairo_t*, SvgWriter*) { return 0; }
std::unique_ptr<NdOutline> NdObj::GetClipOutline() const { return nullptr; }

void NdObj::AddClip(std::unique_ptr<NdOutline> clp)
{
    // A null outline is reported and dropped, so clips never holds null, which bClip and Export
    // rely on when they dereference each entry.
    if (!VM_CHECK_NAMED("clp!=NULL", clp != nullptr))
        return;
    clips.push_back(std::move(clp));
}

void NdObj::ResetClips() { clips.clear(); }

// --- non-virtual ------------------------------------------------------------

void NdObj::bClip(cairo_t* cr, SvgWriter* svg) const
{
    // Paired with cairo_restore in eClip, so the clips end with the object.
    if (cr)
        cairo_save(cr);
    // One clip per outline: cairo intersects successive clips, and SVG clip
    // groups nest, so the object is clipped to all of them at once.
    for (const auto& clp : clips) {
        // Without a fresh path the clip would also take in whatever path was pending.
        if (cr)
            cairo_new_path(cr);
        // An empty clip outline (an intersection over nothing) clips
        // everything away: cairo clips to the empty path.
        if (!clp->IsEmpty())
            (void)VM_CHECK_CODE_NAMED("clp->Export(cr,svg)", clp->Export(cr, svg));
        // Each outline opens one SVG clip group, which eClip closes.
        if (svg)
            svg->bclip();
        if (cr)
            cairo_clip(cr);
    }
}

void NdObj::eClip(cairo_t* cr, SvgWriter* svg) const
{
    // Closes as many groups as bClip opened, so clips must not change between the two calls.
    if (svg)
        for (size_t i = 0; i < clips.size(); ++i)
            svg->eclip();
    if (cr)
        cairo_restore(cr);
}

IRect NdObj::GetBounds(bool includeReflection) const
{
    if (includeReflection && reflect.enable)
        return bounds.Union(reflect.Rect());
    return bounds;
}

std::string NdObj::Label() const
{
    std::string label = TypeWord(type);
    label += ' ';
    if (!name.empty())
        label += name;
    else if (type == ND_TEXT)
        label += TextOfTextObject(*this);
    else
        label += "unnamed";
    // Longer labels keep 17 characters plus "...", exactly 20; a 25-character label becomes its
    // first 17 characters and the dots.
    if (label.size() > 20)
        label = label.substr(0, 17) + "...";
    return label;
}

bool NdObj::GetInt(std::string_view path, int& out) const
{
    StyleValue v;
    const bool result = GetValue(path, v);
    // out changes only when the value holds an int; the result is GetValue's even when the value
    // holds another type.
    if (const int* i = std::get_if<int>(&v))
        out = *i;
    return result;
}

// --- archive ----------------------------------------------------------------

void NdObj::WriteBase(Archive& ar) const
{
    // This order is the order ReadBase reads: version, name, mode, 16 floats, reflection, gloss.
    ar.WriteInt32(kVersion);
    ar.WriteString(name);
    ar.WriteInt32(blend);
    for (float v : transform.m)
        ar.WriteFloat(v);
    reflect.Write(ar);
    glitter.Write(ar);
}

bool NdObj::ReadBase(Archive& ar)
{
    // Archives of a later version are refused; this and earlier ones read the same fields.
    if (ar.ReadInt32() > kVersion)
        return false;
    name = ar.ReadString();
    // Repaired, not refused: an unknown mode draws like the default.
    blend = ar.ReadInt32();
    // Any stored mode outside the range from BLEND_OVER to BLEND_ADD reads as BLEND_OVER.
    if (blend < BLEND_OVER || blend > BLEND_ADD)
        blend = BLEND_OVER;
    // A non-finite or absurd placement (beyond a million pixels) refuses the
    // record: no exporter or effect could work with it.
    // Read aside first: a refused record must not leave NaN in the object,
    // where it would compare unequal even to its own copy.
    Matrix4 read;
    for (int i = 0; i < 16; ++i)
        read.m[i] = ar.ReadFloat();
    if (!IsSoundTransform(read))
        return false;
    transform = read;
    if (!reflect.Read(ar) || !glitter.Read(ar))
        return false;
    valid = 0;
    return true;
}

bool NdObj::BeginLayerRender(SImage& img, IPoint zpos)
{
    const IRect view = TargetRect(img, zpos);
    IRect rc = view;
    if (reflect.enable)
        reflect.Clip(rc);
    rc = rc.Intersect(bounds);
    // Nothing visible: the cache state is dropped and valid set, so the next visible frame finds
    // layerArea_ changed and replans.
    if (rc.IsEmpty()) {
        if (blend == BLEND_CLIP)
            img.Fill(0);
        valid = 1;
        grect = {};
        layerArea_ = {};
        mirrorRows_ = {};
        gimg.Free();
        return false;
    }
    if (empty)
        return true;
    // A moved or resized visible area invalidates the cache, which then replans.
    if (!(layerArea_ == rc)) {
        valid = 0;
        layerArea_ = rc;
    }
    if (!valid)
        PlanLayerRows(view, rc);
    return true;
}

void NdObj::PlanLayerRows(const IRect& view, const IRect& rc)
{
    grect = rc;
    mirrorRows_ = {};
    if (!reflect.enable)
        return;
    const IRect shown = view.Intersect(bounds);
    const IRect mirrored = reflect.r2c_.Intersect(bounds);
    auto area = [](const IRect& r) { return r.IsEmpty() ? 0 : static_cast<int64_t>(r.Width()) * r.Height(); };
    // Splits the layer when one rectangle over both parts costs more than the two: shown 100x100
    // and mirrored 100x50 inside an rc of 100x400 give 40000 > 15000, so grect keeps the shown
    // part and mirrorRows_ the mirrored one.
    if (!mirrored.IsEmpty() && area(rc) > area(shown) + area(mirrored)) {
        grect = shown.IsEmpty() ? IRect{} : shown;
        mirrorRows_ = mirrored;
    }
}

int NdObj::BuildLayer(const std::function<int()>& build, float reflectOpacity)
{
    const int e = BuildLayerImage(build, reflectOpacity);
    // On failure the whole image counts as ink; otherwise only its inked part is composited.
    inkRect_ = e ? gimg.Bounds() : gimg.InkBounds();
    return e;
}

int NdObj::BuildLayerImage(const std::function<int()>& build, float reflectOpacity)
{
    // With no mirrored rows a single build covers grect and the reflection is taken from that
    // image.
    if (mirrorRows_.IsEmpty()) {
        if (const int e = build())
            return e;
        if (reflect.enable)
            reflect.Render(gimg, {-grect.left, -grect.top}, reflectOpacity);
        return 0;
    }
    const IRect shown = grect;
    // First pass over the mirrored rows only, so reflect.Render captures them before gimg is
    // rebuilt for the shown part.
    grect = mirrorRows_;
    const int e = build();
    if (!e)
        reflect.Render(gimg, {-grect.left, -grect.top}, reflectOpacity);
    grect = shown;
    // When only the reflection is in view, gimg is freed and the object contributes just its
    // reflection image.
    if (e || shown.IsEmpty()) {
        gimg.Free();
        return e;
    }
    return build();
}

void NdObj::CompositeLayer(SImage& img, IPoint zpos) const
{
    CompositeWithReflection(img, zpos, gimg, grect, inkRect_);
}

void NdObj::CompositeWithReflection(SImage& img, IPoint zpos, const SImage& layer, const IRect& layerRect,
                                    const IRect& ink) const
{
    const SImage& mirrored = reflect.rimg.v;
    if (blend == BLEND_CLIP && reflect.enable && mirrored.buf && layer.buf) {
        // A clipping mask keeps what lies below the object or its
        // reflection. Composited one after the other, each would clear all
        // the other covers, and a band showing only one of them would keep
        // what the whole picture clears: the two are joined first.
        const IRect& r2c = reflect.r2c;
        // Only the part of both rectangles inside the target is joined; when none is, the mask
        // still clears the target.
        const IRect both =
            layerRect.Union(r2c).Intersect(TargetRect(img, zpos));
        if (both.IsEmpty()) {
            img.Fill(0);
            return;
        }
        SImage joined;
        if (!joined.Create(both.Width(), both.Height(), 0, 1))
            return;  // Create has reported the missing memory
        (void)joined.Overlay(mirrored, {r2c.left - both.left, r2c.top - both.top}, BLEND_OVER);
        (void)joined.Overlay(layer, {layerRect.left - both.left, layerRect.top - both.top}, BLEND_OVER);
        (void)img.Overlay(joined, {both.left + zpos.x, both.top + zpos.y}, BLEND_CLIP);
        return;
    }
    // The reflection goes first, so the object lands above its own mirror image.
    if (reflect.enable)
        reflect.Overlay(img, zpos, blend);
    // Only the ink rectangle of the layer is composited, with the object's own mode.
    if (layer.buf)
        (void)img.OverlayPart(layer, ink, {layerRect.left + zpos.x, layerRect.top + zpos.y}, blend);
}
