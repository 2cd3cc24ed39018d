// Raster export: output kinds, the strip plan, streaming through the strip
// pipeline, the size limits and the failure paths.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <cstring>

#include "ExportTestSupport.h"
#include "base/Settings.h"
#include "export/RasterExport.h"
#include "imaging/HslColor.h"
#include "scene/NdScene.h"

using namespace export_test;

namespace {

// MulDiv(a, b, c) rounds a*b/c to the nearest integer. 2000*2000/10000000 is 0.4 and gives 0,
// while 4000*4000/10000000 is 1.6 and gives 2. Exact halves round away from zero, in both signs.
// Both a zero divisor and a quotient beyond int range give -1.
TEST(RasterExport, MulDivRoundsToNearest)
{
    EXPECT_EQ(MulDiv(2000, 2000, 10000000), 0);  // 0.4
    EXPECT_EQ(MulDiv(3000, 3000, 10000000), 1);  // 0.9
    EXPECT_EQ(MulDiv(4000, 4000, 10000000), 2);  // 1.6
    EXPECT_EQ(MulDiv(5, 1, 2), 3);               // halves away from zero
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    // 60000*60000 is 3.6e9, which is past INT32_MAX, so only a 64-bit intermediate gives 360.
    EXPECT_EQ(MulDiv(60000, 60000, 10000000), 360);  // the product needs 64 bits
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, 4, 1), -1);
}

// Extensions match case-insensitively. Transparency picks the alpha variant for PNG and WebP but
// not for JPEG. A bare "png" with no dot still matches. Empty paths and unsupported types give -1.
TEST(RasterExport, OutputKindByExtension)
{
    struct Row {
        const char* path;
        bool transparent;
        int kind;
    } rows[] = {
        {"a.png", true, EXPORT_PNG_ALPHA}, {"a.PNG", true, EXPORT_PNG_ALPHA}, {"a.png", false, EXPORT_PNG},
        {"a.jpg", true, EXPORT_JPEG},      {"a.JPEG", false, EXPORT_JPEG},    {"a.webp", true, EXPORT_WEBP_ALPHA},
        {"a.WebP", false, EXPORT_WEBP},    {"a.bmp", false, -1},              {"png", false, EXPORT_PNG},
        {"", false, -1},                   {"a.gif", true, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(OutputKindFromPath(r.path, r.transparent), r.kind) << r.path;
}

// Each row gives a canvas size and the strip heights expected for it. These are the same
// width*height products used in the MulDiv cases above.
TEST(RasterExport, StripPlan)
{
    struct Row {
        int width, height;
        std::vector<int> heights;
    } rows[] = {
        {2000, 2000, {2000}},
        {3000, 3000, {1500, 1500}},
        {4000, 4000, {1333, 1334, 1333}},  // boundaries 1333.33 and 2666.67 rounded
        {60000, 1, {1}},
        {1, 1, {1}},
    };
    for (const Row& r : rows) {
        // A negative top: the boundaries are offsets from it.
        const std::vector<StripRange> strips = PlanStrips(r.width, -17, -17 + r.height);
        std::vector<int> heights;
        // Strips must be contiguous: each one starts where the previous one ended, and the first
        // starts at the top.
        int expectedFirst = -17;
        for (const StripRange& s : strips) {
            EXPECT_EQ(s.first, expectedFirst);
            heights.push_back(s.end - s.first);
            expectedFirst = s.end;
        }
        EXPECT_EQ(heights, r.heights) << r.width << "x" << r.height;
        // The last strip must end exactly at the bottom, so no rows are lost or doubled.
        EXPECT_EQ(expectedFirst, -17 + r.height);
    }
    // A zero width or an empty row range yields no strips at all.
    EXPECT_TRUE(PlanStrips(0, 0, 10).empty());
    EXPECT_TRUE(PlanStrips(10, 5, 5).empty());
}

// A picture that depends on the absolute pixel position, with partial alpha.
uint32_t Pattern(int x, int y)
{
    // Alpha is ORed with 1, so it is never zero. Each colour channel is scaled by alpha/255, which
    // keeps it premultiplied (at most alpha). For example, x=3, y=1 gives a=5 and r=21*5/255=0.
    const uint32_t a = static_cast<uint32_t>((x + 2 * y) & 0xFF) | 1;
    const uint32_t r = (static_cast<uint32_t>(x * 7) & 0xFF) * a / 255;
    const uint32_t g = (static_cast<uint32_t>(y * 3) & 0xFF) * a / 255;
    const uint32_t b = (static_cast<uint32_t>(x ^ y) & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

// Records each strip's zpos and height, and can fail a chosen call so that abort paths can be
// tested.
struct PatternRenderer {
    std::vector<IPoint> calls;
    std::vector<int> heights;
    int failAt = -1;  // the call that fails, or -1

    StripRenderer Make()
    {
        // zpos is the offset from absolute to strip-local pixels. Strip pixel (x, y) is therefore
        // absolute (x - zpos.x, y - zpos.y), which is how a misplaced strip shows up in the
        // decoded pattern.
        return [this](SImage& img, IPoint zpos) {
            // The failing call returns before recording anything, so calls holds only the strips
            // that succeeded.
            if (static_cast<int>(calls.size()) == failAt)
                return 1;
            calls.push_back(zpos);
            heights.push_back(img.h);
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x)
                    img.Row(y)[x] = Pattern(x - zpos.x, y - zpos.y);
            return 0;
        };
    }
};

// The strips of a multi-strip PNG land in the right rows: decoding the file
// gives the pattern over the whole bounds, and progress reaches every strip.
TEST(RasterExport, StripsStreamIntoOnePng)
{
    Collector collector;
    RasterJob job;
    // Left -100 and top -50 make zpos positive for the first strip, and non-zero in both axes.
    job.bounds = {-100, -50, 2900, 3550};  // 3000 x 3600: two strips
    job.width = job.bounds.Width();
    job.height = job.bounds.Height();
    job.path = OutputFolder() + "/strips.png";
    job.dpi = 300;
    PatternRenderer renderer;
    std::vector<std::pair<int, int>> progress;
    ASSERT_EQ(WriteRasterFile(job, EXPORT_PNG_ALPHA, renderer.Make(),
                              [&](int done, int total) { progress.emplace_back(done, total); }),
              0);
    ASSERT_EQ(renderer.calls.size(), 2u);
    // zpos is the negated strip origin: (100, 50) for the strip at (-100, -50).
    EXPECT_EQ(renderer.calls[0].x, 100);
    EXPECT_EQ(renderer.calls[0].y, 50);
    // The second strip starts 1800 rows lower, at y = 1750, so its zpos.y is -1750.
    EXPECT_EQ(renderer.calls[1].y, 50 - 1800);
    ASSERT_FALSE(progress.empty());
    // The last progress report must be (done = total = 2).
    EXPECT_EQ(progress.back(), std::make_pair(2, 2));

    SImage decoded;
    ASSERT_TRUE(decoded.LoadPng(job.path.c_str()));
    ASSERT_EQ(decoded.w, 3000);
    ASSERT_EQ(decoded.h, 3600);
    // Straight alpha in the file, premultiplied again on loading: compare
    // within the rounding of the two conversions.
    int worst = 0;
    // Sampling every 7th row and 5th column keeps the check fast while still crossing the strip
    // seam at row 1800.
    for (int y = 0; y < decoded.h; y += 7) {
        for (int x = 0; x < decoded.w; x += 5) {
            const uint32_t p = decoded.Row(y)[x];
            // Decoded pixel (x, y) sits at absolute (x + left, y + top).
            const uint32_t q = Pattern(x + job.bounds.left, y + job.bounds.top);
            // Compares the four 8-bit channels separately.
            for (int c = 0; c < 32; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> c) & 0xFF) - static_cast<int>((q >> c) & 0xFF)));
        }
    }
    EXPECT_LE(worst, 1);
    // pHYs: 300 dpi is 11811 dots per metre.
    const std::string bytes = ReadText(job.path);
    const size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // The 4-byte big-endian X pixels-per-unit field follows the chunk type. 300 / 0.0254 is 11811,
    // which fits in its two low bytes, so only phys+6 and phys+7 are read.
    EXPECT_EQ(static_cast<uint8_t>(bytes[phys + 6]) << 8 | static_cast<uint8_t>(bytes[phys + 7]), 11811);
    EXPECT_TRUE(collector.reports.empty());
}

// An export that fails part-way keeps the previous file byte for byte.
TEST(RasterExport, FailedExportKeepsThePreviousFile)
{
    const std::string path = OutputFolder() + "/keep.png";
    {
        // Known content written beforehand lets the test prove the failed export left the target
        // untouched.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the previous good file", f);
        std::fclose(f);
    }
    for (int kind : {EXPORT_PNG, EXPORT_JPEG}) {
        Collector collector;
        RasterJob job;
        job.bounds = {0, 0, 3000, 3400};
        job.width = 3000;
        job.height = 3400;
        job.path = path;
        PatternRenderer renderer;
        // Index 1 fails after one strip has already been rendered, so the failure happens part-way
        // through the output.
        renderer.failAt = 1;  // the second strip
        EXPECT_NE(WriteRasterFile(job, kind, renderer.Make()), 0);
        // Reported as the checked steps of the render and of ExportLarge.
        ASSERT_FALSE(collector.reports.empty());
        // The last report must name the large-export step.
        EXPECT_NE(collector.reports.back().find("ExportLarge(scene,mw,imt,scale)"), std::string::npos);
        EXPECT_EQ(ReadText(path), "the previous good file");
    }
}

// A write that fails (here a file-size limit, as a full disk would) is the
// user's situation: the save message, no report, the previous file byte for
// byte, and no temporary file left beside it.
TEST(RasterExport, FailedWriteShowsTheSaveMessageAndLeavesNoTemporary)
{
    const std::string folder = OutputFolder() + "/write-limit";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string previous = "the previous good file";
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ terminates the process. Ignoring it turns the oversized write into an
    // ordinary write error that the export must handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const char* name : {"out.png", "out.jpg", "out.webp"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        {
            std::ofstream(path) << previous;
        }
        // Each format is picked from its extension, with transparency off.
        const int kind = OutputKindFromPath(path, false);
        Collector collector;
        RasterJob job;
        job.bounds = {0, 0, 1500, 1700};
        job.width = 1500;
        job.height = 1700;
        job.path = path;
        PatternRenderer renderer;
        struct rlimit small = old;
        // A 4096-byte cap is far below what a 1500x1700 pattern needs, so every format fails while
        // writing.
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = WriteRasterFile(job, kind, renderer.Make());
        // The limit is restored straight after the call, so the reads and checks below are not
        // capped.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_NE(result, 0);
        EXPECT_TRUE(collector.reports.empty()) << collector.reports.front();
        // Exactly one message, naming the path, is expected.
        EXPECT_EQ(collector.messages, std::vector<std::string>{"File could not be saved: " + path});
        EXPECT_EQ(ReadText(path), previous);
    }
    // Puts back the SIGXFSZ handler that was saved before the loop.
    std::signal(SIGXFSZ, oldHandler);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    // Only the three target files may remain in the freshly emptied folder. Any temporary file
    // left by a failed write would raise the count.
    EXPECT_EQ(files, 3);
}

TEST(RasterExport, UnopenableFileShowsTheMessage)
{
    Collector collector;
    RasterJob job;
    job.bounds = {0, 0, 10, 10};
    job.width = job.height = 10;
    // The folder does not exist, so opening the output fails before any rendering matters.
    job.path = "/nonexistent-folder/out.png";
    PatternRenderer renderer;
    EXPECT_NE(WriteRasterFile(job, EXPORT_PNG, renderer.Make()), 0);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0], "File couldn't be opened for writing: /nonexistent-folder/out.png");
    EXPECT_TRUE(collector.reports.empty());
}

// --- through the scene --------------------------------------------------------

void CanvasScene(NdScene& scene, int width, int height)
{
    // With a fixed canvas, its width and height set the exported pixel size at scale 1, which is
    // what SizeLimits relies on.
    scene.fixedCanvas = 1;
    scene.canvasWidth = width;
    scene.canvasHeight = height;
    // One small shape keeps the scene from being empty, since an empty scene fails to export.
    scene.Add(RectShape(-2, -1, 2, 1));
}

// PNG and JPEG accept up to 60000 pixels per side, while WebP accepts up to 10000. An upper-case
// extension gets the same limit.
TEST(RasterExport, SizeLimits)
{
    struct Row {
        int width, height;
        const char* extension;
        bool accepted;
    } rows[] = {
        {60000, 1, "png", true},    {60001, 1, "png", false}, {1, 60001, "jpg", false},
        {10, 10000, "webp", true},  {10, 10001, "webp", false}, {10001, 10, "WEBP", false},
    };
    for (const Row& r : rows) {
        Collector collector;
        NdScene scene;
        CanvasScene(scene, r.width, r.height);
        const std::string path = OutputFolder() + "/limit." + r.extension;
        // Removing the file first means its presence afterwards proves that this call wrote it.
        std::remove(path.c_str());
        const int result = ExportRasterFile(scene, path, 1);
        // ReadText gives an empty string for a missing file.
        const bool exists = !ReadText(path).empty();
        EXPECT_EQ(result == 0, r.accepted) << r.width << "x" << r.height << " " << r.extension;
        EXPECT_EQ(exists, r.accepted);
        if (!r.accepted) {
            ASSERT_EQ(collector.messages.size(), 1u);
            EXPECT_EQ(collector.messages[0],
                      "Canvas resolution is too large for raster image. Please save as a vector file (SVG,EPS,PDF)");
        }
        EXPECT_TRUE(collector.reports.empty());
    }
}

// PNG colour type follows the scene's transparency, also for an upper-case
// extension; an opaque PNG is composited on the background colour.
TEST(RasterExport, TransparencyFromTheScene)
{
    // Runs the transparent case first, then the opaque one, writing to the same file.
    for (int transparent : {1, 0}) {
        Collector collector;
        NdScene scene;
        CanvasScene(scene, 20, 10);
        scene.transparent = transparent;
        scene.bgColor = HslColor{160, 240, 120};  // blue
        const std::string path = OutputFolder() + "/kind.PNG";
        ASSERT_EQ(ExportRasterFile(scene, path, 1), 0);
        const std::string bytes = ReadText(path);
        ASSERT_GT(bytes.size(), 26u);
        // The PNG signature (8 bytes) is followed by the IHDR length, type, width, height and bit
        // depth, so byte 25 is the colour type: 6 for RGBA, 2 for RGB.
        EXPECT_EQ(bytes[25], transparent ? 6 : 2);  // IHDR colour type
        SImage img;
        ASSERT_TRUE(img.LoadPng(path.c_str()));
        // A transparent corner loads as 0. An opaque corner is the background: alpha 0xFF in the
        // top byte and blue 0xFF in the low byte.
        EXPECT_EQ(img.Row(0)[0], transparent ? 0u : 0xFF0000FFu);
        EXPECT_TRUE(collector.messages.empty());
    }
}

TEST(RasterExport, JpegTakesQualityAndDensity)
{
    Collector collector;
    NdScene scene;
    CanvasScene(scene, 64, 32);
    scene.resolution = 150;
    // Sets the stored default JPEG quality before the export.
    AppSettings().SetInt("Jpeg", "def_qual", 90);
    const std::string path = OutputFolder() + "/density.jpg";
    int asked = 0;
    RasterExportOptions options;
    // confirmJpeg is asked exactly once per JPEG export.
    options.confirmJpeg = [&] {
        ++asked;
        return true;
    };
    ASSERT_EQ(ExportRasterFile(scene, path, 1, options), 0);
    EXPECT_EQ(asked, 1);
    const std::string bytes = ReadText(path);
    const size_t jfif = bytes.find("JFIF");
    ASSERT_NE(jfif, std::string::npos);
    // After "JFIF\0" come two version bytes. Byte +7 holds the units, and the big-endian X density
    // is at +8 and +9.
    EXPECT_EQ(bytes[jfif + 7], 1);  // dots per inch
    EXPECT_EQ(static_cast<uint8_t>(bytes[jfif + 8]) << 8 | static_cast<uint8_t>(bytes[jfif + 9]), 150);

    // Cancelling the options writes nothing and says nothing.
    const std::string cancelled = OutputFolder() + "/cancelled.jpg";
    std::remove(cancelled.c_str());
    // Returning false cancels the export: it fails, writes no file and shows no message.
    options.confirmJpeg = [] { return false; };
    EXPECT_NE(ExportRasterFile(scene, cancelled, 1, options), 0);
    EXPECT_TRUE(ReadText(cancelled).empty());
    EXPECT_TRUE(collector.messages.empty());
}

TEST(RasterExport, BadExtensionAndEmptyScene)
{
    Collector collector;
    NdScene scene;
    CanvasScene(scene, 10, 10);
    // The extension is rejected before anything is written, with one message naming the path.
    EXPECT_NE(ExportRasterFile(scene, "out.bmp", 1), 0);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0], "File extension is not valid: out.bmp");

    NdScene empty;
    // An empty scene fails and adds a second message, whose text is not checked. It files no
    // report.
    EXPECT_NE(ExportRasterFile(empty, OutputFolder() + "/empty.png", 1), 0);
    EXPECT_EQ(collector.messages.size(), 2u);
    EXPECT_TRUE(collector.reports.empty());
}

// WebP is written from one image of the bounds at the scale.
TEST(RasterExport, WebpAtAScale)
{
    Collector collector;
    NdScene scene;
    scene.transparent = 1;
    // The shadow-enabled rectangle is 80 units wide, which is 200 pixels at scale 2.5, so the
    // bounds must exceed 200.
    scene.Add(CircleShape(0, 0, 30));
    auto r = RectShape(-40, 10, 40, 30, HslColor{160, 240, 120});
    r->outshad.enable = 1;
    scene.Add(std::move(r));
    const std::string path = OutputFolder() + "/scaled.webp";
    ASSERT_EQ(ExportRasterFile(scene, path, 2.5f), 0);
    const IRect bounds = scene.GetExportRect(2.5f);
    EXPECT_GT(bounds.Width(), 200);
    const std::string bytes = ReadText(path);
    ASSERT_GT(bytes.size(), 30u);
    // A RIFF container holds "WEBP" at bytes 8 to 11, after the tag and the 4-byte size.
    EXPECT_EQ(bytes.substr(8, 4), "WEBP");
    EXPECT_TRUE(collector.reports.empty());
}

}  // namespace
