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

    // Bytes left to read; readers compare announced sizes with it before allocating.
    size_t Remaining() const { return loading_ ? data_.size() - pos_ : 0; }
    size_t Position() const { return pos_; }

    // The bytes written so far (storing) or the whole input (loading).
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t> TakeData() { return std::move(data_); }

private:
    void NeedLoading() const;
    void NeedStoring() const;
    const uint8_t* Take(size_t size);

    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    bool loading_ = false;
};

// UTF-16 code units (little-endian order already decoded) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
