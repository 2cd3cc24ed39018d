// How soon a cancelled export stops: a 20000 x 20000 PNG export of a logo
// whose cancel is polled as the editor's progress window polls it, cancelled
// once a few strips are written. Figures, all from the same run:
//   poll_gap_ms        the longest time between two polls (a click on Cancel
//                      waits at most this long to be seen)
//   stop_ms            from the cancel to the export's return (the encoder
//                      thread abandons its strip, the temporary is removed)
//   worst_ms           poll_gap_ms + stop_ms: the longest a click can take
//   worst_per_strip    worst_ms against the average time of one strip
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchTiming.h"
#include "BenchShapes.h"
#include "base/Check.h"
#include "export/RasterExport.h"
#include "scene/NdScene.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_CancelLargeExport(benchmark::State& state)
{
    bench::QuietReports();
    NdScene scene;
    scene.fixedCanvas = 1;
    scene.canvasWidth = 20000;
    scene.canvasHeight = 20000;
    scene.objs.push_back(bench::ShapeOnPath(bench::CirclePath(0, 0, 9000)));
    scene.objs.push_back(bench::ShapeOnPath(bench::RoundedSquarePath(2000, 1000, 5000)));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vm_cancel_bench_" + std::to_string(::getpid()) + ".png")).string();

    double gap = 0, stop = 0, perStrip = 0;
    for (auto _ : state) {
        const int cancelAfter = static_cast<int>(state.range(0));
        Clock::time_point start = Clock::now(), lastPoll = start, cancelled{};
        double longest = 0;
        int strips = 0;
        RasterExportOptions options;
        options.progress = [&](int done, int) { strips = done; };
        options.cancelRequested = [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, Ms(now - lastPoll));
            lastPoll = now;
            if (strips >= cancelAfter && cancelled == Clock::time_point{})
                cancelled = now;
            return cancelled != Clock::time_point{};
        };
        const int result = ExportRasterFile(scene, path, 1.0f, options);
        const Clock::time_point end = Clock::now();
        if (result != kExportCancelled || std::filesystem::exists(path)) {
            state.SkipWithError("the export was not cancelled cleanly");
            break;
        }
        gap = longest;
        stop = Ms(end - cancelled);
        perStrip = Ms(cancelled - start) / std::max(strips, 1);
    }
    state.counters["poll_gap_ms"] = gap;
    state.counters["stop_ms"] = stop;
    state.counters["worst_ms"] = gap + stop;
    state.counters["worst_per_strip"] = perStrip > 0 ? (gap + stop) / perStrip : 0;
    scene.Reset();
}
BENCHMARK(BM_CancelLargeExport)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
