// Raster export speed, as ratios measured in the same run.
//
// BM_ExportPng8000: a 20-object, effect-laden scene to an 8000 x 8000 PNG
// (seven strips) against libpng alone writing the same pixels with the same
// settings. Figures:
//   ratio            export_s / libpng_s; the bar is 1.1 at most: rendering the
//                    next rows overlaps encoding these, so the export should
//                    cost little more than the encoder.
//   export_s         wall time of the export (file opened to file renamed).
//   libpng_s         wall time of libpng alone on the exported pixels: the same
//                    unpremultiplying row conversion, then png_write_row with
//                    the export's header (RGBA 8 bits, default filter and
//                    compression, the scene's pHYs); the faster of one run just
//                    before and one just after the export.
//   render_s         wall time the interface thread spent rendering strips and
//                    converting their rows (the export unpremultiplies and
//                    chooses and applies the row filters on that side, so that
//                    the encoder thread only compresses).
//   render_cpu_s     its CPU time (convert_cpu_s of it converting and filtering);
//                    encode_cpu_s the encoder thread's, and
//                    encode_cpu_ratio that over libpng alone's (libpng_cpu_s,
//                    conversion included): the encoding path against libpng
//                    alone, which load does not blur as it blurs wall times.
//   encode_wait_s    time the encoder sat idle waiting for rows after it began.
//   first_rows_s     when the encoder got its first rows (the render it cannot hide);
//                    update_s, bringing the scene to the scale, comes before it.
//   peak_MB          growth of the peak resident size during the export over the
//                    size before it (the scene); strip_MB is one strip, and
//                    peak_strips = peak_MB / strip_MB (the bar: below 4).
//   load             the one-minute load average at the start (2 cores).
// The strip and encode spans are printed on stderr to show the overlap.
//
// BM_ExportVsRsvg4000/effects:1|0: the same scene exported to 4000 x 4000 PNG,
// against rsvg-convert rendering our own SVG export of it to the same size.
// ratio = export_s / rsvg_s; bars 0.15 with effects, 0.5 without. Both files
// hold the same encoding (libpng's default filter and compression; ours is
// byte-identical to libpng's), and that compression of 16 million pixels is
// most of both figures: encode_cpu_s is the compression alone, and
// encode_ratio = encode_cpu_s / rsvg_s is the least ratio any rendering speed
// could reach with one compressor. render_ratio compares our rendering alone
// (render_s) with rsvg-convert's whole run. Our SVG carries effects as
// embedded images, so rsvg-convert composes pictures instead of blurring.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "base/Check.h"
#include "export/ExportVector.h"
#include "export/RasterExport.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCanvas = 800;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::unique_ptr<NdShape> SceneShape(int i, bool effects)
{
    const double cx = -320 + (i % 5) * 160, cy = -300 + (i / 5) * 200, r = 55 + (i % 3) * 10;
    auto s = bench::ShapeOnPath(i % 2 ? bench::SquarePath(cx, cy, r) : bench::CirclePath(cx, cy, r));
    if (!s)
        return nullptr;
    s->grad.color = HslColor{static_cast<float>(i * 12 % 240), 200, 110};
    s->grad.fill = i % 3;  // solid, linear, radial
    if (effects) {
        s->stroke.enable = 1;
        s->outshad.enable = 1;
        s->outglow.enable = i % 2;
        s->inshad.enable = i % 3 == 0;
        s->inglow.enable = i % 3 == 1;
        s->emboss.enable = i % 4 == 0;
        s->glitter.enable = i % 5 == 0;
    }
    return s;
}

void BuildScene(NdScene& scene, bool effects)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = scene.canvasHeight = kCanvas;
    scene.transparent = 1;
    for (int i = 0; i < 20; ++i)
        if (auto s = SceneShape(i, effects))
            scene.Add(std::move(s));
}

// libpng alone: the export's conversion and header, one row at a time.
// Seconds, or a negative figure on failure.
double LibpngAlone(SImage& img, const std::string& path, int dpi)
{
    const Clock::time_point t0 = Clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return -1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 dpm = DotsPerMetre(dpi);
    png_set_pHYs(png, info, dpm, dpm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y)
        png_write_row(png, img.ExportRow(y, 0, EXPORT_PNG_ALPHA));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return Since(t0);
}

void PrintTimeline(const ExportTimeline& t)
{
    std::fprintf(stderr, "strip   render (s)        encode (s)\n");
    for (size_t i = 0; i < std::max(t.render.size(), t.encode.size()); ++i) {
        std::fprintf(stderr, "%5zu", i);
        if (i < t.render.size())
            std::fprintf(stderr, "   %6.2f .. %6.2f", t.render[i].begin, t.render[i].end);
        else
            std::fprintf(stderr, "%19s", "");
        if (i < t.encode.size())
            std::fprintf(stderr, "   %6.2f .. %6.2f", t.encode[i].begin, t.encode[i].end);
        std::fprintf(stderr, "\n");
    }
}

void BM_ExportPng8000(benchmark::State& state)
{
    bench::QuietReports();
    constexpr float kScale = 10;  // 8000 x 8000 pixels
    const std::string ours = "/tmp/velmora_bench_export.png";
    const std::string alone = "/tmp/velmora_bench_libpng.png";
    NdScene scene;
    BuildScene(scene, true);
    // libpng alone encodes the exported pixels, read back from a first export
    // and premultiplied again as the strips held them; each run converts a
    // fresh copy, since the conversion works in place.
    SImage pixels, work;
    if (ExportRasterFile(scene, ours, kScale) != 0 || !pixels.LoadPng(ours.c_str()) ||
        !work.Create(pixels.w, pixels.h, 0, 0)) {
        state.SkipWithError("cannot make the reference pixels");
        return;
    }
    const size_t bytes = static_cast<size_t>(pixels.w) * static_cast<size_t>(pixels.h) * 4;
    // Timed before and after the export; the faster of the two stands for
    // libpng alone, which halves the effect of load that comes and goes.
    auto libpngAlone = [&](double& cpu) {
        std::memcpy(work.buf, pixels.buf, bytes);
        const double cpu0 = bench::ThreadCpuSeconds();
        const double seconds = LibpngAlone(work, alone, scene.resolution);
        cpu = bench::ThreadCpuSeconds() - cpu0;
        return seconds;
    };
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        double cpuBefore = 0, cpuAfter = 0;
        const double libpngBefore = libpngAlone(cpuBefore);

        ExportTimeline timeline;
        RasterExportOptions options;
        options.timeline = &timeline;
        bench::ResetPeak();
        const double before = bench::StatusMegabytes("VmRSS");
        const Clock::time_point t0 = Clock::now();
        if (ExportRasterFile(scene, ours, kScale, options) != 0) {
            state.SkipWithError("export failed");
            break;
        }
        const double exportSeconds = Since(t0);
        const double peak = bench::StatusMegabytes("VmHWM") - before;

        const double libpngAfter = libpngAlone(cpuAfter);
        if (libpngBefore <= 0 || libpngAfter <= 0) {
            state.SkipWithError("libpng alone failed");
            break;
        }
        const double libpngSeconds = std::min(libpngBefore, libpngAfter);
        const double libpngCpu = std::min(cpuBefore, cpuAfter);

        double renderSeconds = 0;
        for (const auto& span : timeline.render)
            renderSeconds += span.end - span.begin;
        const std::vector<StripRange> strips = PlanStrips(pixels.w, 0, pixels.h);
        int tallest = 0;
        for (const StripRange& s : strips)
            tallest = std::max(tallest, s.end - s.first);
        const double stripMegabytes = static_cast<double>(pixels.w) * tallest * 4 / (1024.0 * 1024.0);

        state.SetIterationTime(exportSeconds);
        state.counters["ratio"] = exportSeconds / libpngSeconds;
        state.counters["export_s"] = exportSeconds;
        state.counters["libpng_s"] = libpngSeconds;
        state.counters["render_s"] = renderSeconds;
        state.counters["render_cpu_s"] = timeline.renderCpu;
        state.counters["convert_cpu_s"] = timeline.convertCpu;
        state.counters["encode_cpu_s"] = timeline.encodeCpu;
        state.counters["libpng_cpu_s"] = libpngCpu;
        state.counters["encode_cpu_ratio"] = timeline.encodeCpu / libpngCpu;
        state.counters["encode_wait_s"] = timeline.encodeWait;
        state.counters["first_rows_s"] = timeline.firstRows;
        state.counters["update_s"] = timeline.update;
        state.counters["peak_MB"] = peak;
        state.counters["strip_MB"] = stripMegabytes;
        state.counters["peak_strips"] = peak / stripMegabytes;
        PrintTimeline(timeline);
    }
    std::remove(ours.c_str());
    std::remove(alone.c_str());
}

int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ExportVsRsvg4000(benchmark::State& state)
{
    bench::QuietReports();
    if (RunCommand("command -v rsvg-convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("rsvg-convert not found: comparison skipped");
        return;
    }
    constexpr float kScale = 5;  // 4000 x 4000 pixels
    const bool effects = state.range(0) != 0;
    const std::string svg = "/tmp/velmora_bench_rsvg.svg";
    const std::string ours = "/tmp/velmora_bench_4000.png";
    const std::string theirs = "/tmp/velmora_bench_rsvg.png";
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        NdScene scene;
        BuildScene(scene, effects);
        if (ExportVector(scene, svg, VECTOR_SVG) != 0) {
            state.SkipWithError("SVG export failed");
            break;
        }
        ExportTimeline timeline;
        RasterExportOptions options;
        options.timeline = &timeline;
        const Clock::time_point t0 = Clock::now();
        if (ExportRasterFile(scene, ours, kScale, options) != 0) {
            state.SkipWithError("export failed");
            break;
        }
        const double exportSeconds = Since(t0);
        double renderSeconds = 0;
        for (const auto& span : timeline.render)
            renderSeconds += span.end - span.begin;

        const Clock::time_point t1 = Clock::now();
        if (RunCommand("rsvg-convert -w 4000 -h 4000 -o " + theirs + " " + svg) != 0) {
            state.SkipWithError("rsvg-convert failed");
            break;
        }
        const double rsvgSeconds = Since(t1);

        state.SetIterationTime(exportSeconds);
        state.counters["ratio"] = exportSeconds / rsvgSeconds;
        state.counters["export_s"] = exportSeconds;
        state.counters["rsvg_s"] = rsvgSeconds;
        state.counters["encode_cpu_s"] = timeline.encodeCpu;
        state.counters["encode_ratio"] = timeline.encodeCpu / rsvgSeconds;
        state.counters["render_s"] = renderSeconds;
        state.counters["render_ratio"] = renderSeconds / rsvgSeconds;
    }
    std::remove(svg.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

double Smallest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_ExportPng8000)
    ->Iterations(1)
    ->ComputeStatistics("min", Smallest)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ExportVsRsvg4000)
    ->ArgName("effects")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->ComputeStatistics("min", Smallest)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
