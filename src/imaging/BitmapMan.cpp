// The imported-bitmap store: mip chains, ids, the project's picture section
// and the release of pictures nothing uses any more.
#include "imaging/BitmapMan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "base/Archive.h"
#include "base/Check.h"
#include "base/Messages.h"

namespace {

// One level down: each pixel is the rounded mean of a 2 x 2 block. Two
// channels are summed at once in 16-bit lanes (4 x 255 fits easily), and the
// mean of premultiplied pixels stays premultiplied.
void HalveInto(const SImage& src, SImage& dst)
{
    constexpr uint32_t kLanes = 0x00FF00FF;
    for (int y = 0; y < dst.h; ++y) {
        const uint32_t* top = src.Row(2 * y);
        const uint32_t* bottom = src.Row(2 * y + 1);
        uint32_t* out = dst.Row(y);
        for (int x = 0; x < dst.w; ++x) {
            const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            const uint32_t blueRed = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002;
            const uint32_t greenAlpha =
                ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + 0x00020002;
            out[x] = ((blueRed >> 2) & kLanes) | (((greenAlpha >> 2) & kLanes) << 8);
        }
    }
}

uint32_t Milliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

int32_t LittleEndianInt32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// --- entries ------------------------------------------------------------------

int BitmapEntry::CreateMips(const SImage& img0)
{
    for (SImage& level : img)
        level.Free();
    imgs = 0;
    const int64_t W = img0.w;
    const int64_t H = img0.h;

    // The deepest chain whose padding stays under a tenth of each side.
    int d = 0;
    int64_t d1 = 0, d2 = 0;
    for (int k = kMaxLevels - 1; k >= 1; --k) {
        const int64_t e = int64_t{1} << k;
        const int64_t padW = e * ((W + e - 1) / e) - W;
        const int64_t padH = e * ((H + e - 1) / e) - H;
        if ((padW == 0 || W / padW > 10) && (padH == 0 || H / padH > 10)) {
            d = k;
            d1 = padW;
            d2 = padH;
            break;
        }
    }

    if (d == 0) {
        if (!img0.Copy(&img[0]))
            return 0;
        imgs = 1;
        return 1;
    }
    int w = static_cast<int>(W + d1);
    int h = static_cast<int>(H + d2);
    if (!VM_CHECK(img[0].Create(w,h,0,1)))
        return 0;
    // Centred up to a pixel, so a drawer that centres level 0 on the object
    // shows the picture where it was.
    if (!VM_CHECK_NAMED("img0.Copy(img[0],CPoint(d1/2,d2/2))",
                        img0.Copy(img[0], IPoint{static_cast<int>(d1 / 2), static_cast<int>(d2 / 2)})))
        return 0;
    for (int m = 0; m < d; ++m) {
        const int w_ = w / 2;
        const int h_ = h / 2;
        if (!VM_CHECK((w_*2==w)&&(h_*2==h)))
            return 0;
        if (!VM_CHECK(img[m+1].Create(w_,h_,0,0)))
            return 0;
        HalveInto(img[m], img[m + 1]);
        w = w_;
        h = h_;
    }
    const int64_t e = int64_t{1} << d;
    const int64_t m1 = (W + e - 1) / e;
    const int64_t m2 = (H + e - 1) / e;
    if (!VM_CHECK((w==m1)&&(h==m2)))
        return 0;
    imgs = d + 1;
    return 1;
}

size_t BitmapEntry::ByteSize() const
{
    size_t bytes = 0;
    for (int m = 0; m < imgs; ++m)
        bytes += static_cast<size_t>(img[m].w) * static_cast<size_t>(img[m].h) * 4;
    return bytes;
}

// --- the store ----------------------------------------------------------------

BitmapEntry* BitmapMan::Find(const std::string& id) const
{
    for (const auto& entry : entries_)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

SImage* BitmapMan::GetBitmap(const std::string& id, float* scale)
{
    BitmapEntry* entry = Find(id);
    if (!entry)
        return nullptr;
    const int imgs = entry->imgs;
    if (!VM_CHECK(imgs>0))
        return nullptr;
    if (!scale)
        return &entry->img[0];
    // Float constants: a caller's 0.7f must count as 0.7.
    const float s = *scale;
    if (s >= 0.7f) {
        *scale = 1;
        return &entry->img[0];
    }
    int i = 0;
    float f = 1;
    while (i < imgs - 1) {
        ++i;
        f /= 2;
        if (s >= 0.7f * f)
            break;
    }
    *scale = f;
    return &entry->img[i];
}

std::string BitmapMan::AddImage(const SImage& img0)
{
    // A collision (same random number in the same millisecond) just draws
    // again: the id only has to be unique within the store.
    std::string id;
    do {
        char text[32];
        std::snprintf(text, sizeof text, "R%dT%d", std::rand() & 0x7FFF, static_cast<int32_t>(Milliseconds()));
        id = text;
    } while (Find(id));
    auto entry = std::make_unique<BitmapEntry>();
    entry->id = id;
    if (!VM_CHECK_NAMED("CreateMips(img0)", entry->CreateMips(img0)))
        return {};
    entries_.push_back(std::move(entry));
    return id;
}

std::string BitmapMan::AddFile(const std::string& path)
{
    struct statx st {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &st) != 0) {
        // A file that vanished after it was chosen is the user's situation,
        // not a program error.
        ShowMessage("File couldn't be opened: " + path);
        return {};
    }
    // Not every file system records a birth time; the modification time then
    // stands in, which keeps the id stable for an unchanged file.
    const int64_t created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
    const std::string id = path + "," + std::to_string(created) + "," + std::to_string(st.stx_mtime.tv_sec) + "," +
                           std::to_string(st.stx_size);
    if (Find(id))
        return id;
    SImage img0;
    if (!img0.Load(path))
        return {};
    auto entry = std::make_unique<BitmapEntry>();
    entry->id = id;
    if (!VM_CHECK_NAMED("CreateMips(img0)", entry->CreateMips(img0)))
        return {};
    entries_.push_back(std::move(entry));
    return id;
}

// --- the archive form -------------------------------------------------------------

void BitmapMan::SaveUsed(Archive& ar, const std::vector<std::string>& ids) const
{
    // Collect first so that the count written always matches the records
    // that follow: a missing picture is a program error, but the project
    // written must still read back.
    std::vector<const BitmapEntry*> used;
    used.reserve(ids.size());
    for (const std::string& id : ids) {
        int nbm = 0;
        const BitmapEntry* match = nullptr;
        for (const auto& entry : entries_)
            if (entry->id == id) {
                ++nbm;
                match = entry.get();
            }
        if (!VM_CHECK(nbm!=0))
            continue;
        VM_CHECK(nbm<2);
        used.push_back(match);
    }
    ar.WriteInt32(1);
    ar.WriteInt32(static_cast<int32_t>(used.size()));
    for (const BitmapEntry* entry : used) {
        ar.WriteInt32(1);
        ar.WriteString(entry->id);
        entry->img[0].Write(ar);
    }
}

bool BitmapMan::ReadEntry(Archive& ar)
{
    auto entry = std::make_unique<BitmapEntry>();
    const int imgs = entry->imgs;
    VM_CHECK(imgs==0);
    const int32_t version = ar.ReadInt32();
    entry->id = ar.ReadString();
    if (version > 1)
        return false;

    // Look at the picture's header before reading it: a picture of no pixels
    // cannot come from an import, and one larger than the bytes left is a
    // forged size that must not be allocated.
    if (ar.Remaining() < 12)
        return false;
    const uint8_t* header = ar.Cursor();
    const int32_t w = LittleEndianInt32(header + 4);
    const int32_t h = LittleEndianInt32(header + 8);
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > (ar.Remaining() - 12) / 4)
        return false;

    SImage img0;
    if (!img0.Read(ar))
        return false;
    if (!VM_CHECK_NAMED("CreateMips(img0)", entry->CreateMips(img0)))
        return false;
    if (!Find(entry->id))
        entries_.push_back(std::move(entry));
    return true;
}

int BitmapMan::LoadAll(Archive& ar)
{
    try {
        const int32_t version = ar.ReadInt32();
        if (version > 1)
            return 0;
        const int32_t count = ar.ReadInt32();
        for (int32_t i = 0; i < count; ++i)
            if (!ReadEntry(ar))
                return 0;
        return 1;
    } catch (const ArchiveError&) {
        return 0;
    }
}

// --- release ----------------------------------------------------------------------

size_t BitmapMan::FreeBitmaps(const std::vector<std::string>& undoIds, const std::vector<std::string>& liveIds)
{
    const std::unordered_set<std::string> undo(undoIds.begin(), undoIds.end());
    const std::unordered_set<std::string> live(liveIds.begin(), liveIds.end());
    size_t undoOnlyBytes = 0;
    std::erase_if(entries_, [&](const std::unique_ptr<BitmapEntry>& entry) {
        if (undo.contains(entry->id)) {
            if (!live.contains(entry->id))
                undoOnlyBytes += entry->ByteSize();
            return false;
        }
        return !live.contains(entry->id);
    });
    return undoOnlyBytes;
}
