// Peak memory of the raster export against the size of one strip.
//
// BM_ExportPeakMemory/side:S/reflections:R exports an 800 x 800 canvas of
// objects carrying every effect (the reflection too when R is 1: a tall
// reflected shape whose reflection runs down the whole lower half, a
// reflected text, a reflected group and reflected grid objects) to an
// S x S PNG. Each export runs in a fresh child process, so that the figures
// are its own and not what an earlier, smaller export left mapped.
// Figures:
//   peak_strips   (peak_MB - scene_MB) / strip_MB: what the export adds to
//                 the scene at its peak, in strips; the bar is 4 at most.
//   peak_MB       the child's peak resident size (VmHWM) during the export,
//                 counted from the size before it.
//   scene_MB      resident size of the child before the export: the program
//                 and the scene.
//   strip_MB      one strip (the tallest) of the export, 4 bytes a pixel.
//   export_s      wall time of the export.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchShapes.h"
#include "base/Check.h"
#include "export/RasterExport.h"
#include "fonts/FtLib.h"
#include "scene/NdGroup.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"

namespace {

constexpr int kCanvas = 800;
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A shape on `path` with the effect set of the grid objects.
std::unique_ptr<NdShape> Styled(const bench::Path& path, int i, bool reflection)
{
    auto s = bench::ShapeOnPath(path);
    auto style = bench::EffectShape(i, 0, 0);
    if (!s || !style)
        return nullptr;
    s->CopyStyle(*style);
    s->reflect.enable = reflection ? 1 : 0;
    return s;
}

void BuildScene(NdScene& scene, bool reflections)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = scene.canvasHeight = kCanvas;
    scene.transparent = 1;
    // Tall and reflected down the whole lower half: the bands near the
    // bottom mirror rows near the top.
    if (auto s = Styled(bench::RoundedSquarePath(-250, -200, 150), 1, reflections)) {
        s->reflect.size = 1;
        s->reflect.pos = 0.25f;
        scene.Add(std::move(s));
    }
    for (int i = 0; i < 12; ++i) {
        const double cx = 0 + (i % 4) * 100, cy = -330 + (i / 4) * 120;
        if (auto s = Styled(i % 2 ? bench::SquarePath(cx, cy, 40) : bench::CirclePath(cx, cy, 40), i,
                            reflections && i % 3 == 0))
            scene.Add(std::move(s));
    }
    auto group = std::make_unique<NdGroup>();
    for (int i = 0; i < 3; ++i)
        if (auto s = Styled(bench::CirclePath(-300 + 90 * i, 200, 50), i, false))
            group->Add(std::move(s));
    group->reflect.enable = reflections ? 1 : 0;
    group->glitter.enable = 1;
    scene.Add(std::move(group));
    if (std::filesystem::exists(kFace) && FtLib::AddFont(kFace, false, -1)) {
        auto text = std::make_unique<NdText>();
        text->text = "Reflected logo text";
        text->font = FtLib::FontName(0);
        text->transform = Matrix4::Scale(3, 3) * Matrix4::Translate(80, 120);
        auto style = bench::EffectShape(2, 0, 0);
        text->CopyStyle(*style);
        text->reflect.enable = reflections ? 1 : 0;
        text->reflect.size = 1;
        scene.Add(std::move(text));
    }
}

struct Figures {
    double sceneMB = 0;
    double peakMB = 0;
    double stripMB = 0;
    double seconds = 0;
    int ok = 0;
};

Figures Measure(int side, bool reflections)
{
    bench::QuietReports();
    Figures f;
    NdScene scene;
    BuildScene(scene, reflections);
    const float scale = static_cast<float>(side) / kCanvas;
    const IRect r = scene.GetExportRect(scale);
    const std::string path = "/tmp/velmora_bench_memory_" + std::to_string(getpid()) + ".png";
    f.sceneMB = bench::StatusMegabytes("VmRSS");
    bench::ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    f.ok = ExportRasterFile(scene, path, scale) == 0;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.peakMB = bench::StatusMegabytes("VmHWM") - f.sceneMB;
    int tallest = 0;
    for (const StripRange& s : PlanStrips(r.Width(), r.top, r.bottom))
        tallest = std::max(tallest, s.end - s.first);
    f.stripMB = static_cast<double>(r.Width()) * tallest * 4 / (1024.0 * 1024.0);
    std::remove(path.c_str());
    return f;
}

// The export in a fresh child process; its figures come back through a pipe.
Figures MeasureInChild(int side, bool reflections)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures f = Measure(side, reflections);
        const ssize_t n = write(fds[1], &f, sizeof f);
        _exit(n == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    Figures f;
    if (pid < 0 || read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        f = {};
    close(fds[0]);
    if (pid > 0)
        (void)waitpid(pid, nullptr, 0);
    return f;
}

void BM_ExportPeakMemory(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool reflections = state.range(1) != 0;
    for (auto _ : state) {
        const Figures f = MeasureInChild(side, reflections);
        if (!f.ok) {
            state.SkipWithError("export failed");
            break;
        }
        state.SetIterationTime(f.seconds);
        state.counters["peak_strips"] = f.peakMB / f.stripMB;
        state.counters["peak_MB"] = f.peakMB;
        state.counters["scene_MB"] = f.sceneMB;
        state.counters["strip_MB"] = f.stripMB;
        state.counters["export_s"] = f.seconds;
    }
}

BENCHMARK(BM_ExportPeakMemory)
    ->ArgNames({"side", "reflections"})
    ->Args({2000, 1})
    ->Args({8000, 1})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
