// The little-endian archive stream of project, library and clipboard records.
//
// Integers and floats are written little-endian without padding; strings carry
// the length prefix of the classic archive form (one byte below 255, else 0xFF
// and 16 bits below 0xFFFE, else 0xFF 0xFFFF and 32 bits). A 0xFF 0xFFFE
// marker on reading announces a UTF-16 string, converted to UTF-8 here.
//
// Reading past the end, reading from a storing archive or writing to a loading
// one throws ArchiveError; readers catch it at their top and turn it into their
// message. Nothing else in the program throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ByteBlock.h"

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    // A storing archive that collects the bytes in memory.
    Archive();
    // A loading archive over a copy of the bytes.
    Archive(const void* data, size_t size);
    explicit Archive(std::vector<uint8_t> data);
    // A loading archive that owns an inflated payload as it is.
    explicit Archive(ByteBlock data);

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }

    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt16(int16_t v);
    void WriteUInt16(uint16_t v);
    void WriteByte(uint8_t v);
    void WriteFloat(float v);
    void WriteBytes(const void* data, size_t size);
    void WriteString(const std::string& s);

    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    uint8_t ReadByte();
    float ReadFloat();
    // Reads exactly `size` bytes or throws.
    void ReadBytes(void* data, size_t size);
    // Reads up to `size` bytes and returns how many there were.
    size_t ReadSome(void* data, size_t size);
    std::string ReadString();
    // The next `size` bytes where they lie, read past (throws when short);
    // valid as long as the input is.
    const uint8_t* ReadSpan(size_t size) { return Take(size); }

    // Bytes left to read; readers compare announced sizes with it before allocating.
    size_t Remaining() const { return loading_ ? InputSize() - pos_ : 0; }
    size_t Position() const { return pos_; }
    // The next unread byte of a loading archive (Remaining() of them follow).
    const uint8_t* Cursor() const { return Input() + pos_; }

    // The bytes written so far (storing) or the whole input of a loading
    // archive made over a vector or a copy (empty for one over a ByteBlock).
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t> TakeData() { return std::move(data_); }
    // The payload of an archive made over a ByteBlock, handed back whole
    // (spans read from it stay valid); the archive is empty afterwards.
    ByteBlock TakeBlock()
    {
        pos_ = 0;
        return std::move(block_);
    }

private:
    void NeedLoading() const;
    void NeedStoring() const;
    const uint8_t* Take(size_t size);
    const uint8_t* Input() const { return block_.bytes ? block_.data() : data_.data(); }
    size_t InputSize() const { return block_.bytes ? block_.size : data_.size(); }

    std::vector<uint8_t> data_;
    ByteBlock block_;
    size_t pos_ = 0;
    bool loading_ = false;
};

// UTF-16 code units (little-endian order already decoded) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
