// The PNG, JPEG and WebP writers, checked by outside decoders where they are
// installed, and the base64 PNG text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/Check.h"
#include "base/Messages.h"
#include "base/Settings.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "support/Reports.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPhysTag[] = "pHYs";

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the trailing XXXXXX in the buffer with unique characters and creates
        // the directory. The fs::path copies the result before the local buffer goes out of scope.
        char pattern[] = "/tmp/vm-writers-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    // remove_all deletes the directory and every file a test wrote into it. Temporary output never
    // outlives the test.
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// unique_ptr only calls its deleter for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector,
    // because the failed stream's iterator already equals the end iterator.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HaveTool(const char* name)
{
    // The shell's `command -v` exits with status 0 only when the program is found on the PATH. Its
    // output is discarded, so only that status matters.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the command's standard output, read to end of file. Standard error and the exit status
// are ignored, and an empty string comes back when popen fails.
std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    // fread returns 0 at end of file, which ends the loop. Each pass appends only the n bytes
    // actually read.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// PNG stores its integers most significant byte first. For example, bytes 00 00 00 0D read as 13.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A premultiplied test picture with opaque, translucent and empty pixels.
void MakePicture(SImage& img, int width, int height)
{
    ASSERT_EQ(img.Create(width, height), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels with (x + y) % 3 == 0 are opaque. The others get an alpha of (x*40 + y*13) %
            // 256; for example, x=1, y=0 gives 40.
            const uint32_t a = (x + y) % 3 == 0 ? 255 : (x * 40 + y * 13) % 256;
            // Scaling each channel by a/255 keeps every channel at or below alpha, as
            // premultiplied data requires. For x=1, y=0: r = 37*40/255 = 5, while g and b are 0.
            const uint32_t r = (x * 37) % 256 * a / 255, g = (y * 53) % 256 * a / 255, b = (x * y) % 256 * a / 255;
            img.Row(y)[x] = a << 24 | r << 16 | g << 8 | b;
        }
}

TEST(PngWriter, DotsPerMetreFromTheSinglePrecisionQuotient)
{
    // Expected values are the dots per inch divided by 0.0254 metres, rounded to nearest. 300
    // gives 11811.02, so 11811; zero stays zero.
    EXPECT_EQ(DotsPerMetre(300), 11811u);
    EXPECT_EQ(DotsPerMetre(72), 2835u);  // 2834.65
    EXPECT_EQ(DotsPerMetre(96), 3780u);  // 3779.53
    EXPECT_EQ(DotsPerMetre(0), 0u);
}

TEST(PngWriter, WritesHeaderResolutionAndRows)
{
    TempDir tmp;
    CapturedReports cap;
    // Looked up once for both kinds. When the tool is absent, the byte-level checks still run and
    // the test is reported as skipped at the end.
    const bool identify = HaveTool("identify");
    for (const int kind : {EXPORT_PNG_ALPHA, EXPORT_PNG}) {
        SCOPED_TRACE(kind);
        SImage original;
        MakePicture(original, 13, 7);
        SImage rows;
        // Rows are exported from a copy, so original reaches the read-back comparison as
        // MakePicture left it.
        ASSERT_EQ(original.Copy(&rows), 1);
        const fs::path path = tmp / ("out" + std::to_string(kind) + ".png");
        {
            FilePtr file(std::fopen(path.c_str(), "wb"));
            ASSERT_TRUE(file);
            PngRowWriter writer;
            // The last argument is 300 dpi, which the pHYs checks below expect as 11811 dots per
            // metre.
            ASSERT_TRUE(writer.Begin(file.get(), 13, 7, kind == EXPORT_PNG_ALPHA, 300));
            for (int y = 0; y < 7; ++y)
                ASSERT_TRUE(writer.WriteRow(rows.ExportRow(y, 0x204060, kind)));
            ASSERT_TRUE(writer.End());
        }
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // The 8-byte signature, the IHDR length and type, 13 data bytes and a 4-byte CRC end at
        // offset 33. Width sits at 16, height at 20, and bit depth and colour type at 24 and 25.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(BigEndian32(&bytes[16]), 13u);
        EXPECT_EQ(BigEndian32(&bytes[20]), 7u);
        EXPECT_EQ(bytes[24], 8);                                    // bit depth
        // In the PNG standard, colour type 6 is RGB with alpha and 2 is plain RGB.
        EXPECT_EQ(bytes[25], kind == EXPORT_PNG_ALPHA ? 6 : 2);     // colour type
        // The tag array ends in a NUL, so the search stops one short of its end to match just the
        // four letters.
        const auto phys = std::search(bytes.begin(), bytes.end(), std::begin(kPhysTag), std::end(kPhysTag) - 1);
        ASSERT_NE(phys, bytes.end());
        // Offsets are counted from the 'p' of the tag: X density at +4, Y density at +8 and the
        // unit byte at +12.
        EXPECT_EQ(BigEndian32(&*(phys + 4)), 11811u);
        EXPECT_EQ(BigEndian32(&*(phys + 8)), 11811u);
        EXPECT_EQ(*(phys + 12), 1);  // metre

        // Reading back gives the picture (opaque on its background for kind 1)
        // up to the rounding of unpremultiplying and premultiplying again.
        SImage back;
        ASSERT_EQ(back.LoadPng(path.c_str()), 1);
        SImage expected;
        ASSERT_EQ(original.Copy(&expected), 1);
        // For the opaque kind the writer's output is the picture over the 0x204060 background, so
        // the expectation is composited here the same way.
        if (kind == EXPORT_PNG)
            for (int i = 0; i < 13 * 7; ++i) {
                // rest is 256 - alpha. An opaque pixel gets rest 1, and 0x20*1 >> 8 adds nothing;
                // an empty pixel gets rest 256 and becomes exactly the background colour.
                const uint32_t p = expected.buf[i], rest = 256 - (p >> 24);
                expected.buf[i] = 0xFF000000u | (((p >> 16 & 0xFF) + (0x20 * rest >> 8)) << 16) |
                                  (((p >> 8 & 0xFF) + (0x40 * rest >> 8)) << 8) | ((p & 0xFF) + (0x60 * rest >> 8));
            }
        // All four bytes of each pixel, alpha included, must lie within 2 of the expectation.
        for (int i = 0; i < 13 * 7; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_NEAR(int(back.buf[i] >> shift & 0xFF), int(expected.buf[i] >> shift & 0xFF), 2) << "pixel " << i;

        if (!identify)
            continue;
        EXPECT_EQ(RunTool("identify -format '%w %h %[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' " + path.string()),
                  kind == EXPORT_PNG_ALPHA ? "13 7 6 8" : "13 7 2 8");
        // Asking for pixels per inch makes identify convert the stored 11811 dots per metre back
        // to 300.
        EXPECT_EQ(RunTool("identify -units PixelsPerInch -format '%x %y' " + path.string()), "300 300");
    }
    // CapturedReports collects any report raised during the test. A successful export must raise
    // none.
    EXPECT_TRUE(cap.reports.empty());
    if (!identify)
        GTEST_SKIP() << "ImageMagick identify is not installed; checked the file by hand only";
}

// What libjpeg's decoder makes of the file's frame: progressive or not.
bool JpegIsProgressive(const fs::path& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    // With the standard error manager, a fatal decode error ends the process instead of returning
    // false here.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    // The && only asks about multiple scans once the header has been read successfully. A file
    // with no valid header counts as not progressive.
    const bool progressive = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_has_multiple_scans(&info);
    jpeg_destroy_decompress(&info);
    return progressive;
}

TEST(JpegWriter, QualityBaselineAndDensityFromTheSettings)
{
    if (!HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick identify is not installed";
    TempDir tmp;
    CapturedReports cap;
    struct Case {
        const char* name;
        int quality;   // -1: not set
        int baseline;  // -1: not set
        const char* expectedQuality;  // as ImageMagick estimates it; null: not checked
        uint8_t frameMarker;  // 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive
        int progressive = -1;  // -1: not set
    };
    // Below quality 25 the tables exceed 8 bits unless baseline is forced.
    const Case cases[] = {
        {"defaults", -1, -1, "75", 0xC0},
        {"quality 50", 50, 1, "50", 0xC0},
        {"quality 10 baseline", 10, 1, "10", 0xC0},
        // ImageMagick cannot estimate the quality of 16-bit tables.
        {"quality 10 not baseline", 10, 0, nullptr, 0xC1},
        {"progressive", 80, 1, "80", 0xC2, 1},
        {"progressive off", 80, 1, "80", 0xC0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs fresh settings. A key set in one case therefore never carries into
        // the next, and unset keys leave the writer's defaults, which the "defaults" case expects
        // as quality 75.
        auto settings = std::make_unique<MemorySettings>();
        if (c.quality >= 0)
            settings->SetInt("Jpeg", "def_qual", c.quality);
        if (c.baseline >= 0)
            settings->SetInt("Jpeg", "def_basel", c.baseline);
        if (c.progressive >= 0)
            settings->SetInt("Jpeg", "progressive", c.progressive);
        SetAppSettings(std::move(settings));

        SImage img;
        MakePicture(img, 21, 9);
        const fs::path path = tmp / "out.jpg";
        {
            FilePtr file(std::fopen(path.c_str(), "wb"));
            ASSERT_TRUE(file);
            JpegRowWriter writer;
            ASSERT_TRUE(writer.Begin(file.get(), 21, 9, 300));
            for (int y = 0; y < 9; ++y)
                ASSERT_TRUE(writer.WriteRow(img.ExportRow(y, 0xFFFFFF, EXPORT_JPEG)));
            ASSERT_TRUE(writer.End());
        }
        EXPECT_EQ(RunTool("identify -format '%w %h %[colorspace] %x %y %U' " + path.string()),
                  "21 9 sRGB 300 300 PixelsPerInch");
        if (c.expectedQuality) {
            EXPECT_EQ(RunTool("identify -format '%Q' " + path.string()), c.expectedQuality);
        }
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // A JPEG marker is 0xFF followed by its code. Finding the expected frame marker shows
        // which kind of frame the writer chose.
        const uint8_t frame[2] = {0xFF, c.frameMarker};
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), frame, frame + 2), bytes.end());
        // libjpeg's own reading of the frame cross-checks the marker search. Only the 0xC2 case
        // may come back progressive.
        EXPECT_EQ(JpegIsProgressive(path), c.frameMarker == 0xC2);
        SImage back;
        EXPECT_EQ(back.LoadJpeg(path.string()), 1);
        EXPECT_EQ(back.w, 21);
    }
    // Restores empty settings so tests that run later do not inherit the last case's values.
    SetAppSettings(std::make_unique<MemorySettings>());
    EXPECT_TRUE(cap.reports.empty());
}

// A PAM file from dwebp: header lines, then the samples.
struct Pam {
    int width = 0, height = 0, depth = 0;
    std::vector<uint8_t> samples;
};

Pam ReadPam(const fs::path& path)
{
    Pam pam;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // Without the end-of-header line the Pam keeps zero sizes, and the callers' size assertions
    // fail.
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos)
        return pam;
    std::istringstream header(text.substr(0, end));
    std::string key;
    // Header words that are not WIDTH, HEIGHT or DEPTH, such as the magic line or MAXVAL and its
    // value, are read as keys and ignored.
    while (header >> key) {
        if (key == "WIDTH")
            header >> pam.width;
        else if (key == "HEIGHT")
            header >> pam.height;
        else if (key == "DEPTH")
            header >> pam.depth;
    }
    // Seven is the length of "ENDHDR\n", so the samples start at the first byte after it.
    pam.samples.assign(bytes.begin() + static_cast<long>(end + 7), bytes.end());
    return pam;
}

TEST(WebpWriter, LosslessRowsDecodeExactly)
{
    if (!HaveTool("dwebp"))
        GTEST_SKIP() << "dwebp is not installed";
    TempDir tmp;
    CapturedReports cap;
    for (const int kind : {EXPORT_WEBP_ALPHA, EXPORT_WEBP}) {
        SCOPED_TRACE(kind);
        SImage img;
        MakePicture(img, 17, 11);
        // The exact bytes the encoder must keep: the converted rows.
        SImage converted;
        ASSERT_EQ(img.Copy(&converted), 1);
        // The opaque kind exports three bytes per pixel, while dwebp's output always carries four.
        const int bytesPerPixel = kind == EXPORT_WEBP_ALPHA ? 4 : 3;
        std::vector<uint8_t> expected;
        for (int y = 0; y < 11; ++y) {
            // The expectation is taken from a copy, so img reaches WriteWebp unchanged.
            const uint8_t* row = converted.ExportRow(y, 0x336699, kind);
            expected.insert(expected.end(), row, row + 17 * bytesPerPixel);
        }
        const fs::path path = tmp / "out.webp";
        {
            FilePtr file(std::fopen(path.c_str(), "wb"));
            ASSERT_TRUE(file);
            ASSERT_TRUE(WriteWebp(file.get(), img, kind, 0x336699));
        }
        const fs::path pam = tmp / "out.pam";
        ASSERT_EQ(std::system(("dwebp -quiet " + path.string() + " -pam -o " + pam.string()).c_str()), 0);
        const Pam decoded = ReadPam(pam);
        ASSERT_EQ(decoded.width, 17);
        ASSERT_EQ(decoded.height, 11);
        ASSERT_EQ(decoded.depth, 4);  // dwebp always writes RGBA
        std::vector<uint8_t> got;
        // Keeps the first bytesPerPixel samples of each four-sample pixel. This drops the
        // decoder's alpha byte for the kind without alpha.
        for (size_t i = 0; i < decoded.samples.size(); i += 4)
            got.insert(got.end(), decoded.samples.begin() + i, decoded.samples.begin() + i + bytesPerPixel);
        EXPECT_EQ(got, expected);
        // Only checked when webpinfo is installed. Its report must name the lossless format.
        if (HaveTool("webpinfo")) {
            EXPECT_NE(RunTool("webpinfo " + path.string()).find("Lossless"), std::string::npos);
        }
    }
    EXPECT_TRUE(cap.reports.empty());
}

TEST(Writers, LibraryErrorsAndShortWritesFailQuietly)
{
    TempDir tmp;
    const fs::path path = tmp / "read-only";
    // The temporary FilePtr closes the file at the end of this statement, leaving an empty file
    // that the blocks below reopen read-only.
    FilePtr(std::fopen(path.c_str(), "wb"));
    SImage img;
    MakePicture(img, 64, 64);
    CapturedReports cap;
    {
        // A stream opened for reading refuses every write.
        FilePtr file(std::fopen(path.c_str(), "rb"));
        PngRowWriter writer;
        bool ok = writer.Begin(file.get(), 64, 64, true, 72);
        // Rows stop at the first failure, and End is only tried if everything before it succeeded.
        for (int y = 0; y < 64 && ok; ++y)
            ok = writer.WriteRow(img.ExportRow(y, 0, EXPORT_PNG_ALPHA));
        ok = ok && writer.End();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(writer.WriteRow(img.ExportRow(0, 0, EXPORT_PNG_ALPHA)));  // stays failed
    }
    {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        JpegRowWriter writer;
        bool ok = writer.Begin(file.get(), 64, 64, 72);
        for (int y = 0; y < 64 && ok; ++y)
            ok = writer.WriteRow(img.ExportRow(y, 0, EXPORT_JPEG));
        ok = ok && writer.End();
        EXPECT_FALSE(ok);
    }
    // A refused write must make the writers return false without raising any report.
    EXPECT_TRUE(cap.reports.empty());
    {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        // A short write is a full disk or a size limit: the export's failed
        // save, not a program error.
        EXPECT_FALSE(WriteWebp(file.get(), img, EXPORT_WEBP, 0));
        EXPECT_TRUE(cap.reports.empty());
    }
}

// --- base64 PNG ----------------------------------------------------------------------

std::vector<uint8_t> Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        // Each character contributes 6 bits. The accumulator is never masked, but only its low
        // byte is kept on output, so older high bits do not matter.
        bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Emits a byte whenever 8 or more bits are pending. For "Zg": 25, then 25 << 6 | 32 =
            // 1632 with 12 bits pending; 1632 >> 4 = 102, the byte 'f'.
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(Base64, StandardVectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Base64Encode(in, std::strlen(in)), out) << in;
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    // 0xFB 0xFF 0xBF splits into the 6-bit groups 62, 63, 62 and 63. This exercises the last two
    // characters of the alphabet.
    EXPECT_EQ(Base64Encode(high, 3), "+/+/");
}

TEST(Base64, Enc64PngDecodesToTheSamePicture)
{
    CapturedReports cap;
    SImage img;
    MakePicture(img, 9, 6);
    SImage original;
    ASSERT_EQ(img.Copy(&original), 1);
    std::string text;
    ASSERT_EQ(img.Enc64Png(text), 1);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // Padding with '=' always brings encoded text to a multiple of four characters.
    EXPECT_EQ(text.size() % 4, 0u);
    const std::vector<uint8_t> png = Base64Decode(text);
    SImage back;
    // With no path, the PNG is read from the decoded bytes in memory.
    ASSERT_EQ(back.LoadPng(nullptr, png.data(), png.size()), 1);
    ASSERT_EQ(back.w, 9);
    ASSERT_EQ(back.h, 6);
    for (int i = 0; i < 9 * 6; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            ASSERT_NEAR(int(back.buf[i] >> shift & 0xFF), int(original.buf[i] >> shift & 0xFF), 2) << "pixel " << i;
    EXPECT_TRUE(cap.reports.empty());
}

}  // namespace
