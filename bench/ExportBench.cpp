// Raster export of a 20-object, effect-laden scene to an 8000 x 8000 PNG
// (seven strips), against libpng alone writing the same pixels with the same
// settings in the same run. Figures:
//   export_s / libpng_s   wall times; the ratio is the bar (1.1 at most):
//                         rendering the next strip overlaps encoding this one,
//                         so the export should cost little more than the encoder.
//   render_whole_s        one render of the whole picture, for scale: when it
//                         exceeds libpng_s the ratio is bound by rendering.
//   peak_MB               growth of the peak resident size during the export
//                         (bounded by two strips of 40 MB plus the scene's caches).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "base/Check.h"
#include "export/RasterExport.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

constexpr int kCanvas = 800;
constexpr float kScale = 10;  // 8000 x 8000 pixels

std::unique_ptr<NdShape> EffectShape(int i)
{
    const double cx = -320 + (i % 5) * 160, cy = -300 + (i / 5) * 200, r = 55 + (i % 3) * 10;
    std::vector<std::vector<double>> path;
    if (i % 2) {
        path = {{0, cx - r, cy - r}, {1, cx + r, cy - r}, {1, cx + r, cy + r}, {1, cx - r, cy + r}};
    } else {
        const double k = 0.5522847498 * r;
        path = {{0, cx + r, cy},
                {3, cx + r, cy + k, cx + k, cy + r, cx, cy + r},
                {3, cx - k, cy + r, cx - r, cy + k, cx - r, cy},
                {3, cx - r, cy - k, cx - k, cy - r, cx, cy - r},
                {3, cx + k, cy - r, cx + r, cy - k, cx + r, cy}};
    }
    auto s = std::make_unique<NdShape>();
    if (!s->ol.FromJson(path))
        return nullptr;
    Matrix4 N;
    s->ol.NormalizeMatrix(N);
    s->transform = N.Inverse();
    s->grad.color = HslColor{static_cast<float>(i * 12 % 240), 200, 110};
    s->grad.fill = i % 3;  // solid, linear, radial
    s->stroke.enable = 1;
    s->outshad.enable = 1;
    s->outglow.enable = i % 2;
    s->inshad.enable = i % 3 == 0;
    s->inglow.enable = i % 3 == 1;
    s->emboss.enable = i % 4 == 0;
    s->glitter.enable = i % 5 == 0;
    return s;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ExportPng8000(benchmark::State& state)
{
    (void)SetReporterHook([](const std::string& report) {
        std::fprintf(stderr, "%s\n", report.c_str());
        return ReportChoice::Retry;
    });
    const std::string ours = "/tmp/velmora_bench_export.png";
    const std::string alone = "/tmp/velmora_bench_libpng.png";
    for (auto _ : state) {
        NdScene scene;
        scene.fixedCanvas = 1;
        scene.canvasWidth = scene.canvasHeight = kCanvas;
        scene.transparent = 1;
        for (int i = 0; i < 20; ++i)
            if (auto s = EffectShape(i))
                scene.Add(std::move(s));

        const long before = PeakKilobytes();
        const auto t0 = std::chrono::steady_clock::now();
        if (ExportRasterFile(scene, ours, kScale) != 0)
            state.SkipWithError("export failed");
        const auto t1 = std::chrono::steady_clock::now();
        const long after = PeakKilobytes();

        // The same pixels, rendered and converted beforehand, then written by
        // libpng alone with the same settings (RGBA, the scene's pHYs).
        const IRect r = scene.GetExportRect(kScale);
        const auto tr = std::chrono::steady_clock::now();
        SImage full;
        if (!full.Create(r.Width(), r.Height()) || scene.ExportRender(full, IPoint{-r.left, -r.top}, kScale) != 0) {
            state.SkipWithError("reference render failed");
            break;
        }
        const double renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tr).count();
        for (int y = 0; y < full.h; ++y)
            full.ExportRow(y, 0, EXPORT_PNG_ALPHA);
        const auto t2 = std::chrono::steady_clock::now();
        FILE* f = std::fopen(alone.c_str(), "wb");
        PngRowWriter png;
        bool ok = f && png.Begin(f, full.w, full.h, true, scene.resolution);
        for (int y = 0; ok && y < full.h; ++y)
            ok = png.WriteRow(reinterpret_cast<const uint8_t*>(full.Row(y)));
        ok = ok && png.End();
        if (f)
            std::fclose(f);
        const auto t3 = std::chrono::steady_clock::now();
        if (!ok)
            state.SkipWithError("libpng alone failed");

        const double exportSeconds = std::chrono::duration<double>(t1 - t0).count();
        const double libpngSeconds = std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(exportSeconds);
        state.counters["export_s"] = exportSeconds;
        state.counters["libpng_s"] = libpngSeconds;
        state.counters["render_whole_s"] = renderSeconds;
        state.counters["ratio"] = exportSeconds / libpngSeconds;
        state.counters["peak_MB"] = static_cast<double>(after - before) / 1024.0;
        state.counters["peak_total_MB"] = static_cast<double>(after) / 1024.0;
    }
    std::remove(ours.c_str());
    std::remove(alone.c_str());
}
BENCHMARK(BM_ExportPng8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
