// AlphaMask::Blur on an 8192 x 8192 mask against a memcpy of the same 64 MiB,
// single thread, in one run. The closing lines give each radius as a
// multiple of the copy measured here (run with --benchmark_repetitions=5 for
// min and median); the bars are radius 100 <= 1.1 x radius 1 and one Blur
// <= 6 x memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/AlphaMask.h"

namespace {

constexpr int kSide = 8192;

const AlphaMask& Source()
{
    static AlphaMask mask = [] {
        AlphaMask m;
        if (!m.Init(kSide, kSide))
            std::abort();
        // A field of soft discs over noise: realistic coverage, no shortcut.
        std::mt19937 rng(1);
        for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i)
            m.buf[i] = static_cast<uint8_t>(((i / kSide) / 64 + (i % kSide) / 64) % 3 == 0 ? 255 : rng() & 255);
        return m;
    }();
    return mask;
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(kSide) * kSide;
    std::vector<uint8_t> dst(size, 1);
    const AlphaMask& src = Source();
    for (auto _ : state) {
        std::memcpy(dst.data(), src.buf, size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_Blur(benchmark::State& state)
{
    const AlphaMask& src = Source();
    AlphaMask out;
    if (!out.Init(kSide, kSide))
        std::abort();
    // Fault the output's pages in untimed: Blur reuses the buffer, so only the
    // first call of each run would pay for them, and with the few iterations a
    // run of this size gets that skews the mean.
    if (src.Blur(static_cast<float>(state.range(0)), out) != 0)
        std::abort();
    for (auto _ : state) {
        if (src.Blur(static_cast<float>(state.range(0)), out) != 0)
            std::abort();
        benchmark::DoNotOptimize(out.buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

// Reports each Blur as a multiple of the memcpy measured in this run: the
// fastest repetition against the fastest copy, and the median against the
// median (with one repetition both are that run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());  // all in the same unit
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto copy = seconds_.find("BM_Memcpy");
        if (copy == seconds_.end())
            return;
        const double copyMin = Min(copy->second), copyMedian = Median(copy->second);
        for (const auto& [name, times] : seconds_)
            if (name != copy->first)
                std::printf("%-14s min %5.2f  median %5.2f x memcpy\n", name.c_str(), Min(times) / copyMin,
                            Median(times) / copyMedian);
        const auto r1 = seconds_.find("BM_Blur/1"), r100 = seconds_.find("BM_Blur/100");
        if (r1 != seconds_.end() && r100 != seconds_.end())
            std::printf("radius 100 / radius 1: min %.2f  median %.2f\n", Min(r100->second) / Min(r1->second),
                        Median(r100->second) / Median(r1->second));
    }

private:
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
