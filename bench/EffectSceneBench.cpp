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

#include <chrono>
#include <memory>
#include <vector>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Alternating rounded squares and circles over the canvas, every effect on.
std::unique_ptr<NdShape> Shape(int i) { return bench::EffectShape(i, 170, 140); }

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
        const double c0 = bench::ThreadCpuSeconds();
        const auto t0 = Clock::now();
        ColdFrame(*s.scene, s.target);
        const double c1 = bench::ThreadCpuSeconds();
        const auto t1 = Clock::now();
        Frame(*s.scene, s.target);
        const double c2 = bench::ThreadCpuSeconds();
        const auto t2 = Clock::now();
        MovingFrame(*s.scene, s.target, step);
        const double c3 = bench::ThreadCpuSeconds();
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
