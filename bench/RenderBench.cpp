// Outline rasterisation: a 1,001-point closed curve (501 on-curve points with a
// quadratic control between each pair, the last on the first) filling most of a 1024 x 1024 mask.
// Clearing the same mask (memset of the same bytes) is the yardstick: the
// ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/NdOutline.h"
#include "imaging/AlphaMask.h"

namespace {

constexpr int kSize = 1024;

// A wavy star: the radius swings between 300 and 480 pixels twelve times.
NdOutline WavyStar()
{
    constexpr int kOnCurve = 500;
    std::vector<std::vector<double>> elements;
    const auto at = [](double t, double& x, double& y) {
        const double r = 390 + 90 * std::sin(12 * t);
        x = 512 + r * std::cos(t);
        y = 512 + r * std::sin(t);
    };
    double x, y, cx, cy;
    at(0, x, y);
    elements.push_back({0, x, y});
    for (int i = 1; i <= kOnCurve; ++i) {
        const double t = 2 * std::numbers::pi * i / kOnCurve;
        at(t - std::numbers::pi / kOnCurve, cx, cy);
        at(t, x, y);
        elements.push_back({2, cx, cy, x, y});
    }
    NdOutline o;
    if (!o.FromJson(elements))
        std::abort();
    return o;
}

void BM_RenderWavyStar(benchmark::State& state)
{
    NdOutline o = WavyStar();
    AlphaMask mask;
    if (!mask.Init(kSize, kSize)) {
        state.SkipWithError("no memory for the mask");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.Render(mask, {0, 0}));
        benchmark::ClobberMemory();
    }
    state.counters["points"] = o.n_points;
    state.SetBytesProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_RenderWavyStar)->Unit(benchmark::kMicrosecond);

void BM_ClearMask(benchmark::State& state)
{
    AlphaMask mask;
    if (!mask.Init(kSize, kSize)) {
        state.SkipWithError("no memory for the mask");
        return;
    }
    for (auto _ : state) {
        std::memset(mask.buf, 0, static_cast<size_t>(kSize) * kSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_ClearMask)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
