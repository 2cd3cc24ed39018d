/*
 * Tests a byte archive that writes and reads little-endian integers, floats and length-prefixed
 * strings. A string's prefix widens with its length, and a marker after the first 0xFF makes the
 * reader take UTF-16 units and return UTF-8. Reading past the end throws ArchiveError, while
 * ReadSome returns a short count instead. An archive built from bytes only reads, and a default
 * one only writes.
 */
#include <gtest/gtest.h>

#include "base/Archive.h"

namespace {

// Taking ints lets the tables be written as plain literals in braces without narrowing errors;
// each value is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (const int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

struct PrefixCase {
    size_t length;
    std::vector<uint8_t> prefix;
};

// The three prefix forms switch at 255 and 0xFFFE; each boundary from both sides.
TEST(Archive, StringPrefixesAtTheirBoundariesAndRoundTrip)
{
    const PrefixCase cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    // Each case writes a string, compares the prefix byte for byte, checks the total size, then
    // reads it back and expects nothing left over.
    for (const auto& c : cases) {
        std::string text(c.length, 'x');
        // A different last character makes a read that loses or shifts a byte fail the comparison.
        if (!text.empty())
            text.back() = 'y';
        Archive out;
        out.WriteString(text);
        const auto& data = out.Data();
        ASSERT_EQ(data.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), data.begin())) << c.length;
        Archive in(data);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_EQ(in.Remaining(), 0u) << c.length;
    }
}

TEST(Archive, Utf16MarkedStringsBecomeUtf8)
{
    // 0xFF 0xFFFE, then a one-byte unit count: "h", U+0416, a surrogate pair (U+1F600), a lone high surrogate.
    Archive in(Bytes({0xFF, 0xFE, 0xFF, 5, 'h', 0, 0x16, 0x04, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 0x2A}));
    // The lone high surrogate comes out as U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(in.ReadString(), "h\xD0\x96\xF0\x9F\x98\x80\xEF\xBF\xBD");
    // Five units take exactly ten bytes, so the trailing byte is left unread.
    EXPECT_EQ(in.Remaining(), 1u);

    // A count of 300 units takes the 0xFF + 16-bit form after the marker.
    std::vector<uint8_t> wide = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    for (int i = 0; i < 300; ++i) {
        wide.push_back('a');
        wide.push_back(0);
    }
    Archive in2(wide);
    EXPECT_EQ(in2.ReadString(), std::string(300, 'a'));
}

TEST(Archive, IntegersAndFloatsAreLittleEndian)
{
    Archive out;
    out.WriteInt32(-2);
    out.WriteUInt16(0x1234);
    out.WriteFloat(1.0f);
    out.WriteInt16(-1);
    out.WriteByte(7);
    // -2 is FE FF FF FF, and 1.0f is the IEEE 754 pattern 0x3F800000 with its low byte first.
    EXPECT_EQ(out.Data(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 7}));
    Archive in(out.Data());
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadUInt16(), 0x1234);
    EXPECT_EQ(in.ReadFloat(), 1.0f);
    EXPECT_EQ(in.ReadInt16(), -1);
    EXPECT_EQ(in.ReadByte(), 7);
}

TEST(Archive, ReadingPastTheEndThrows)
{
    using Read = void (*)(Archive&);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        Read read;
    };
    // Each case fails at a different point: a fixed-size read, an empty buffer, a length beyond
    // the data, a wide length, and a prefix cut short.
    const Case cases[] = {
        {"int32 from 3 bytes", Bytes({1, 2, 3}), [](Archive& a) { a.ReadInt32(); }},
        {"byte from nothing", {}, [](Archive& a) { a.ReadByte(); }},
        {"string longer than the rest", Bytes({10, 'a', 'b'}), [](Archive& a) { a.ReadString(); }},
        {"32-bit string length of 4 GiB", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](Archive& a) { a.ReadString(); }},
        {"wide string longer than the rest", Bytes({0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b'}),
         [](Archive& a) { a.ReadString(); }},
        {"cut inside the prefix", Bytes({0xFF, 0x01}), [](Archive& a) { a.ReadString(); }},
        {"bytes block", Bytes({1, 2, 3, 4, 5, 6, 7}),
         [](Archive& a) {
             // Eight bytes are asked for when only seven exist, so ReadBytes throws rather than
             // returning a partial block.
             uint8_t block[8];
             a.ReadBytes(block, 8);
         }},
    };
    for (const auto& c : cases) {
        Archive in(c.data);
        EXPECT_THROW(c.read(in), ArchiveError) << c.name;
    }
}

TEST(Archive, ReadSomeStopsAtTheEnd)
{
    Archive in(Bytes({1, 2, 3}));
    uint8_t block[8] = {};
    // Unlike ReadBytes, ReadSome copies what is there and returns the count; at the end it returns
    // 0 without throwing.
    EXPECT_EQ(in.ReadSome(block, 8), 3u);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(in.ReadSome(block, 8), 0u);
}

TEST(Archive, DirectionIsEnforced)
{
    Archive loading(Bytes({1, 2, 3, 4}));
    EXPECT_THROW(loading.WriteInt32(1), ArchiveError);
    EXPECT_THROW(loading.WriteString("a"), ArchiveError);
    Archive storing;
    storing.WriteInt32(1);
    EXPECT_THROW(storing.ReadInt32(), ArchiveError);
    // A storing archive reports nothing to read, even after a write.
    EXPECT_EQ(storing.Remaining(), 0u);
}

}  // namespace
