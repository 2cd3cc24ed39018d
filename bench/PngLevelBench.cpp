// PNG compression levels on a large export: the time and the size of the
// same 8000 x 8000 picture written at deflate levels 1, 6 (the default) and 9.
// Deflate is most of a large PNG export's time, so a fast level is what a
// draft or a huge poster wants. Figures, per level:
//   export_s    wall time of the export
//   size_MB     the file's size
//   vs_default  export_s over the default level's, measured in the same run
//               just before (the bar for level 1: at most 0.4, that is at
//               least 2.5 times faster)
//   render_cpu_s, convert_cpu_s, encode_cpu_s  CPU seconds of the rendering
//               thread (of which converting and filtering rows) and of the
//               compressing thread: the export takes the longer of the two
//               when both have a core, their sum when they share one
//   load        the one-minute load average at the start (2 cores)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "BenchTiming.h"
#include "BenchShapes.h"
#include "base/Check.h"
#include "base/Settings.h"
#include "export/RasterExport.h"
#include "imaging/ImageWriters.h"
#include "scene/NdScene.h"

namespace {

using Clock = std::chrono::steady_clock;

void BuildScene(NdScene& scene)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = scene.canvasHeight = 2000;
    scene.transparent = 1;
    for (int i = 0; i < 20; ++i)  // a 5 x 4 grid centred on the canvas
        if (auto s = bench::EffectShape(i, -780, -382))
            scene.Add(std::move(s));
}

// Seconds to export `scene` at `level` (-1: no setting, the default).
double ExportAt(NdScene& scene, int level, const std::string& path, ExportTimeline* timeline = nullptr)
{
    AppSettings().SetInt(kPngSection, kPngLevelKey, level);
    RasterExportOptions options;
    options.timeline = timeline;
    const Clock::time_point t0 = Clock::now();
    const int result = ExportRasterFile(scene, path, 4, options);  // 8000 x 8000
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return result == 0 ? seconds : -1;
}

void BM_PngLevel8000(benchmark::State& state)
{
    bench::QuietReports();
    const int level = static_cast<int>(state.range(0));
    const std::string path = "/tmp/velmora_bench_level.png";
    NdScene scene;
    BuildScene(scene);
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        const double standard = ExportAt(scene, -1, path);
        ExportTimeline timeline;
        const double seconds = ExportAt(scene, level, path, &timeline);
        if (standard <= 0 || seconds <= 0) {
            state.SkipWithError("export failed");
            break;
        }
        std::error_code ec;
        const double size = static_cast<double>(std::filesystem::file_size(path, ec)) / (1024.0 * 1024.0);
        state.SetIterationTime(seconds);
        state.counters["export_s"] = seconds;
        state.counters["size_MB"] = size;
        state.counters["vs_default"] = seconds / standard;
        state.counters["render_cpu_s"] = timeline.renderCpu;
        state.counters["convert_cpu_s"] = timeline.convertCpu;
        state.counters["encode_cpu_s"] = timeline.encodeCpu;
    }
    AppSettings().SetInt(kPngSection, kPngLevelKey, -1);
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_PngLevel8000)->Arg(1)->Arg(6)->Arg(9)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
