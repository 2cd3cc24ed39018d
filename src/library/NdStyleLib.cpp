#include "library/NdStyleLib.h"

#include <algorithm>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "geometry/CuShape.h"
#include "scene/NdSceneHolder.h"
#include "scene/NdShape.h"
#include "scene/StBase.h"

NdStyleLib NdStyleLib::stlib;

namespace {

constexpr size_t kMaxFileBytes = size_t(256) << 20;

// The fixed preview outline: a rounded square of half side 1000, rounded
// from 500 on.
bool PreviewOutline(NdOutline& out)
{
    CuShape cs;
    if (cs.RoundedSquare(1000, 500) != 0)
        return false;
    return cs.outline.CopyTo(out) == 0;
}

}  // namespace

std::string NdStyleLib::DefaultPath() { return StBase::exe_path + "/data/style.dat"; }

bool NdStyleLib::ReadFromMemory(const uint8_t* bytes, size_t size)
{
    ByteBlock payload;
    if (size == 0 || !UnpackContainer(bytes, size, kMagicStyles, kStepStyles, payload))
        return false;
    NdGroup read;
    try {
        Archive ar(std::move(payload));
        if (ar.ReadUInt32() != kMagicStyles)
            return false;
        const int32_t version = ar.ReadInt32();
        if (version < 0 || version > kFileVersion)
            return false;
        if (!StBase::bitman.LoadAll(ar))
            return false;
        if (!read.Read(ar))
            return false;
    } catch (const ArchiveError&) {
        return false;
    }
    // Every entry must be a shape: previews copy an entry's style as a
    // shape's, and a file must not be able to raise that step's report.
    for (const auto& entry : read.objs)
        if (entry->type != ND_SHAPE)
            return false;
    objs = std::move(read.objs);
    NdObj& self = *this;
    const NdObj& source = read;
    source.NdObj::CopyTo(self);
    type = ND_GROUP;
    if (!objs.empty())
        objs[0]->name = kFirstCategory;
    return true;
}

std::vector<uint8_t> NdStyleLib::Pack()
{
    Archive ar;
    ar.WriteUInt32(kMagicStyles);
    ar.WriteInt32(kFileVersion);
    std::vector<std::string> ids;
    NdSceneHolder::CollectBitmapIds(*this, ids);
    StBase::bitman.SaveUsed(ar, ids);
    NdGroup::Write(ar);
    return PackContainer(kMagicStyles, ar.Data(), kStepStyles);
}

bool NdStyleLib::Load(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxFileBytes) || !ReadFromMemory(bytes.data(), bytes.size())) {
        objs.clear();
        ShowMessage("File could not be opened: " + path);
        return false;
    }
    return true;
}

bool NdStyleLib::Save(const std::string& path)
{
    const std::vector<uint8_t> packed = Pack();
    if (packed.empty() || !WriteFileAtomically(path, packed)) {
        ShowMessage("File could not be saved: " + path);
        return false;
    }
    return true;
}

bool NdStyleLib::AddStyle(const std::string& name, const NdGroup& scene)
{
    const NdObj* chosen = nullptr;
    int count = 0;
    for (const auto& child : scene.objs)
        if (child->selected) {
            chosen = child.get();
            ++count;
        }
    if (count != 1 || (chosen->type != ND_SHAPE && chosen->type != ND_TEXT))
        return false;
    auto entry = std::make_unique<NdShape>();
    // A text keeps its outline and styles; its text fields have no place in
    // a shape entry.
    static_cast<const NdShape&>(*chosen).NdShape::CopyTo(*entry);
    entry->type = ND_SHAPE;
    entry->name = name;
    entry->selected = 0;
    objs.push_back(std::move(entry));
    return true;
}

void NdStyleLib::RemoveStyle(int index)
{
    if (index <= 0 || index >= static_cast<int>(objs.size()))
        return;
    objs.erase(objs.begin() + index);
}

void NdStyleLib::Names(std::vector<std::string>& list) const
{
    for (const auto& entry : objs)
        list.push_back(entry->name);
}

std::unique_ptr<NdShape> NdStyleLib::MakePreview(int c, int j, int i, int nc, int nr, const NdGroup* recent) const
{
    if (c < 0 || c >= static_cast<int>(objs.size()) || nc <= 0 || nr <= 0)
        return nullptr;
    const size_t ns = static_cast<size_t>(c);
    if (!VM_CHECK_NAMED("(ns<(int)objs.size())&&(objs[ns]->type==1)", objs[ns]->type == ND_SHAPE))
        return nullptr;
    auto o = std::make_unique<NdShape>();
    objs[ns]->CopyTo(*o);
    if (!PreviewOutline(o->ol))
        return nullptr;
    o->Select(1);
    o->transform = Matrix4();

    if (c == 0) {
        const int n = j + i * nc;
        const int N = nc * nr;
        int k = 0;
        if (recent)
            k = std::min(static_cast<int>(recent->objs.size()), N / 2);
        if (n < k) {
            o->CopyStyle(*recent->objs[static_cast<size_t>(n)]);
        } else if (N > k) {
            const float hue = static_cast<float>(n - k) / static_cast<float>(N - k) * 239.0f;
            const float lightness = static_cast<float>(j * 120 / nc + 60);
            o->SetValue("styles.gradient.color", StyleValue(HslColor{hue, 240, lightness}));
        }
        return o;
    }

    // Rows step round the hue circle, columns from darker to lighter, the
    // last row is grey. One row or one column has no step to take (the
    // divisions would be by zero): that offset stays 0.
    const int hueStep = nr > 1 ? i * 239 / (nr - 1) : 0;
    const int lightStep = nc / 2 > 0 ? (j - (nc - 1) / 2) * (50 / (nc / 2)) : 0;
    std::vector<ColorRef> colors;
    o->CollectColors(colors, false);
    for (ColorRef col : colors) {
        float& h = col[0];
        float& s = col[1];
        float& l = col[2];
        h += static_cast<float>(hueStep);
        if (h > 239)
            h -= 239;
        if (l != 0 && l != 240)
            l = std::clamp(l + static_cast<float>(lightStep), 0.0f, 240.0f);
        if (i == nr - 1)
            s = 0;
    }
    o->Invalidate();
    return o;
}

void NdStyleLib::DrawItem(SImage& img, IPoint pos, NdObj& itm, float size)
{
    // The normalised outline has y up and the canvas y down: the scale
    // flips it, so that light angles and gloss read as in the scene.
    itm.transform = Matrix4::Scale(size, -size);
    itm.Select(1);
    itm.Invalidate();
    const Matrix4 m0;
    (void)VM_CHECK_CODE_NAMED("o->Update(m0,m0,mo)", itm.Update(m0, m0, m0));
    (void)VM_CHECK_CODE_NAMED("o->Render(si,pos)", itm.Render(img, pos));
}
