// Overlay on both cores against this thread alone, by image size: where
// splitting the rows starts to pay, which sets Overlay's threshold.
// Counters: both_vs_one (the split at this size) and auto_vs_one (what
// Overlay chooses; 1.0 below the threshold, the split above it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "imaging/OverlayKernels.h"
#include "BenchTiming.h"
#include "imaging/SImage.h"

namespace {

void MakeHaze(SImage& img, int size, unsigned seed)
{
    (void)img.Create(size, size);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> alpha(20, 230), col(0, 255);
    for (int i = 0; i < size * size; ++i) {
        const uint32_t a = alpha(rng);
        auto c = [&] { return static_cast<uint32_t>(col(rng)) * a / 255; };
        img.buf[i] = (a << 24) | (c() << 16) | (c() << 8) | c();
    }
}

OverlayKernels Best()
{
    return OverlayKernelsRunHere(OverlayKernels::Avx512) ? OverlayKernels::Avx512
           : OverlayKernelsRunHere(OverlayKernels::Avx2) ? OverlayKernels::Avx2
                                                          : OverlayKernels::Portable;
}

void BM_OverlaySplit(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    SImage src, pristine, dst;
    MakeHaze(src, size, 1);
    MakeHaze(pristine, size, 2);
    (void)dst.Create(size, size);
    const size_t bytes = dst.ByteSize();
    const OverlayKernels kernels = Best();
    auto run = [&](OverlayThreads threads) {
        std::memcpy(dst.buf, pristine.buf, bytes);
        return bench::Seconds([&] { benchmark::DoNotOptimize(OverlayWith(dst, src, {0, 0}, mode, kernels, threads)); });
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(dst.buf, pristine.buf, bytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(OverlayWith(dst, src, {0, 0}, mode, kernels, OverlayThreads::Auto));
        benchmark::ClobberMemory();
    }
    // Best of each, the contenders alternating run by run.
    const int repeats = size >= 2048 ? 25 : 200;
    double one = 1e9, both = 1e9, chosen = 1e9;
    for (int r = 0; r < repeats; ++r) {
        one = std::min(one, run(OverlayThreads::One));
        both = std::min(both, run(OverlayThreads::Both));
        chosen = std::min(chosen, run(OverlayThreads::Auto));
    }
    state.counters["both_vs_one"] = both / one;
    state.counters["auto_vs_one"] = chosen / one;
    state.counters["one_us"] = one * 1e6;
}

}  // namespace

BENCHMARK(BM_OverlaySplit)
    ->ArgNames({"size", "mode"})
    ->ArgsProduct({{512, 1024, 1280, 1448, 2048, 4096}, {0, 4}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
