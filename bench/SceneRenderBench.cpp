// A 20-shape scene at 1920 x 1080 (fills of all kinds, strokes, a few drop
// shadows and glows, some composition modes): a cold render (every cache invalid: outlines,
// masks and layers rebuilt) against a warm one (nothing changed: cached layers
// composited again). The warm/cold ratio is the figure that matters: a repaint
// with nothing changed should cost a small fraction of a full rebuild.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::unique_ptr<NdShape> Shape(int i)
{
    // Alternating rectangles and circles spread over the canvas, some
    // stroked, some half transparent, one in each composition mode.
    const double cx = 150 + (i % 5) * 400, cy = 150 + (i / 5) * 250, r = 110 + (i % 3) * 30;
    auto s = bench::ShapeOnPath(i % 2 ? bench::SquarePath(cx, cy, r) : bench::CirclePath(cx, cy, r));
    if (!s)
        return nullptr;
    s->grad.color = {static_cast<float>(i * 12), 200, 120};
    s->grad.fill = i % 3;
    s->stroke.enable = i % 2;
    s->stroke.size = 8;
    s->opacity = (i % 4 == 0) ? 0.7f : 1.0f;
    s->blend = (i % 7 == 6) ? i % 5 : 0;
    // Logos carry effects: a drop shadow on every third shape, a glow on
    // every fourth.
    s->outshad.enable = (i % 3 == 0);
    s->outglow.enable = (i % 4 == 1);
    return s;
}

std::unique_ptr<NdGroup> Scene()
{
    auto g = std::make_unique<NdGroup>();
    for (int i = 0; i < 20; ++i)
        g->Add(Shape(i));
    return g;
}

void RenderOnce(NdGroup& scene, SImage& target, bool cold)
{
    if (cold)
        scene.Invalidate();
    const Matrix4 view;
    (void)scene.Update(view, view, view);
    target.Fill(0xFFFFFFFF);
    (void)scene.Render(target, {0, 0});
}

void BM_SceneCold(benchmark::State& state)
{
    auto scene = Scene();
    SImage target;
    if (!target.Create(kWidth, kHeight, 0, 1))
        return;
    for (auto _ : state)
        RenderOnce(*scene, target, true);
}

void BM_SceneWarm(benchmark::State& state)
{
    auto scene = Scene();
    SImage target;
    if (!target.Create(kWidth, kHeight, 0, 1))
        return;
    RenderOnce(*scene, target, true);
    for (auto _ : state)
        RenderOnce(*scene, target, false);
}

// Both in one run, reported as the ratio warm / cold, by wall time and by
// the thread's CPU time.
void BM_SceneWarmOverCold(benchmark::State& state)
{
    auto scene = Scene();
    SImage target;
    if (!target.Create(kWidth, kHeight, 0, 1))
        return;
    using Clock = std::chrono::steady_clock;
    double cold = 0, warm = 0, coldCpu = 0, warmCpu = 0;
    for (auto _ : state) {
        const double c0 = bench::ThreadCpuSeconds();
        auto t0 = Clock::now();
        RenderOnce(*scene, target, true);
        const double c1 = bench::ThreadCpuSeconds();
        auto t1 = Clock::now();
        RenderOnce(*scene, target, false);
        const double c2 = bench::ThreadCpuSeconds();
        auto t2 = Clock::now();
        cold += std::chrono::duration<double>(t1 - t0).count();
        warm += std::chrono::duration<double>(t2 - t1).count();
        coldCpu += c1 - c0;
        warmCpu += c2 - c1;
    }
    state.counters["warm_over_cold"] = cold > 0 ? warm / cold : 0;
    state.counters["cpu_warm_over_cold"] = coldCpu > 0 ? warmCpu / coldCpu : 0;
}

}  // namespace

BENCHMARK(BM_SceneCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneWarmOverCold)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
