// Overlay in every composition mode on 2048 x 2048 images, next to pixman's
// composite of the same data and a memcpy of the destination. Each result
// carries ratio counters: vs_pixman (bar <= 1.0, addition <= 0.9) and
// vs_memcpy (bar <= 2.0). helper_share is the share of Overlay's row pieces
// that the second core ran in the timed ratio runs: about half on an idle
// machine, less when other processes keep that core busy.
//
// Two kinds of picture: "logo" (opaque shapes with soft anti-aliased edges on
// a transparent ground, what the scene composites most) and "haze" (every
// pixel semi-transparent, no shortcut applies).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "base/SecondCore.h"
#include "BenchTiming.h"
#include "imaging/SImage.h"

namespace {

constexpr int kSize = 2048;

uint32_t Premul(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
}

// Discs with a two-pixel soft edge, seeded.
void MakeLogo(SImage& img, unsigned seed)
{
    (void)img.Create(kSize, kSize);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, kSize), rad(60, 400);
    std::uniform_int_distribution<int> col(0, 255);
    for (int k = 0; k < 12; ++k) {
        const float cx = pos(rng), cy = pos(rng), r = rad(rng);
        const uint32_t cr = col(rng), cg = col(rng), cb = col(rng);
        for (int y = std::max(0, int(cy - r - 2)); y < std::min(kSize, int(cy + r + 2)); ++y)
            for (int x = std::max(0, int(cx - r - 2)); x < std::min(kSize, int(cx + r + 2)); ++x) {
                const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                const float cover = std::clamp((r - d) / 2.0f, 0.0f, 1.0f);
                if (cover > 0)
                    img.buf[y * kSize + x] = Premul(uint32_t(cover * 255 + 0.5f), cr, cg, cb);
            }
    }
}

void MakeHaze(SImage& img, unsigned seed)
{
    (void)img.Create(kSize, kSize);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> alpha(20, 230), col(0, 255);
    for (int i = 0; i < kSize * kSize; ++i)
        img.buf[i] = Premul(alpha(rng), col(rng), col(rng), col(rng));
}

struct Pictures {
    SImage src[2], pristine[2], dst;
    Pictures()
    {
        MakeLogo(src[0], 1);
        MakeLogo(pristine[0], 2);
        MakeHaze(src[1], 3);
        MakeHaze(pristine[1], 4);
        (void)dst.Create(kSize, kSize);
    }
};

Pictures& Pics()
{
    static Pictures p;
    return p;
}

const pixman_op_t kOps[5] = {PIXMAN_OP_OVER, PIXMAN_OP_OUT_REVERSE, PIXMAN_OP_IN_REVERSE, PIXMAN_OP_ATOP,
                             PIXMAN_OP_ADD};
const char* kKinds[2] = {"logo", "haze"};

void BM_Overlay(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    Pictures& p = Pics();
    SImage& dst = p.dst;
    const SImage& src = p.src[kind];
    const SImage& pristine = p.pristine[kind];
    const size_t bytes = dst.ByteSize();
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.buf, kSize * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.buf, kSize * 4);

    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(dst.buf, pristine.buf, bytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dst.Overlay(src, {0, 0}, mode));
        benchmark::ClobberMemory();
    }
    // The ratios: each contender starts from the same pristine destination
    // (the memcpy is that restoring copy itself).
    constexpr int kRepeats = 25;  // best of each: other processes only add time
    double ours = 1e9, theirs = 1e9, copy = 1e9;
    int64_t helperPieces = 0;
    for (int r = 0; r < kRepeats; ++r) {
        std::memcpy(dst.buf, pristine.buf, bytes);
        const int64_t helperBefore = SecondCore::HelperPieces();
        ours = std::min(ours, bench::Seconds([&] { benchmark::DoNotOptimize(dst.Overlay(src, {0, 0}, mode)); }));
        helperPieces += SecondCore::HelperPieces() - helperBefore;
        std::memcpy(dst.buf, pristine.buf, bytes);
        theirs = std::min(theirs, bench::Seconds([&] { pixman_image_composite32(kOps[mode], ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kSize, kSize); }));
        copy = std::min(copy, bench::Seconds([&] {
            std::memcpy(dst.buf, pristine.buf, bytes);
            benchmark::ClobberMemory();
        }));
    }
    state.counters["vs_pixman"] = ours / theirs;
    state.counters["vs_memcpy"] = ours / copy;
    state.counters["ms"] = ours * 1e3;
    constexpr int kPiecesPerCall = kSize / 128;  // Overlay's pieces of 128 rows at this width
    state.counters["helper_share"] = static_cast<double>(helperPieces) / (kRepeats * kPiecesPerCall);
    state.SetLabel(kKinds[kind]);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_Pixman(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    Pictures& p = Pics();
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, p.src[kind].buf, kSize * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, p.dst.buf, kSize * 4);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(p.dst.buf, p.pristine[kind].buf, p.dst.ByteSize());
        state.ResumeTiming();
        pixman_image_composite32(kOps[mode], ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kKinds[kind]);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_MemcpyDestination(benchmark::State& state)
{
    Pictures& p = Pics();
    for (auto _ : state) {
        std::memcpy(p.dst.buf, p.pristine[0].buf, p.dst.ByteSize());
        benchmark::ClobberMemory();
    }
}

void Modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "kind"});
    for (int kind = 0; kind < 2; ++kind)
        for (int mode = 0; mode < 5; ++mode)
            b->Args({mode, kind});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Overlay)->Apply(Modes);
BENCHMARK(BM_Pixman)->Apply(Modes);
BENCHMARK(BM_MemcpyDestination)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
