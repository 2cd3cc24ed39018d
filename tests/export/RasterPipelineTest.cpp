// The strip pipeline behind the raster export: rows handed over in bands land
// where they belong, the encoder starts before a strip is finished, a failure
// part-way ends the export cleanly, and the scene exported in strips and bands
// gives the pixels of one whole render.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ExportTestSupport.h"
#include "export/RasterExport.h"
#include "scene/NdScene.h"

using namespace export_test;

namespace {

// The colour of row y of the export, opaque or with partial alpha.
uint32_t RowColour(int y)
{
    const uint32_t a = 0x40 + static_cast<uint32_t>(y % 3) * 0x5F;  // 0x40, 0x9F, 0xFE
    const uint32_t r = static_cast<uint32_t>(y * 5) % 256 * a / 255;
    const uint32_t g = static_cast<uint32_t>(y / 7) % 256 * a / 255;
    return a << 24 | r << 16 | g << 8 | (a / 2);
}

RasterJob MakeJob(const IRect& bounds, const std::string& name)
{
    RasterJob job;
    job.bounds = bounds;
    job.width = bounds.Width();
    job.height = bounds.Height();
    job.path = OutputFolder() + "/" + name;
    return job;
}

// Strips of unequal heights (533, 534, 533) reuse each other's buffers, and
// rows reported in uneven steps (repeats and a step back included) are each
// written once, in their place.
TEST(RasterPipeline, BandsLandInTheirRows)
{
    Collector collector;
    RasterJob job = MakeJob({0, -800, 10000, 800}, "bands.png");
    std::vector<int> heights;
    const BandRenderer render = [&](SImage& strip, IPoint zpos, const RowsReady& ready) {
        heights.push_back(strip.h);
        // The strip arrives uncleared; every pixel is drawn.
        for (int y = 0; y < strip.h; ++y) {
            const uint32_t c = RowColour(y - zpos.y - job.bounds.top);
            for (int x = 0; x < strip.w; ++x)
                strip.Row(y)[x] = c;
            if (y % 97 == 0) {
                ready(y + 1);
                ready(y + 1);
                ready(y / 2);
            }
        }
        return 0;
    };
    std::vector<std::pair<int, int>> progress;
    ExportTimeline timeline;
    ASSERT_EQ(WriteRasterFileBanded(
                  job, EXPORT_PNG_ALPHA, render, [&](int done, int total) { progress.emplace_back(done, total); },
                  &timeline),
              0);
    EXPECT_EQ(heights, (std::vector<int>{533, 534, 533}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    EXPECT_EQ(timeline.render.size(), 3u);
    EXPECT_EQ(timeline.encode.size(), 3u);
    EXPECT_GE(timeline.firstRows, 0);

    SImage decoded;
    ASSERT_TRUE(decoded.LoadPng(job.path.c_str()));
    ASSERT_EQ(decoded.h, 1600);
    int wrong = 0;
    for (int y = 0; y < decoded.h; ++y) {
        const uint32_t want = RowColour(y);
        for (int x : {0, 4321, decoded.w - 1}) {
            const uint32_t got = decoded.Row(y)[x];
            for (int c = 0; c < 32; c += 8)
                if (std::abs(static_cast<int>((got >> c) & 0xFF) - static_cast<int>((want >> c) & 0xFF)) > 1)
                    ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(collector.reports.empty());
}

// Rows declared final are written while the strip is still being drawn: the
// renderer holds the rest of the first strip back until the file has grown.
TEST(RasterPipeline, EncoderTakesRowsBeforeTheStripEnds)
{
    Collector collector;
    RasterJob job = MakeJob({0, 0, 2000, 600}, "early.png");
    bool grewEarly = false;
    const BandRenderer render = [&](SImage& strip, IPoint, const RowsReady& ready) {
        // Noise does not compress, so the rows soon reach the file.
        uint32_t seed = 12345;
        for (int y = 0; y < strip.h; ++y)
            for (int x = 0; x < strip.w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                strip.Row(y)[x] = seed | 0xFF000000u;
            }
        const long header = std::ftell(job.file);
        ready(strip.h / 2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!grewEarly && std::chrono::steady_clock::now() < deadline) {
            grewEarly = std::ftell(job.file) > header;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    };
    ASSERT_EQ(WriteRasterFileBanded(job, EXPORT_PNG_ALPHA, render), 0);
    EXPECT_TRUE(grewEarly);
    EXPECT_TRUE(collector.reports.empty());
}

// A render that fails after handing over some rows ends the export with
// failure, reported once through the export's checked steps, and leaves the
// previous file alone.
TEST(RasterPipeline, FailureAfterSomeRowsKeepsThePreviousFile)
{
    const std::string path = OutputFolder() + "/failed_bands.png";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("previous", f);
        std::fclose(f);
    }
    for (int failingStrip : {0, 1}) {
        Collector collector;
        RasterJob job = MakeJob({0, 0, 3000, 3400}, "failed_bands.png");
        int calls = 0;
        const BandRenderer render = [&](SImage& strip, IPoint, const RowsReady& ready) {
            ready(strip.h / 3);
            return calls++ == failingStrip ? 1 : 0;
        };
        EXPECT_NE(WriteRasterFileBanded(job, EXPORT_PNG, render), 0);
        EXPECT_EQ(calls, failingStrip + 1);
        ASSERT_FALSE(collector.reports.empty());
        EXPECT_NE(collector.reports.back().find("ExportLarge(scene,mw,imt,scale)"), std::string::npos);
        EXPECT_EQ(ReadText(path), "previous");
    }
}

// --- the scene in strips and bands ------------------------------------------------

std::unique_ptr<NdShape> WithEffects(std::unique_ptr<NdShape> s, int variant)
{
    s->grad.fill = variant % 3;
    s->stroke.enable = 1;
    s->outshad.enable = 1;
    s->outglow.enable = variant % 2;
    s->inshad.enable = variant % 3 == 0;
    s->inglow.enable = variant % 3 == 1;
    s->emboss.enable = variant % 2 == 0;
    s->glitter.enable = variant % 3 == 2;
    return s;
}

void EffectsScene(NdScene& scene)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = 250;
    scene.canvasHeight = 250;
    scene.Add(WithEffects(CircleShape(-50, -40, 45), 0));
    scene.Add(WithEffects(RectShape(-10, -20, 90, 50, HslColor{20, 200, 120}), 1));
    auto reflected = WithEffects(CircleShape(40, 60, 30, HslColor{150, 220, 100}), 2);
    reflected->reflect.enable = 1;
    scene.Add(std::move(reflected));
}

void ModesScene(NdScene& scene)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = 400;
    scene.canvasHeight = 300;
    scene.Add(WithEffects(RectShape(-180, -130, 60, 60), 1));
    auto added = CircleShape(0, 0, 90, HslColor{100, 240, 100});
    added->blend = BLEND_ADD;
    scene.Add(std::move(added));
    auto knockout = RectShape(-40, -40, 40, 40);
    knockout->blend = BLEND_KNOCKOUT;
    scene.Add(std::move(knockout));
    auto over = WithEffects(CircleShape(120, 50, 60, HslColor{200, 240, 120}), 0);
    scene.Add(std::move(over));
    auto inter = RectShape(90, 0, 190, 140, HslColor{40, 240, 120});
    inter->blend = BLEND_INTERSECTION;
    scene.Add(std::move(inter));
    auto clip = CircleShape(0, 0, 170);
    clip->blend = BLEND_CLIP;
    scene.Add(std::move(clip));
    scene.Add(WithEffects(RectShape(100, -140, 190, -60, HslColor{0, 240, 120}), 2));
}

// The scene exported through strips and bands decodes to exactly the pixels
// of one whole ExportRender written by the same writer, and the export leaves
// no export-scale layers behind.
TEST(RasterPipeline, SceneStripsMatchOneWholeRender)
{
    struct Row {
        const char* name;
        void (*build)(NdScene&);
        float scale;
        size_t strips;
    } rows[] = {
        {"effects", EffectsScene, 10, 2},  // 2500 x 2500: two strips, the first in bands
        {"modes", ModesScene, 1, 1},       // one strip of 300 rows in bands
    };
    for (const Row& r : rows) {
        Collector collector;
        NdScene scene;
        r.build(scene);
        scene.transparent = 1;
        const std::string ours = OutputFolder() + "/strips_" + r.name + ".png";
        ExportTimeline timeline;
        RasterExportOptions options;
        options.timeline = &timeline;
        ASSERT_EQ(ExportRasterFile(scene, ours, r.scale, options), 0) << r.name;
        EXPECT_EQ(timeline.render.size(), r.strips) << r.name;
        for (const auto& child : scene.objs) {
            EXPECT_EQ(child->gimg.buf, nullptr) << r.name;
            EXPECT_FALSE(child->IsValid()) << r.name;
        }

        const IRect bounds = scene.GetExportRect(r.scale);
        SImage whole;
        ASSERT_TRUE(whole.Create(bounds.Width(), bounds.Height()));
        ASSERT_EQ(scene.ExportRender(whole, {-bounds.left, -bounds.top}, r.scale), 0);
        RasterJob job = MakeJob(bounds, std::string("whole_") + r.name + ".png");
        job.dpi = scene.resolution;
        const StripRenderer copy = [&](SImage& strip, IPoint zpos) {
            for (int y = 0; y < strip.h; ++y)
                std::copy_n(whole.Row(y - zpos.y - bounds.top), strip.w, strip.Row(y));
            return 0;
        };
        ASSERT_EQ(WriteRasterFile(job, EXPORT_PNG_ALPHA, copy), 0);

        SImage a, b;
        ASSERT_TRUE(a.LoadPng(ours.c_str()));
        ASSERT_TRUE(b.LoadPng(job.path.c_str()));
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                if (a.Row(y)[x] != b.Row(y)[x] && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(differing, 0) << r.name << ": first at " << firstX << "," << firstY;
        // Something was drawn at all.
        int drawn = 0;
        for (int y = 0; y < a.h; y += 10)
            for (int x = 0; x < a.w; x += 10)
                drawn += a.Row(y)[x] != 0;
        EXPECT_GT(drawn, 100) << r.name;
        EXPECT_TRUE(collector.reports.empty()) << r.name;
    }
}

}  // namespace
