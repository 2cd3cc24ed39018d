// Shadows and glows on a 1000 x 1000 square, single thread, in one run.
// Read as ratios within the run: each effect's full render (Arg 0: clip,
// coverage, blur, paint over a 1200 x 1200 layer) against BM_Memcpy of the
// layer's bytes, and the 64 x 64 redraw (Arg 1) against the full render of
// the same effect. The Clip rectangles keep a small redraw small: the bar is
// a redraw at most 5 % of the full render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/FiInGlow.h"
#include "effects/FiInShad.h"
#include "effects/FiOutGlow.h"
#include "effects/FiOutShad.h"

namespace {

constexpr int kCanvas = 1200;
const IRect kFullView{0, 0, kCanvas, kCanvas};
const IRect kSmallView{500, 1070, 564, 1134};  // across the bottom edge, into the shadow

NdOutline SquareOutline()
{
    NdOutline o;
    if (!o.FromJson({{0, 100, 100}, {1, 1100, 100}, {1, 1100, 1100}, {1, 100, 1100}}))
        std::abort();
    o.NormalizeOrientation();
    return o;
}

// One effect's share of a shape's render for a visible area: clip, coverage, paint.
template <class Effect>
double RenderOnce(Effect& effect, NdOutline& wol, const IRect& ebox, const IRect& view, SImage& layer)
{
    IRect rclip = view.Intersect(ebox);
    effect.Clip(rclip, ebox, view);
    AlphaMask ai;
    if (!ai.Init(rclip.Width(), rclip.Height()) || wol.Render(ai, {rclip.left, rclip.top}) != 0)
        std::abort();
    if (!layer.Create(view.Width(), view.Height()))
        std::abort();
    effect.Render(layer, {-view.left, -view.top}, ai, {rclip.left, rclip.top}, 1.0f);
    return layer.buf[0];
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(kCanvas) * kCanvas * 4;
    std::vector<uint8_t> src(size, 3), dst(size, 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

template <int Kind>
void BM_Effect(benchmark::State& state)
{
    const bool small = state.range(0) != 0;
    NdOutline wol = SquareOutline();
    const IRect ebox = wol.PixelBounds(0);
    IRect bounds = ebox;
    FiOutShad outshad;
    FiOutGlow outglow;
    FiInShad inshad;
    FiInGlow inglow;
    outshad.enable = outglow.enable = inshad.enable = inglow.enable = 1;
    outshad.size = outglow.size = inshad.size = inglow.size = 20;
    outshad.distance = inshad.distance = 30;
    outshad.Update(Matrix4{}, bounds);
    if (!outglow.Update(Matrix4{}, Matrix4{}, wol, bounds))
        std::abort();
    inshad.Update(Matrix4{});
    inglow.Update(Matrix4{});
    const IRect view = small ? kSmallView : kFullView;
    SImage layer;
    for (auto _ : state) {
        double v = 0;
        if constexpr (Kind == 0)
            v = RenderOnce(outshad, wol, ebox, view, layer);
        else if constexpr (Kind == 1)
            v = RenderOnce(outglow, wol, ebox, view, layer);
        else if constexpr (Kind == 2)
            v = RenderOnce(inshad, wol, ebox, view, layer);
        else
            v = RenderOnce(inglow, wol, ebox, view, layer);
        benchmark::DoNotOptimize(v);
    }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Effect, 0)->Name("DropShadow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Effect, 1)->Name("OuterGlow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Effect, 2)->Name("InnerShadow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Effect, 3)->Name("InnerGlow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
