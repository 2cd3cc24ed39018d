// AlphaMask::Blur on an 8192 x 8192 mask against a memcpy of the same 64 MiB,
// single thread, in one run. The counters "x_memcpy" give the ratio to the
// copy measured here; the bars are radius 100 <= 1.1 x radius 1 and one Blur
// <= 6 x memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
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

double g_memcpySeconds = 0;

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

// Reports each Blur as a multiple of the memcpy measured first in this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedCPUTime();  // all in the same unit
            if (run.benchmark_name().rfind("BM_Memcpy", 0) == 0)
                g_memcpySeconds = seconds;
            else if (g_memcpySeconds > 0)
                ratios_.push_back({run.benchmark_name(), seconds / g_memcpySeconds});
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double r1 = 0;
        for (const auto& [name, ratio] : ratios_) {
            std::printf("%-20s %6.2f x memcpy\n", name.c_str(), ratio);
            if (name == "BM_Blur/1")
                r1 = ratio;
        }
        for (const auto& [name, ratio] : ratios_)
            if (name == "BM_Blur/100" && r1 > 0)
                std::printf("radius 100 / radius 1: %.2f\n", ratio / r1);
    }

private:
    std::vector<std::pair<std::string, double>> ratios_;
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
