// AlphaMask::Blur on an 8192 x 8192 mask against a memcpy of the same 64 MiB,
// single thread, in one run. The closing lines give each radius as a
// multiple of the copy measured here (run with --benchmark_repetitions=5 for
// min and median); the bar is one Blur <= 6 x memcpy.
//
// BM_BlurRadiusRatio times radius 1 and radius 100 in turn within each
// iteration (thread CPU time, the order swapped every time), so that load
// that comes and goes between separate runs does not move the ratio:
// r100_over_r1 (the bar: at most 1.05 in the median of five repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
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

void BM_BlurRadiusRatio(benchmark::State& state)
{
    const AlphaMask& src = Source();
    AlphaMask out;
    if (!out.Init(kSide, kSide) || src.Blur(1.0f, out) != 0)
        std::abort();
    state.counters["load"] = bench::LoadAverage();
    double small = 0, large = 0;
    bool swap = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const float r = (k == 0) != swap ? 1.0f : 100.0f;
            const double t0 = bench::ThreadCpuSeconds();
            if (src.Blur(r, out) != 0)
                std::abort();
            benchmark::DoNotOptimize(out.buf);
            (r == 1.0f ? small : large) += bench::ThreadCpuSeconds() - t0;
        }
        swap = !swap;
    }
    state.counters["r1_ms"] = 1000 * small / static_cast<double>(state.iterations());
    state.counters["r100_ms"] = 1000 * large / static_cast<double>(state.iterations());
    state.counters["r100_over_r1"] = small > 0 ? large / small : 0;
}

// Reports each Blur as a multiple of the memcpy measured in this run: the
// fastest repetition against the fastest copy, and the median against the
// median (with one repetition both are that run). With aggregates alone
// reported (make bench), the medians of the repetitions stand for both.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration)
                seconds_[key].push_back(run.GetAdjustedCPUTime());  // all in the same unit
            else if (run.aggregate_name == "median")
                medians_[key].push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& times = seconds_.empty() ? medians_ : seconds_;
        const auto copy = times.find("BM_Memcpy");
        if (copy == times.end())
            return;
        const double copyMin = Min(copy->second), copyMedian = Median(copy->second);
        for (const auto& [name, t] : times)
            if (name.rfind("BM_Blur/", 0) == 0)
                std::printf("%-14s min %5.2f  median %5.2f x memcpy\n", name.c_str(), Min(t) / copyMin,
                            Median(t) / copyMedian);
    }

private:
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> seconds_, medians_;
};

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurRadiusRatio)->Iterations(6)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
