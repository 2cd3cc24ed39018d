/*
 * Holds the interface images from one packed file. Load reads exePath/data/ires.dat and hands the
 * bytes to LoadFromMemory, which unpacks the container and checks every header and index field. It
 * then keeps the data area and the entry table. GetImage finds an entry by name and decodes its
 * PNG bytes from that area. Pack writes the same layout, so a file it builds reads back through
 * LoadFromMemory. A failed Load ends the process through the exit hook, which tests can replace.
 */
#include "ui/platform/ResManager.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "imaging/SImage.h"

namespace {

std::function<void(int)>& ExitHook()
{
    // A function-local static, so the hook exists on first use from any caller; an empty one means
    // std::exit.
    static std::function<void(int)> hook;
    return hook;
}

int32_t ReadInt(const uint8_t* p)
{
    // Little-endian: bytes 01 00 00 00 read as 1, and FF FF FF FF as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int s = 0; s < 32; s += 8)
        out.push_back(static_cast<uint8_t>(u >> s));
}

}  // namespace

ResManager& AppResources()
{
    static ResManager store;
    return store;
}

std::string ResManager::InvalidDataMessage()
{
    return std::string("Data file (ires.dat) is not valid or corrupted, please reinstall software from the official website ") +
           kProductSite;
}

std::function<void(int)> ResManager::SetExitHook(std::function<void(int)> hook)
{
    auto previous = ExitHook();
    ExitHook() = std::move(hook);
    return previous;
}

bool ResManager::Load(const std::string& exePath)
{
    // A second Load is refused: the store is filled once.
    if (!VM_CHECK_NAMED("(rdata==NULL)&&(fdesc==NULL)", !loaded_))
        return false;
    std::ifstream in(exePath + "/data/ires.dat", std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A missing file ends the program the same way as a damaged one.
    if (!bytes.empty() && LoadFromMemory(bytes.data(), bytes.size()))
        return true;
    ShowMessage(InvalidDataMessage());
    if (ExitHook())
        ExitHook()(0);
    else
        std::exit(0);
    return false;
}

bool ResManager::LoadFromMemory(const uint8_t* bytes, size_t size)
{
    if (loaded_ || size == 0)
        return false;
    std::vector<uint8_t> content;
    // Fewer than 12 bytes cannot hold the three header ints.
    if (!UnpackContainer(bytes, size, kMagicInterfaceImages, kStepInterfaceImages, content) || content.size() < 12)
        return false;
    const int32_t indexLength = ReadInt(content.data());
    const int32_t dataLength = ReadInt(content.data() + 4);
    const int32_t count = ReadInt(content.data() + 8);
    const size_t available = content.size() - 12;
    // Each entry takes at least 9 index bytes (the name's terminator plus two ints), so with L =
    // 27 at most 3 entries fit. indexLength is checked against available first, so available -
    // indexLength cannot wrap.
    if (indexLength < 0 || dataLength < 0 || count < 0 || static_cast<size_t>(indexLength) > available ||
        static_cast<size_t>(dataLength) > available - static_cast<size_t>(indexLength) ||
        static_cast<size_t>(count) > static_cast<size_t>(indexLength) / 9)
        return false;

    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    const uint8_t* index = content.data() + 12;
    size_t at = 0;
    for (int32_t n = 0; n < count; ++n) {
        // The name's terminator must lie within what is left of the index; otherwise the name
        // would run past it.
        const void* zero = std::memchr(index + at, 0, static_cast<size_t>(indexLength) - at);
        if (!zero)
            return false;
        const size_t nameLength = static_cast<const uint8_t*>(zero) - (index + at);
        // After the name come its terminator and 8 bytes of offset and size: a name of 4
        // characters at at = 0 needs 13 bytes.
        if (static_cast<size_t>(indexLength) - at < nameLength + 9)
            return false;
        Entry e;
        e.name.assign(reinterpret_cast<const char*>(index + at), nameLength);
        e.offset = ReadInt(index + at + nameLength + 1);
        e.size = ReadInt(index + at + nameLength + 5);
        // Every entry must lie inside the data area, so a lookup never reads past it.
        if (e.offset < 0 || e.size < 0 || e.offset > dataLength || e.size > dataLength - e.offset)
            return false;
        entries.push_back(std::move(e));
        at += nameLength + 9;
    }
    const uint8_t* data = index + indexLength;
    // Only the data area is kept, and offsets are relative to its start. The members are set last,
    // so a refused file leaves the store empty and unloaded.
    rdata_.assign(data, data + dataLength);
    fdesc_ = std::move(entries);
    loaded_ = true;
    return true;
}

bool ResManager::GetImage(const std::string& name, SImage& img) const
{
    int32_t dsz = 0, offset = 0;
    // A linear search; with duplicate names the first entry wins.
    for (const Entry& e : fdesc_)
        if (e.name == name) {
            dsz = e.size;
            offset = e.offset;
            break;
        }
    if (!VM_CHECK_NAMED("dsz>0", dsz > 0))
        return false;
    SImage decoded;
    // Every entry was checked at load to lie inside rdata_, so offset plus size stays within the
    // buffer.
    if (!decoded.LoadPng(nullptr, rdata_.data() + offset, static_cast<size_t>(dsz)))
        return false;
    img = std::move(decoded);
    return true;
}

std::vector<uint8_t> ResManager::Pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
{
    std::vector<uint8_t> index, data;
    for (const auto& [name, png] : files) {
        index.insert(index.end(), name.begin(), name.end());
        index.push_back(0);
        // Each offset is the data size so far, so the files lie end to end in the given order.
        PutInt(index, static_cast<int32_t>(data.size()));
        PutInt(index, static_cast<int32_t>(png.size()));
        data.insert(data.end(), png.begin(), png.end());
    }
    std::vector<uint8_t> content;
    PutInt(content, static_cast<int32_t>(index.size()));
    PutInt(content, static_cast<int32_t>(data.size()));
    PutInt(content, static_cast<int32_t>(files.size()));
    content.insert(content.end(), index.begin(), index.end());
    content.insert(content.end(), data.begin(), data.end());
    return PackContainer(kMagicInterfaceImages, content, kStepInterfaceImages);
}
