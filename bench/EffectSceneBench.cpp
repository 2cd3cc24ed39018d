// A 20-object scene with every effect on, at 1920 x 1080, through the scene
// as the editor drives it: a cold frame (every cache invalid), a warm frame
// (nothing changed: cached layers composited again) and a frame while one
// selected object is dragged (MoveSelected by one more pixel, then Update and
// Render). Only the dragged object should rebuild its layer, so the moving
// frame must cost a small part of the cold one.
//
// BM_EffectSceneRatios times all three in one run and reports warm / cold and
// moving / cold (targets: warm below 0.08, moving below 0.15), and the
// share of the background clear alone.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <vector>

#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::unique_ptr<NdShape> Shape(int i)
{
    // Alternating rounded squares and circles over the canvas, every effect on.
    const double cx = 170 + (i % 5) * 390, cy = 140 + (i / 5) * 255, r = 80 + (i % 3) * 15;
    std::vector<std::vector<double>> path;
    const double k = 0.5522847498;
    if (i % 2) {
        const double l = cx - r, t = cy - r, rr = cx + r, b = cy + r, c = 0.3 * r, kc = k * c;
        path = {{0, l + c, t},
                {1, rr - c, t},
                {3, rr - c + kc, t, rr, t + c - kc, rr, t + c},
                {1, rr, b - c},
                {3, rr, b - c + kc, rr - c + kc, b, rr - c, b},
                {1, l + c, b},
                {3, l + c - kc, b, l, b - c + kc, l, b - c},
                {1, l, t + c},
                {3, l, t + c - kc, l + c - kc, t, l + c, t}};
    } else {
        const double kr = k * r;
        path = {{0, cx + r, cy},
                {3, cx + r, cy + kr, cx + kr, cy + r, cx, cy + r},
                {3, cx - kr, cy + r, cx - r, cy + kr, cx - r, cy},
                {3, cx - r, cy - kr, cx - kr, cy - r, cx, cy - r},
                {3, cx + kr, cy - r, cx + r, cy - kr, cx + r, cy}};
    }
    auto s = std::make_unique<NdShape>();
    if (!s->ol.FromJson(path))
        return nullptr;
    Matrix4 N;
    s->ol.NormalizeMatrix(N);
    s->transform = N.Inverse();
    s->grad.color = {static_cast<float>(i * 12), 200, 120};
    s->grad.fill = i % 3;
    s->stroke.enable = 1;
    s->stroke.size = 6;
    s->outshad.enable = 1;
    s->outshad.size = 4;
    s->outshad.distance = 6;
    s->outglow.enable = 1;
    s->outglow.size = 6;
    s->inshad.enable = 1;
    s->inshad.size = 4;
    s->inglow.enable = 1;
    s->inglow.size = 6;
    s->inglow.style = i % 2;
    s->emboss.enable = 1;
    s->emboss.size = 3;
    s->emboss.soften = 2;
    s->glitter.enable = 1;
    s->reflect.enable = 1;
    s->reflect.opacity = 0.4f;
    return s;
}

std::unique_ptr<NdScene> Scene()
{
    auto scene = std::make_unique<NdScene>();
    for (int i = 0; i < 20; ++i)
        scene->Add(Shape(i));
    // One object in the middle of the scene is the one being dragged.
    scene->objs[7]->selected = 1;
    scene->selected = 1;
    scene->framePhase = -1;  // no selection frames: the scene alone is timed
    return scene;
}

void Frame(NdScene& scene, SImage& target)
{
    (void)scene.Update();
    target.Fill(0xFFFFFFFF);
    (void)scene.Render(target, {0, 0}, false);
}

void ColdFrame(NdScene& scene, SImage& target)
{
    scene.Invalidate();
    Frame(scene, target);
}

// The drag goes one pixel further each frame, back and forth over 200 pixels
// so that the object stays on the canvas however long the run.
void MovingFrame(NdScene& scene, SImage& target, int& step)
{
    const int d = step % 400 < 200 ? step % 400 : 400 - step % 400;
    ++step;
    scene.MoveSelected(static_cast<float>(d + 1), 0);
    Frame(scene, target);
}

struct Setup {
    std::unique_ptr<NdScene> scene = Scene();
    SImage target;
    bool ok = target.Create(kWidth, kHeight, 0, 1);
};

void BM_EffectSceneCold(benchmark::State& state)
{
    Setup s;
    if (!s.ok)
        return state.SkipWithError("no target");
    for (auto _ : state)
        ColdFrame(*s.scene, s.target);
}

void BM_EffectSceneWarm(benchmark::State& state)
{
    Setup s;
    if (!s.ok)
        return state.SkipWithError("no target");
    ColdFrame(*s.scene, s.target);
    for (auto _ : state)
        Frame(*s.scene, s.target);
}

void BM_EffectSceneMoving(benchmark::State& state)
{
    Setup s;
    if (!s.ok)
        return state.SkipWithError("no target");
    ColdFrame(*s.scene, s.target);
    int step = 0;
    for (auto _ : state)
        MovingFrame(*s.scene, s.target, step);
}

// The thread's CPU time: on a shared machine wall time charges whichever
// frame happened to be preempted.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// All three in one run, as ratios to the cold frame, by wall time and (cpu_)
// by the thread's CPU time.
void BM_EffectSceneRatios(benchmark::State& state)
{
    Setup s;
    if (!s.ok)
        return state.SkipWithError("no target");
    using Clock = std::chrono::steady_clock;
    double cold = 0, warm = 0, moving = 0, clear = 0;
    double coldCpu = 0, warmCpu = 0, movingCpu = 0;
    int step = 0;
    for (auto _ : state) {
        // The moving frame leaves the dragged object's layer fresh and the
        // others cached; the drag ends before the cold frame starts over.
        const double c0 = CpuSeconds();
        const auto t0 = Clock::now();
        ColdFrame(*s.scene, s.target);
        const double c1 = CpuSeconds();
        const auto t1 = Clock::now();
        Frame(*s.scene, s.target);
        const double c2 = CpuSeconds();
        const auto t2 = Clock::now();
        MovingFrame(*s.scene, s.target, step);
        const double c3 = CpuSeconds();
        const auto t3 = Clock::now();
        s.target.Fill(0xFFFFFFFF);
        const auto t4 = Clock::now();
        cold += std::chrono::duration<double>(t1 - t0).count();
        warm += std::chrono::duration<double>(t2 - t1).count();
        moving += std::chrono::duration<double>(t3 - t2).count();
        clear += std::chrono::duration<double>(t4 - t3).count();
        coldCpu += c1 - c0;
        warmCpu += c2 - c1;
        movingCpu += c3 - c2;
    }
    state.counters["warm_over_cold"] = cold > 0 ? warm / cold : 0;
    state.counters["moving_over_cold"] = cold > 0 ? moving / cold : 0;
    state.counters["cpu_warm_over_cold"] = coldCpu > 0 ? warmCpu / coldCpu : 0;
    state.counters["cpu_moving_over_cold"] = coldCpu > 0 ? movingCpu / coldCpu : 0;
    // The background clear every frame starts with, for scale.
    state.counters["clear_over_cold"] = cold > 0 ? clear / cold : 0;
}

}  // namespace

BENCHMARK(BM_EffectSceneCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectSceneWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectSceneMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectSceneRatios)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
