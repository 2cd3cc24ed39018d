// Text layout against rasterisation: a 40-character line in every face of the
// shipped font library at a face height of 64 px, one benchmark per warp
// style. Each iteration lays out every face's line (glyph loading, kerning,
// slant, warp, placement: NdText::Update) and, separately timed, rasterises
// the resulting canvas outline alone into a cleared coverage mask.
//
// Counters: layout_us and raster_us (mean per line), and overhead =
// layout / raster (bar < 0.30).
//
// Needs data/stdfs.dat beside the program (the build's data folder).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fonts/FtLib.h"
#include "imaging/AlphaMask.h"
#include "scene/NdText.h"

namespace {

constexpr const char* kLine = "The quick brown fox jumps over lazy dogs";  // 40 characters

bool LoadLibrary()
{
    static const bool loaded = [] {
        const auto lib = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "stdfs.dat";
        return std::filesystem::exists(lib) && FtLib::ReadLib(lib.string());
    }();
    return loaded;
}

void BM_TextLine(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("data/stdfs.dat beside the program is missing");
        return;
    }
    const int warp = static_cast<int>(state.range(0));
    const Matrix4 identity;
    std::vector<std::unique_ptr<NdText>> texts;
    std::vector<AlphaMask> masks;
    for (int i = 0; i < FtLib::FontCount(); ++i) {
        auto t = std::make_unique<NdText>();
        t->text = kLine;
        t->font = FtLib::FontName(i);
        t->transform = Matrix4::Scale(64);
        t->warp0 = warp;
        (void)t->Update(identity, identity, identity);
        const IRect box = t->wol.PixelBounds(0);
        AlphaMask mask;
        if (!mask.Init(box.Width(), box.Height())) {
            state.SkipWithError("no memory for a mask");
            return;
        }
        masks.push_back(std::move(mask));
        texts.push_back(std::move(t));
    }

    double layout = 0;
    double raster = 0;
    size_t lines = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) {
            NdText& t = *texts[i];
            double t0 = bench::ThreadCpuSeconds();
            t.Invalidate();
            (void)t.Update(identity, identity, identity);
            layout += bench::ThreadCpuSeconds() - t0;

            AlphaMask& mask = masks[i];
            const IRect box = t.wol.PixelBounds(0);
            t0 = bench::ThreadCpuSeconds();
            std::memset(mask.buf, 0, static_cast<size_t>(mask.w) * static_cast<size_t>(mask.h));
            benchmark::DoNotOptimize(t.wol.Render(mask, {box.left, box.top}));
            raster += bench::ThreadCpuSeconds() - t0;
            ++lines;
        }
    }
    state.counters["layout_us"] = layout / static_cast<double>(lines) * 1e6;
    state.counters["raster_us"] = raster / static_cast<double>(lines) * 1e6;
    state.counters["overhead"] = layout / raster;
    state.SetItemsProcessed(static_cast<int64_t>(lines));
}

}  // namespace

BENCHMARK(BM_TextLine)->DenseRange(0, 6)->ArgName("warp")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
