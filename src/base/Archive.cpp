/*
 * Serializes and parses the archive format. Writers append little-endian bytes to data_ through
 * WriteBytes, and readers pull bytes through Take, which checks the mode and the bytes left and
 * throws ArchiveError on a short input. Input comes from data_, or from block_ for an archive
 * built over a ByteBlock. pos_ is the shared read cursor, and while storing it is the write end.
 * ReadString undoes WriteString's length prefix, and it also accepts a UTF-16 form that it
 * converts to UTF-8 through Utf16ToUtf8.
 */
#include "base/Archive.h"

#include <algorithm>
#include <cstring>

#include "base/TextCodec.h"

Archive::Archive() = default;

Archive::Archive(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), loading_(true)
{
}

Archive::Archive(std::vector<uint8_t> data) : data_(std::move(data)), loading_(true) {}

Archive::Archive(ByteBlock data) : block_(std::move(data)), loading_(true) {}

void Archive::NeedLoading() const
{
    if (!loading_)
        throw ArchiveError("archive is storing");
}

void Archive::NeedStoring() const
{
    if (loading_)
        throw ArchiveError("archive is loading");
}

const uint8_t* Archive::Take(size_t size)
{
    NeedLoading();
    // Comparing with the bytes left, rather than adding size to pos_, cannot overflow for a huge
    // size read from the input.
    if (size > InputSize() - pos_)
        throw ArchiveError("read past the end of the archive");
    const uint8_t* p = Input() + pos_;
    pos_ += size;
    return p;
}

void Archive::WriteBytes(const void* data, size_t size)
{
    NeedStoring();
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
    // Keeps Position() equal to the byte count while storing.
    pos_ = data_.size();
}

void Archive::WriteUInt32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBytes(b, 4);
}
void Archive::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
void Archive::WriteUInt16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBytes(b, 2);
}
void Archive::WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
void Archive::WriteByte(uint8_t v) { WriteBytes(&v, 1); }
void Archive::WriteFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteUInt32(bits);
}

void Archive::WriteString(const std::string& s)
{
    const size_t n = s.size();
    // Example: 300 characters is 0x012C, so the prefix is 0xFF then 0x2C 0x01. A length of exactly
    // 0xFFFE takes the 32-bit form, so the 16-bit field never holds 0xFFFE, the marker ReadString
    // treats as UTF-16.
    if (n < 0xFF) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(n));
    } else {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    }
    WriteBytes(s.data(), n);
}

uint32_t Archive::ReadUInt32()
{
    const uint8_t* p = Take(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t Archive::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
uint16_t Archive::ReadUInt16()
{
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
int16_t Archive::ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
uint8_t Archive::ReadByte() { return *Take(1); }
float Archive::ReadFloat()
{
    const uint32_t bits = ReadUInt32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

void Archive::ReadBytes(void* data, size_t size)
{
    const uint8_t* p = Take(size);
    if (size)
        std::memcpy(data, p, size);
}

size_t Archive::ReadSome(void* data, size_t size)
{
    NeedLoading();
    // Unlike ReadBytes, a short input is not an error here: it copies what is left, possibly
    // nothing, and advances by that much.
    const size_t n = std::min(size, InputSize() - pos_);
    if (n)
        std::memcpy(data, Input() + pos_, n);
    pos_ += n;
    return n;
}

std::string Archive::ReadString()
{
    bool wide = false;
    uint32_t n = ReadByte();
    if (n == 0xFF) {
        n = ReadUInt16();
        if (n == 0xFFFE) {
            // UTF-16 marker; the length prefix follows and counts 16-bit units.
            wide = true;
            n = ReadByte();
            if (n == 0xFF) {
                n = ReadUInt16();
                if (n == 0xFFFF)
                    n = ReadUInt32();
            }
        } else if (n == 0xFFFF) {
            n = ReadUInt32();
        }
    }
    if (!wide) {
        const uint8_t* p = Take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    // Checks the announced unit count against the input before the u16string is allocated, so a
    // forged length fails without a large allocation.
    if (n > Remaining() / 2)
        throw ArchiveError("read past the end of the archive");
    std::u16string units(n, u'\0');
    for (uint32_t i = 0; i < n; ++i)
        units[i] = static_cast<char16_t>(ReadUInt16());
    return Utf16ToUtf8(units);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Example: D801 followed by DC37 gives 0x10000 + (1 << 10) + 0x37 = 0x10437, one code
            // point from two units.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}
