// NdSceneHolder: settings, copy, comparison and the scene archive.
#include "scene/NdSceneHolder.h"

#include <algorithm>
#include <cmath>

#include "base/Archive.h"
#include "base/Check.h"
#include "scene/LegacyImport.h"
#include "scene/NdBitmap.h"
#include "scene/NdFactory.h"
#include "scene/StBase.h"

// Only the document settings; children and the object fields are left to the group copy.
void NdSceneHolder::CopySettingsTo(NdSceneHolder& dst) const
{
    dst.fixedCanvas = fixedCanvas;
    dst.canvasWidth = canvasWidth;
    dst.canvasHeight = canvasHeight;
    dst.unitChoice = unitChoice;
    dst.resolution = resolution;
    dst.bgColor = bgColor;
    dst.transparent = transparent;
}

// Settings go only to another holder; a plain group target receives the children alone.
void NdSceneHolder::CopyTo(NdObj& dst) const
{
    NdGroup::CopyTo(dst);
    if (auto* d = dynamic_cast<NdSceneHolder*>(&dst))
        CopySettingsTo(*d);
}

bool NdSceneHolder::Equals(const NdObj& other) const
{
    // Another kind of object never equals a holder, whatever its children.
    const auto* o = dynamic_cast<const NdSceneHolder*>(&other);
    return o && NdGroup::Equals(other) && fixedCanvas == o->fixedCanvas && canvasWidth == o->canvasWidth &&
           canvasHeight == o->canvasHeight && unitChoice == o->unitChoice && resolution == o->resolution &&
           bgColor == o->bgColor && transparent == o->transparent;
}

IRect NdSceneHolder::DocumentRect(float s) const
{
    // A fixed canvas is centred on the origin and rounded up to whole pixels. An odd width splits
    // one pixel to the right: 101 at scale 1 gives -50 to 51. Without a fixed canvas, the bounds
    // of the content with the reflection are used.
    if (fixedCanvas) {
        const int W = static_cast<int>(std::ceil(static_cast<double>(canvasWidth) * s));
        const int H = static_cast<int>(std::ceil(static_cast<double>(canvasHeight) * s));
        return {-W / 2, -H / 2, W - W / 2, H - H / 2};
    }
    return GetBounds(true);
}

IRect NdSceneHolder::GetExportRect(float scale)
{
    // The content bounds depend on an update at the export scale. The second invalidation keeps
    // layers at that scale out of the next view render.
    Invalidate();
    const Matrix4 m1 = Matrix4::Scale(scale, scale);
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m1,m1,m1)", NdGroup::Update(m1, m1, m1));
    const IRect r = DocumentRect(scale);
    Invalidate();
    return r;
}

void NdSceneHolder::CollectBitmapIds(const NdObj& obj, std::vector<std::string>& ids)
{
    // The static cast relies on the type code. An id already present is not added again, and the
    // first-seen order is kept.
    if (obj.type == ND_BITMAP) {
        const auto& id = static_cast<const NdBitmap&>(obj).bmid;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        return;
    }
    if (const auto* g = dynamic_cast<const NdGroup*>(&obj))
        for (const auto& child : g->objs)
            CollectBitmapIds(*child, ids);
}

void NdSceneHolder::CollectBitmapIds(std::vector<std::string>& ids) const { CollectBitmapIds(*this, ids); }

void NdSceneHolder::Write(Archive& ar)
{
    // Read expects the same order: magic, version, settings, pictures, then children.
    ar.WriteInt32(kMagic);
    ar.WriteInt32(kFormatVersion);
    ar.WriteInt32(fixedCanvas);
    ar.WriteInt32(canvasWidth);
    ar.WriteInt32(canvasHeight);
    ar.WriteInt32(unitChoice);
    ar.WriteInt32(resolution);
    ar.WriteFloat(bgColor.h);
    ar.WriteFloat(bgColor.s);
    ar.WriteFloat(bgColor.l);
    ar.WriteInt32(transparent);
    // Only the pictures the tree uses are written.
    std::vector<std::string> ids;
    CollectBitmapIds(ids);
    StBase::bitman.SaveUsed(ar, ids);
    NdGroup::Write(ar);
}

bool NdSceneHolder::Read(Archive& ar)
{
    // Read appends children, so it is refused on a non-empty scene.
    if (!VM_CHECK_NAMED("objs.size()==0", objs.empty()))
        return false;
    if (ar.ReadInt32() != kMagic)
        return false;
    const int32_t version = ar.ReadInt32();
    // A negative or newer version is refused; an older one takes the legacy layout.
    if (version > kFormatVersion || version < 0)
        return false;
    if (version < kFormatVersion)
        return ReadLegacy(ar, version);

    fixedCanvas = ar.ReadInt32();
    // Width and height come as one block that must be there whole.
    uint8_t size[8];
    ar.ReadBytes(size, sizeof size);
    Archive sizeBlock(size, sizeof size);
    canvasWidth = sizeBlock.ReadInt32();
    canvasHeight = sizeBlock.ReadInt32();
    unitChoice = ar.ReadInt32();
    resolution = ar.ReadInt32();
    // Non-finite colour values fall back to hue 0, saturation 0, lightness 240.
    bgColor.h = FiniteOr(ar.ReadFloat(), 0.0f);
    bgColor.s = FiniteOr(ar.ReadFloat(), 0.0f);
    bgColor.l = FiniteOr(ar.ReadFloat(), 240.0f);
    transparent = ar.ReadInt32();
    // A failed picture load refuses the file before any child is read.
    if (!StBase::bitman.LoadAll(ar))
        return false;
    return NdGroup::Read(ar);
}

bool NdSceneHolder::ReadLegacy(Archive& ar, int32_t version)
{
    // The legacy layout reads colour, count and one unused word. Canvas fields follow from version
    // 2, and three more unused words from version 4. The unit, resolution and transparency keep
    // their current values.
    bgColor.h = FiniteOr(ar.ReadFloat(), 0.0f);
    bgColor.s = FiniteOr(ar.ReadFloat(), 0.0f);
    bgColor.l = FiniteOr(ar.ReadFloat(), 240.0f);
    const int32_t count = ar.ReadInt32();
    (void)ar.ReadInt32();
    if (version > 1) {
        fixedCanvas = ar.ReadInt32();
        canvasWidth = ar.ReadInt32();
        canvasHeight = ar.ReadInt32();
    }
    if (version > 3)
        for (int i = 0; i < 3; ++i)
            (void)ar.ReadInt32();
    // An entry takes far more than four bytes: a larger count is damage.
    if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        LegacyEntry entry;
        if (!ReadLegacyEntry(ar, entry))
            return false;
        // Pictures and texts without a name are dropped; the rest of the record has already been
        // read.
        if (entry.type == ND_BITMAP || (entry.type == ND_TEXT && entry.name.empty()))
            continue;
        // Only shapes and texts carry anything the legacy form can describe;
        // any other code is skipped rather than made into an empty object.
        if (entry.type != ND_SHAPE && entry.type != ND_TEXT)
            continue;
        std::unique_ptr<NdObj> obj = MakeObject(entry.type);
        // A code that MakeObject does not build is skipped like an unknown one.
        if (!obj)
            continue;
        ImportLegacyEntry(*obj, entry);
        // Sizes and positions whose product overflows (a height times the
        // aspect) give a placement nothing can draw: the file is refused.
        if (!IsSoundTransform(obj->transform))
            return false;
        objs.push_back(std::move(obj));
    }
    return true;
}
