/*
 * Tests containers made of an 8-byte header (a magic number and the announced payload length, both
 * little-endian) and a zlib stream, with the whole thing scrambled by a key stream whose step
 * depends on the file kind. Container builds such files by hand, so headers and streams can be
 * made to disagree. The tests check the key stream against its formula and round-trip every kind
 * and several payload sizes. They reject damaged or misannounced containers, which must leave the
 * output empty. Streams shorter than announced, and very compressible ones, are accepted.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "base/PackedFile.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// A container with any header over any stream, scrambled like the real ones.
std::vector<uint8_t> Container(uint32_t magic, int32_t announced, const std::vector<uint8_t>& stream, uint32_t step)
{
    std::vector<uint8_t> out(8 + stream.size());
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(magic >> (8 * i));
        // Casting to unsigned before shifting keeps negative announcements well defined; -1
        // becomes four 0xFF bytes.
        out[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(announced) >> (8 * i));
    }
    std::copy(stream.begin(), stream.end(), out.begin() + 8);
    // true scrambles and false unscrambles, as the key stream test shows.
    ScrambleBytes(out.data(), out.size(), step, true);
    return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    // compressBound is the worst-case size; the vector is cut back to the size compress2 actually
    // used.
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

TEST(PackedFile, KeyStreamFollowsItsDefinition)
{
    // A hand-computed state walk for a small seed and step.
    std::vector<uint8_t> zeros(3, 0);
    // The second argument is the starting state, and the first is added before each byte. For
    // example, the first state 0x11223344 gives (0x2200 | 0x1122) + 0x11 = 0x3333, so the byte is
    // 0x33.
    KeyStream keys(0x01020304u, 0x10203040u);
    uint32_t s = 0x10203040u;
    for (int i = 0; i < 3; ++i) {
        s += 0x01020304u;
        const uint8_t expected = static_cast<uint8_t>(((s & (s >> 8)) | (s >> 16)) + (s >> 24));
        EXPECT_EQ(keys.Next(), expected);
    }
    const std::vector<uint8_t> original = RandomBytes(1000, 1);
    std::vector<uint8_t> data = original;
    ScrambleBytes(data.data(), data.size(), kStepProject, true);
    EXPECT_NE(data, original);
    ScrambleBytes(data.data(), data.size(), kStepProject, false);
    EXPECT_EQ(data, original);
}

TEST(PackedFile, RoundTripsForEveryFileKind)
{
    struct Kind {
        const char* name;
        uint32_t magic;
        uint32_t step;
    };
    const Kind kinds[] = {
        {"project", kMagicProject, kStepProject},
        {"fonts", kMagicFonts, kStepFonts},
        {"styles", kMagicStyles, kStepStyles},
        {"clipboard", kMagicClipboard, kStepClipboard},
        {"interface images", kMagicInterfaceImages, kStepInterfaceImages},
        {"shapes", kMagicShapes, kStepShapes},
        {"templates", kMagicTemplates, kStepTemplates},
        {"gradient presets", kMagicGradientPresets, kStepGradientPresets},
    };
    // Payloads: empty, one byte, 300000 incompressible random bytes, and 5 MB of one value.
    const std::vector<std::vector<uint8_t>> payloads = {
        {}, {42}, RandomBytes(300000, 7), std::vector<uint8_t>(5'000'000, 0xAB)};
    for (const auto& kind : kinds) {
        for (const auto& payload : payloads) {
            const std::vector<uint8_t> packed = PackContainer(kind.magic, payload, kind.step);
            // Even an empty payload yields the full 8-byte header.
            ASSERT_GE(packed.size(), 8u) << kind.name;
            std::vector<uint8_t> back;
            ASSERT_TRUE(UnpackContainer(packed, kind.magic, kind.step, back)) << kind.name << " " << payload.size();
            EXPECT_EQ(back, payload) << kind.name;
            // The header is scrambled too.
            std::vector<uint8_t> plain(packed.begin(), packed.begin() + 8);
            ScrambleBytes(plain.data(), 8, kind.step, false);
            // The cast on the top byte keeps the shift out of int's sign bit.
            EXPECT_EQ(plain[0] | plain[1] << 8 | plain[2] << 16 | uint32_t(plain[3]) << 24, kind.magic);
            EXPECT_NE(std::vector<uint8_t>(packed.begin(), packed.begin() + 4),
                      std::vector<uint8_t>(plain.begin(), plain.begin() + 4));
        }
    }
    // Steps are distinct, so a file of one kind does not open as another
    // even where the magic is shared.
    const std::vector<uint8_t> shapes = PackContainer(kMagicShapes, payloads[2], kStepShapes);
    std::vector<uint8_t> out;
    // With another kind's step, the unscrambled header no longer shows the expected magic, so the
    // file is refused.
    EXPECT_FALSE(UnpackContainer(shapes, kMagicClipboard, kStepClipboard, out));
    EXPECT_FALSE(UnpackContainer(shapes, kMagicInterfaceImages, kStepInterfaceImages, out));
}

TEST(PackedFile, DamagedContainersFailCleanly)
{
    const std::vector<uint8_t> payload = RandomBytes(5000, 3);
    const std::vector<uint8_t> stream = Deflate(payload);
    const int32_t n = static_cast<int32_t>(payload.size());
    std::vector<uint8_t> truncated = Container(kMagicProject, n, stream, kStepProject);
    // Cutting 10 bytes leaves the zlib stream unfinished.
    truncated.resize(truncated.size() - 10);
    std::vector<uint8_t> flipped = Container(kMagicProject, n, stream, kStepProject);
    // Flipping a byte in the middle damages the compressed data rather than the header.
    flipped[flipped.size() / 2] ^= 0x55;
    std::vector<uint8_t> trailing = stream;
    // A single byte after an otherwise valid stream must be rejected.
    trailing.push_back(0);
    // A small stream padded with junk so that the file's size backs a huge
    // announcement: the padding must not count.
    std::vector<uint8_t> padded = Deflate(std::vector<uint8_t>(1000, 7));
    padded.resize(200'000, 0x5A);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Besides truncation and damage, the cases test the announced length against the real one,
    // against zlib's deflate limit of roughly 1032:1 (stream size times 1033 is beyond it), and
    // against kMaxPackedPayload.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<uint8_t>(7, 0)},
        {"wrong magic", Container(kMagicProject + 1, n, stream, kStepProject)},
        {"wrong step", Container(kMagicProject, n, stream, kStepFonts)},
        {"negative length", Container(kMagicProject, -1, stream, kStepProject)},
        {"more than the announced length", Container(kMagicProject, n - 1, stream, kStepProject)},
        {"announced zero, stream has data", Container(kMagicProject, 0, stream, kStepProject)},
        {"more than zlib can produce from the input",
         Container(kMagicProject, static_cast<int32_t>(stream.size() * 1033), stream, kStepProject)},
        {"above the cap", Container(kMagicProject, 0x7FFFFFFF, std::vector<uint8_t>(4'000'000, 0x11), kStepProject)},
        {"one byte after the stream", Container(kMagicProject, n, trailing, kStepProject)},
        {"junk after a small stream", Container(kMagicProject, 100'000'000, padded, kStepProject)},
        {"just above the cap", Container(kMagicProject, static_cast<int32_t>(kMaxPackedPayload + 1),
                                         std::vector<uint8_t>(300'000, 0x11), kStepProject)},
        {"truncated stream", truncated},
        {"damaged stream", flipped},
        {"header only", Container(kMagicProject, 0, {}, kStepProject)},
        {"garbage stream", Container(kMagicProject, 100, RandomBytes(50, 9), kStepProject)},
    };
    for (const auto& c : cases) {
        // Starting with data shows that a failure clears the output.
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(UnpackContainer(c.bytes, kMagicProject, kStepProject, out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(PackedFile, ShorterStreamThanAnnouncedGivesItsActualLength)
{
    const std::vector<uint8_t> payload = RandomBytes(1000, 5);
    // 2000 is announced but only 1000 bytes decompress; the result has the real length.
    const std::vector<uint8_t> packed = Container(kMagicTemplates, 2000, Deflate(payload), kStepTemplates);
    std::vector<uint8_t> out;
    ASSERT_TRUE(UnpackContainer(packed, kMagicTemplates, kStepTemplates, out));
    EXPECT_EQ(out, payload);

    // Exactly the announced length, and an empty payload announced as empty.
    ASSERT_TRUE(UnpackContainer(Container(kMagicTemplates, 1000, Deflate(payload), kStepTemplates), kMagicTemplates,
                                kStepTemplates, out));
    EXPECT_EQ(out, payload);
    ASSERT_TRUE(
        UnpackContainer(Container(kMagicTemplates, 0, Deflate({}), kStepTemplates), kMagicTemplates, kStepTemplates, out));
    EXPECT_TRUE(out.empty());
}

TEST(PackedFile, LargeAnnouncementBackedByAHighlyCompressedStream)
{
    // 16 MiB of zeros packs into ~16 KiB: near zlib's ratio limit, still accepted.
    const std::vector<uint8_t> zeros(16u << 20, 0);
    const std::vector<uint8_t> packed = PackContainer(kMagicShapes, zeros, kStepShapes);
    // 16 MiB divided by 900 is about 18600 bytes, so the ratio is over 900:1 yet under the 1033:1
    // announcement rejected above.
    EXPECT_LT(packed.size(), zeros.size() / 900);
    std::vector<uint8_t> out;
    ASSERT_TRUE(UnpackContainer(packed, kMagicShapes, kStepShapes, out));
    EXPECT_EQ(out.size(), zeros.size());
    EXPECT_EQ(out, zeros);
}

}  // namespace
