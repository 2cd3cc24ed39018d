// Reading PNG and JPEG into premultiplied pixels, choosing the reader, and the
// row conversions handed to the writers.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "support/Reports.h"

namespace fs = std::filesystem;

namespace {

// The chunk type looked for to detect transparency in palette and grey files; the array holds a
// terminating NUL, which the search below leaves out.
constexpr char kTrnsTag[] = "tRNS";

// Reads a whole file as bytes; a missing file gives an empty vector, which callers check with
// ASSERT_FALSE or a size assertion.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents with exactly these bytes, truncating anything left from an earlier
// write to the same path.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The suite's files sit under the test-data directory named by VM_TESTDATA_DIR, with pictures in
// "png" and reference pixels in "json".
fs::path SuiteDir() { return fs::path(VM_TESTDATA_DIR) / "pngsuite"; }

// The expected pixels: a flat JSON array of straight R, G, B, A bytes.
std::vector<int> ReadJsonInts(const fs::path& path)
{
    // A number ends at any non-digit character, so brackets, commas and spaces all act as
    // separators and value = -1 marks being outside a number.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> values;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Digits accumulate in decimal: reading "2", "5", "5" gives 2, 25, 255.
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            values.push_back(value);
            value = -1;
        }
    }
    return values;
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vm-imagefiles-XXXXXX";
        // mkdtemp replaces the trailing X's in the local array, and path_ keeps its own copy
        // before the array goes out of scope.
        path_ = mkdtemp(pattern);
    }
    // Deletes the directory together with every file the test wrote into it.
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A JPEG written with libjpeg directly, so the reader is tested against the
// library rather than against our own writer. CMYK is stored inverted, the
// way Adobe applications (and libjpeg's Adobe marker) expect it.
std::vector<uint8_t> MakeJpeg(J_COLOR_SPACE space, int components, int width, int height,
                              const std::vector<uint8_t>& samples)
{
    // Standard libjpeg compression into a memory buffer: error manager, destination, image
    // parameters, defaults, then quality 100 to keep flat colours close.
    jpeg_compress_struct jpg;
    jpeg_error_mgr err;
    jpg.err = jpeg_std_error(&err);
    jpeg_create_compress(&jpg);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpg, &out, &size);
    jpg.image_width = width;
    jpg.image_height = height;
    jpg.input_components = components;
    // in_color_space must be set before jpeg_set_defaults, which chooses the stored colour space
    // and markers from it.
    jpg.in_color_space = space;
    jpeg_set_defaults(&jpg);
    jpeg_set_quality(&jpg, 100, TRUE);
    jpeg_start_compress(&jpg, TRUE);
    for (int y = 0; y < height; ++y) {
        // Each row starts width * components samples after the previous one; the const_cast only
        // suits the libjpeg signature, which does not write to the rows.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + static_cast<size_t>(y) * width * components);
        jpeg_write_scanlines(&jpg, &row, 1);
    }
    jpeg_finish_compress(&jpg);
    jpeg_destroy_compress(&jpg);
    std::vector<uint8_t> bytes(out, out + size);
    // The buffer from jpeg_mem_dest is allocated by libjpeg with malloc, so it is released with
    // free once copied.
    free(out);
    return bytes;
}

// A 16 x 16 picture of one colour per sample set, flat so that JPEG keeps it.
std::vector<uint8_t> Flat(int width, int height, std::vector<uint8_t> pixel)
{
    // Repeats the one pixel's components width * height times, giving exactly the sample layout
    // MakeJpeg reads row by row.
    std::vector<uint8_t> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    return samples;
}

// Compares all four bytes of every pixel with the expected value, failing on the first byte off by
// more than tolerance.
bool AllPixelsNear(const SImage& img, uint32_t expected, int tolerance)
{
    for (int i = 0; i < img.w * img.h; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (img.buf[i] >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
            if (std::abs(a - b) > tolerance)
                return false;
        }
    return true;
}

// --- PNG: the suite ------------------------------------------------------------------

TEST(PngRead, SuiteDecodesToPremultipliedPixelsFromFileAndMemory)
{
    const fs::path dir = SuiteDir() / "png";
    ASSERT_TRUE(fs::is_directory(dir)) << "the PNG suite is missing: " << dir;
    Captured cap;
    int checked = 0;
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string name = item.path().stem().string();
        // Names starting with x are the deliberately corrupt files, which
        // CorruptFilesAreRefusedQuietly checks separately.
        if (item.path().extension() != ".png" || name[0] == 'x')
            continue;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(item.path());
        // The IHDR fields read below end at byte 25, so a file must be longer than the signature
        // plus the whole IHDR chunk.
        ASSERT_GT(bytes.size(), 33u);
        // Byte 24 is the IHDR bit depth and byte 25 the colour type, after the 8-byte signature
        // and the chunk's length and type.
        const int bitDepth = bytes[24];
        const int colorType = bytes[25];
        const bool hasTrns = std::search(bytes.begin(), bytes.end(), std::begin(kTrnsTag), std::end(kTrnsTag) - 1) != bytes.end();
        // Colour types with bit 4 set carry an alpha channel; otherwise only a tRNS chunk makes
        // pixels translucent.
        const bool hasAlpha = (colorType & 4) || hasTrns;

        fs::path json = SuiteDir() / "json" / (name + "_to8.json");
        // An 8-bit reference is preferred only for 16-bit files and only when it exists.
        if (bitDepth != 16 || !fs::exists(json))
            json = SuiteDir() / "json" / (name + ".json");
        std::vector<int> expected = ReadJsonInts(json);
        // Without an 8-bit reference the samples are the file's 16-bit ones.
        if (bitDepth == 16 && json.stem().string().find("_to8") == std::string::npos)
            for (int& v : expected)
                v = (v * 255 + 32767) / 65535;
        // 16-bit samples are scaled with rounding; the reference may be one
        // step off, which premultiplication can turn into two.
        const int tolerance = bitDepth == 16 ? 2 : 0;

        SImage img;
        ASSERT_EQ(img.LoadPng(item.path().c_str()), 1);
        ASSERT_EQ(expected.size(), static_cast<size_t>(img.w) * img.h * 4);
        int wrong = 0;
        for (int i = 0; i < img.w * img.h; ++i) {
            const int a = hasAlpha ? expected[4 * i + 3] : 255;
            int want[4];
            for (int c = 0; c < 3; ++c)
                want[c] = hasAlpha ? expected[4 * i + c] * a >> 8 : expected[4 * i + c];
            want[3] = a;
            const uint32_t p = img.buf[i];
            // Pixels are stored as one 32-bit word with alpha in the top byte, then red, green and
            // blue.
            const int got[4] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24)};
            for (int c = 0; c < 4; ++c)
                if (std::abs(got[c] - want[c]) > tolerance && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << got[c] << " != " << want[c];
        }
        EXPECT_EQ(wrong, 0);

        SImage fromMemory;
        // A null path with a buffer and length selects reading from memory, which must give the
        // same size and identical pixels as reading the file.
        ASSERT_EQ(fromMemory.LoadPng(nullptr, bytes.data(), bytes.size()), 1);
        ASSERT_EQ(fromMemory.w, img.w);
        ASSERT_EQ(fromMemory.h, img.h);
        EXPECT_EQ(std::memcmp(fromMemory.buf, img.buf, img.ByteSize()), 0);
        ++checked;
    }
    // Guards against a nearly empty suite directory making the loop pass trivially.
    EXPECT_GT(checked, 150);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_TRUE(cap.messages.empty());
}

TEST(PngRead, SpecialLayouts)
{
    Captured cap;
    // 1-bit grey: opaque black and white only.
    SImage grey;
    ASSERT_EQ(grey.LoadPng((SuiteDir() / "png/basn0g01.png").c_str()), 1);
    // A 1-bit grey file may only give fully opaque black or white.
    EXPECT_TRUE(std::all_of(grey.buf, grey.buf + grey.w * grey.h,
                            [](uint32_t p) { return p == 0xFF000000u || p == 0xFFFFFFFFu; }));
    // Palette with tRNS: some pixels translucent, all premultiplied.
    SImage palette;
    ASSERT_EQ(palette.LoadPng((SuiteDir() / "png/tbbn3p08.png").c_str()), 1);
    bool translucent = false;
    for (int i = 0; i < palette.w * palette.h; ++i) {
        const uint32_t p = palette.buf[i], a = p >> 24;
        translucent |= a < 255;
        // Premultiplied pixels never have a colour channel above their alpha.
        EXPECT_LE(p >> 16 & 0xFF, a);
        EXPECT_LE(p >> 8 & 0xFF, a);
        EXPECT_LE(p & 0xFF, a);
    }
    EXPECT_TRUE(translucent);
    EXPECT_TRUE(cap.reports.empty());
}

TEST(PngRead, CorruptFilesAreRefusedQuietly)
{
    const fs::path dir = SuiteDir() / "png";
    ASSERT_TRUE(fs::is_directory(dir)) << "the PNG suite is missing: " << dir;
    Captured cap;
    int refused = 0;
    for (const auto& item : fs::directory_iterator(dir)) {
        if (item.path().stem().string()[0] != 'x')
            continue;
        SCOPED_TRACE(item.path().filename().string());
        SImage img;
        // Refusal gives 0 and leaves the image invalid, from a path and from memory alike.
        EXPECT_EQ(img.LoadPng(item.path().c_str()), 0);
        EXPECT_FALSE(img.IsValid());
        const std::vector<uint8_t> bytes = ReadBytes(item.path());
        EXPECT_EQ(img.LoadPng(nullptr, bytes.data(), bytes.size()), 0);
        ++refused;
    }
    EXPECT_GE(refused, 14);
    // The stream after EXPECT_TRUE is evaluated only on failure, so front() is called only when a
    // report exists.
    EXPECT_TRUE(cap.reports.empty()) << cap.reports.front();
    EXPECT_TRUE(cap.messages.empty());
}

TEST(PngRead, EveryTruncatedBlockIsRefusedWithoutAReport)
{
    Captured cap;
    for (const char* name : {"basn6a08.png", "basi0g01.png", "tbbn3p08.png", "basn2c16.png"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(SuiteDir() / "png" / name);
        ASSERT_FALSE(bytes.empty());
        // Every prefix shorter than the file is tried, from the empty buffer up to one byte short,
        // so each chunk is cut at every offset.
        for (size_t n = 0; n < bytes.size(); ++n) {
            SImage img;
            ASSERT_EQ(img.LoadPng(nullptr, bytes.data(), n), 0) << "length " << n;
            ASSERT_FALSE(img.IsValid());
        }
        SImage whole;
        // The complete file still loads, so each refusal above comes from the missing bytes alone.
        EXPECT_EQ(whole.LoadPng(nullptr, bytes.data(), bytes.size()), 1);
    }
    EXPECT_TRUE(cap.reports.empty()) << cap.reports.front();
}

// Hand-made headers: a valid signature and IHDR announcing a huge picture,
// followed by a tiny IDAT. Neither may allocate the announced size.
std::vector<uint8_t> PngWithHeader(uint32_t width, uint32_t height)
{
    // An 8-bit grey suite file supplies a valid signature, IHDR and small IDAT to patch.
    std::vector<uint8_t> png = ReadBytes(SuiteDir() / "png/basn0g08.png");
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // Width and height are the first two IHDR fields, big-endian, at bytes 16 and 20.
    put32(16, width);
    put32(20, height);
    // Fix the IHDR checksum so that only the size is at stake.
    uint32_t crc = 0xFFFFFFFFu;
    // The standard PNG CRC-32 runs over the chunk type and its 13 data bytes, bytes 12 to 28; bit
    // by bit, the polynomial is XORed in whenever the low bit is set.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    // The stored checksum is the complement of the running value, placed right after the chunk
    // data.
    put32(29, ~crc);
    return png;
}

TEST(PngRead, AbsurdSizesAreRefusedBeforeAllocating)
{
    Captured cap;
    // 60001 on either side is over the side limit; the square sizes stay under it on each side and
    // are refused as well, with a header too small to supply their pixels.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{60001, 1}, {1, 60001}, {60000, 60000}, {20000, 20000}, {9000, 9000}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const std::vector<uint8_t> png = PngWithHeader(w, h);
        SImage img;
        // Returning 0 without a report is all that is checked; a successful allocation of the
        // announced size would not fail this line by itself.
        EXPECT_EQ(img.LoadPng(nullptr, png.data(), png.size()), 0);
    }
    EXPECT_TRUE(cap.reports.empty()) << cap.reports.front();
}

// --- JPEG ----------------------------------------------------------------------------

TEST(JpegRead, ColourSpacesComeOutAsOpaqueRgb)
{
    TempDir tmp;
    Captured cap;
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        int components;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    };
    const Case cases[] = {
        {"rgb", JCS_RGB, 3, {200, 100, 50}, 0xFFC86432u},
        {"grey", JCS_GRAYSCALE, 1, {90}, 0xFF5A5A5Au},
        // Inverted CMYK: C=0 M=255 Y=255 K=0 is pure red.
        {"cmyk red", JCS_CMYK, 4, {255, 0, 0, 255}, 0xFFFF0000u},
        // C=0 M=0 Y=0 K=50% grey: 255 - 128 = 127.
        {"cmyk grey", JCS_CMYK, 4, {255, 255, 255, 127}, 0xFF7F7F7Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tmp / "picture.jpg";
        // Each case writes a flat 16 x 8 picture in its colour space to the same path, then reads
        // it back.
        WriteBytes(path, MakeJpeg(c.space, c.components, 16, 8, Flat(16, 8, c.pixel)));
        SImage img;
        ASSERT_EQ(img.LoadJpeg(path.string()), 1);
        EXPECT_EQ(img.w, 16);
        EXPECT_EQ(img.h, 8);
        // A tolerance of 2 allows for JPEG rounding even at quality 100.
        EXPECT_TRUE(AllPixelsNear(img, c.expected, 2)) << std::hex << img.buf[0];
    }
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_TRUE(cap.messages.empty());
}

TEST(JpegRead, TruncatedAndCorruptFilesGiveZeroQuietly)
{
    TempDir tmp;
    Captured cap;
    std::vector<uint8_t> samples;
    for (int i = 0; i < 40 * 24; ++i)
        samples.insert(samples.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(i)});
    const std::vector<uint8_t> good = MakeJpeg(JCS_RGB, 3, 40, 24, samples);
    // Cutting every fifth byte keeps the loop short while still crossing each marker and segment
    // boundary.
    for (size_t n = 0; n < good.size(); n += 5) {
        // A fresh name each time: rewriting one file forces a flush per step.
        const fs::path path = tmp / ("cut" + std::to_string(n) + ".jpg");
        WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + n));
        SImage img;
        // Every truncated length must give 0 and leave no valid image, with no report or message.
        ASSERT_EQ(img.LoadJpeg(path.string()), 0) << "length " << n;
        ASSERT_FALSE(img.IsValid());
    }
    // A zero width in the frame header, and plain garbage.
    std::vector<uint8_t> zeroWidth = good;
    // 0xFF 0xC0 starts the baseline frame header; bytes 7 and 8 after it hold the width, set here
    // to 0.
    for (size_t i = 0; i + 8 < zeroWidth.size(); ++i)
        if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) {
            zeroWidth[i + 7] = zeroWidth[i + 8] = 0;
            break;
        }
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    const fs::path path = tmp / "picture.jpg";
    for (const auto& bytes : {zeroWidth, garbage}) {
        WriteBytes(path, bytes);
        SImage img;
        EXPECT_EQ(img.LoadJpeg(path.string()), 0);
    }
    // The intact file still loads after the failures, so the reader keeps no broken state between
    // calls.
    WriteBytes(path, good);
    SImage img;
    EXPECT_EQ(img.LoadJpeg(path.string()), 1);
    EXPECT_TRUE(cap.reports.empty()) << cap.reports.front();
    EXPECT_TRUE(cap.messages.empty());
}

// --- choosing a reader ---------------------------------------------------------------

TEST(ImageLoad, ExtensionChoosesTheReader)
{
    TempDir tmp;
    const std::vector<uint8_t> png = ReadBytes(SuiteDir() / "png/basn2c08.png");
    const std::vector<uint8_t> jpeg = MakeJpeg(JCS_RGB, 3, 8, 8, Flat(8, 8, {1, 2, 3}));
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* name;
        const std::vector<uint8_t>* content;  // null: no file
        int result;
        const char* message;  // prefix of the message shown, followed by the path
    };
    const Case cases[] = {
        {"a.png", &png, 1, nullptr},
        {"a.PnG", &png, 1, nullptr},
        {"a.JPG", &jpeg, 1, nullptr},
        {"a.Jpeg", &jpeg, 1, nullptr},
        {"ajpg", &jpeg, 1, nullptr},   // no dot needed
        {"apng", &png, 1, nullptr},
        {"b.jpg", &png, 0, nullptr},   // the JPEG reader refuses PNG data quietly
        {"b.png", &jpeg, 0, nullptr},
        {"a.gif", &png, 0, "File extension is not valid: "},
        {"a.jpe", &jpeg, 0, "File extension is not valid: "},
        {"missing.png", nullptr, 0, "File couldn't be opened: "},
        {"missing.jpeg", nullptr, 0, "File couldn't be opened: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (tmp / c.name).string();
        if (c.content)
            WriteBytes(path, *c.content);
        Captured cap;
        SImage img;
        // Load picks the reader from the last letters of the name, ignoring case and without
        // needing a dot; only unknown extensions and files that can't be opened produce a message.
        EXPECT_EQ(img.Load(path), c.result);
        if (c.message) {
            ASSERT_EQ(cap.messages.size(), 1u);
            // The expected message is the fixed prefix followed directly by the full path.
            EXPECT_EQ(cap.messages[0], c.message + path);
        } else {
            EXPECT_TRUE(cap.messages.empty());
        }
        EXPECT_TRUE(cap.reports.empty());
    }
    // Paths shorter than an extension are compared whole.
    Captured cap;
    SImage img;
    // "pg" matches no extension and gets the extension message; "png" and "jpeg" match whole and
    // then fail to open.
    EXPECT_EQ(img.Load("pg"), 0);
    EXPECT_EQ(img.Load("png"), 0);  // chosen as PNG, but there is no such file
    EXPECT_EQ(img.Load("jpeg"), 0);
    EXPECT_EQ(cap.messages, (std::vector<std::string>{"File extension is not valid: pg",
                                                      "File couldn't be opened: png",
                                                      "File couldn't be opened: jpeg"}));
}

// --- row conversion ------------------------------------------------------------------

TEST(ExportRow, ConvertsInPlace)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;
        uint32_t background;
        int kind;
        std::vector<uint8_t> bytes;
    };
    // A premultiplied channel becomes v * 256 / a capped at 255: 0x40 at alpha 128 gives 128, and
    // 0x40 at alpha 64 gives 256, capped to 255.
    const Case cases[] = {
        {"straight 64/128", {0x80400000}, 0, EXPORT_PNG_ALPHA, {128, 0, 0, 128}},
        {"straight webp", {0x80400000}, 0, EXPORT_WEBP_ALPHA, {128, 0, 0, 128}},
        {"transparent", {0x00000000}, 0xFFFFFF, EXPORT_PNG_ALPHA, {0, 0, 0, 0}},
        {"saturates", {0x40404040}, 0, EXPORT_PNG_ALPHA, {255, 255, 255, 64}},
        {"opaque", {0xFF102030, 0xFF405060}, 0, EXPORT_WEBP_ALPHA, {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255}},
        {"on white", {0x00000000}, 0xFFFFFF, EXPORT_PNG, {255, 255, 255}},
        {"packed left to right",
         {0xFF112233, 0x80400000, 0x00000000},
         0x102030,
         EXPORT_JPEG,
         {0x11, 0x22, 0x33, 64 + 8, 16, 24, 0x10, 0x20, 0x30}},
        {"webp opaque", {0x80808080}, 0x000000, EXPORT_WEBP, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SImage img;
        // Two rows filled with a marker value, so that converting row 1 can be shown to leave row
        // 0 alone.
        ASSERT_EQ(img.Create(static_cast<int>(c.pixels.size()), 2, 0x12345678), 1);
        std::copy(c.pixels.begin(), c.pixels.end(), img.Row(1));
        // The conversion runs in the row's own storage and returns a pointer to it; three-byte
        // formats pack the pixels towards the start.
        const uint8_t* row = img.ExportRow(1, c.background, c.kind);
        EXPECT_EQ(row, reinterpret_cast<uint8_t*>(img.Row(1)));
        EXPECT_EQ(std::vector<uint8_t>(row, row + c.bytes.size()), c.bytes);
        EXPECT_EQ(img.Row(0)[0], 0x12345678u);  // other rows untouched
    }
}

// Every alpha with every channel value, against the rounding-down quotient
// capped at 255, in each byte position.
TEST(ExportRow, StraightAlphaOfEveryPixelValue)
{
    SImage img;
    ASSERT_EQ(img.Create(256, 256), 1);
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            img.Row(static_cast<int>(a))[c] = a << 24 | c << 16 | (255 - c) << 8 | (c * 7 & 0xFF);
    for (int a = 0; a < 256; ++a) {
        const uint8_t* row = img.ExportRow(a, 0, EXPORT_PNG_ALPHA);
        for (uint32_t c = 0; c < 256; ++c) {
            // Reference: the quotient rounded down and capped at 255, and 0 for every channel when
            // alpha is 0.
            const auto straight = [a](uint32_t v) { return a ? std::min<uint32_t>(255, v * 256 / a) : 0u; };
            const uint8_t* px = row + 4 * c;
            // Output bytes come in red, green, blue, alpha order.
            ASSERT_EQ((std::vector<uint32_t>{px[0], px[1], px[2], px[3]}),
                      (std::vector<uint32_t>{straight(c), straight(255 - c), straight(c * 7 & 0xFF), a ? uint32_t(a) : 0u}))
                << "alpha " << a << ", channel " << c;
        }
    }
}

TEST(ExportRow, UnpremultiplyKeepsBgraOrder)
{
    SImage img;
    ASSERT_EQ(img.Create(3, 1), 1);
    img.buf[0] = 0x80400000;
    img.buf[1] = 0x00FFFFFF;  // no alpha: all zero
    img.buf[2] = 0xFF336699;
    // Unpremultiply works on the stored words and keeps their layout: red 0x40 at alpha 0x80
    // becomes 0x80, and alpha 0 clears the whole pixel.
    img.Unpremultiply();
    EXPECT_EQ(img.buf[0], 0x80800000u);
    EXPECT_EQ(img.buf[1], 0u);
    EXPECT_EQ(img.buf[2], 0xFF336699u);
}

// Pictures over the side limit are refused with a message naming the limit;
// a JPEG header that claims far more pixels than its file can carry is
// refused as damage, before anything of that size is allocated.
TEST(ImageRead, OversizedAndImplausiblePicturesAreRefused)
{
    Captured cap;
    // The process id keeps concurrent test runs from sharing the directory.
    const fs::path dir = fs::temp_directory_path() / ("vm_oversize_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // One column over the side limit of 60000 named in the expected message.
    const int wide = 60001;
    const std::vector<uint8_t> row(static_cast<size_t>(wide) * 3, 128);
    const std::string png = (dir / "wide.png").string(), jpg = (dir / "wide.jpg").string();
    {
        FILE* f = std::fopen(png.c_str(), "wb");
        PngRowWriter w;
        // A single opaque row of mid grey is enough, since the width alone is what gets refused.
        ASSERT_TRUE(w.Begin(f, wide, 1, false, 72));
        ASSERT_TRUE(w.WriteRow(row.data()));
        ASSERT_TRUE(w.End());
        std::fclose(f);
        f = std::fopen(jpg.c_str(), "wb");
        JpegRowWriter j;
        ASSERT_TRUE(j.Begin(f, wide, 1, 72));
        ASSERT_TRUE(j.WriteRow(row.data()));
        ASSERT_TRUE(j.End());
        std::fclose(f);
    }
    for (const std::string& path : {png, jpg}) {
        SImage img;
        EXPECT_EQ(img.Load(path), 0);
        ASSERT_EQ(cap.messages.size(), 1u) << path;
        // rfind at position 0 is a prefix test: the message starts with the path and an opening
        // parenthesis.
        EXPECT_EQ(cap.messages[0].rfind("File couldn't be loaded: " + path + " (", 0), 0u) << cap.messages[0];
        EXPECT_NE(cap.messages[0].find("60000"), std::string::npos);
        cap.messages.clear();
    }

    // A 16 x 16 JPEG whose frame header is patched to 10000 x 10000.
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::tmpfile();
        JpegRowWriter j;
        const std::vector<uint8_t> small(16 * 3, 90);
        ASSERT_TRUE(j.Begin(f, 16, 16, 72));
        for (int y = 0; y < 16; ++y)
            ASSERT_TRUE(j.WriteRow(small.data()));
        ASSERT_TRUE(j.End());
        // After End, the file position equals the number of bytes written, so ftell gives the
        // buffer size to read back.
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    SImage plain;
    // The unpatched file loads, so the refusal below comes only from the patched dimensions.
    ASSERT_EQ(plain.LoadJpegMemory(bytes.data(), bytes.size()), 1);
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // In the frame header, height sits at bytes 5 and 6 and width at bytes 7 and 8, both
            // big-endian, and each is set to 10000.
            bytes[i + 5] = bytes[i + 7] = 10000 >> 8;
            bytes[i + 6] = bytes[i + 8] = 10000 & 0xFF;
            break;
        }
    SImage forged;
    EXPECT_EQ(forged.LoadJpegMemory(bytes.data(), bytes.size()), 0);
    EXPECT_FALSE(forged.IsValid());
    EXPECT_TRUE(cap.reports.empty());
    // The forged file is refused as damage without a message, unlike the oversize pictures above.
    EXPECT_TRUE(cap.messages.empty());
    fs::remove_all(dir);
}

}  // namespace
