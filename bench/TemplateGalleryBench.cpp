// The template gallery: its first paint against the repaints that scrolling
// and hovering cause. The gallery renders each thumbnail once per layout and
// composes later paints from the cache, so a repaint should cost a small
// fraction of the first paint (the bar: 0.05 or less).
//
// Content: the shipped template categories beside this program (tmpf/ with
// the fonts of data/stdfs.dat), all in one gallery; where they are not built,
// 40 synthetic templates of three shapes with every effect on. The gallery
// is 840 x 660 pixels, the size it has in the dialog at interface scale 1,
// at the largest tiles (size 2), so that it scrolls.
//
// BM_GalleryRatios reports from one run: first_paint_ms (layout dropped,
// the visible thumbnails rendered and composed), scroll_paint_ms (one wheel
// step), hover_paint_ms (the pointer onto another tile), their ratios to the
// first paint and meets_bar. The thumbnails below the fold are rendered on
// idle ticks after the first paint (idle_render_ms, not part of any paint).
// Times are the thread's CPU time, the blit to the screen excluded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "WidgetBench.h"
#include "fonts/FtLib.h"
#include "scene/StBase.h"
#include "ui/controls/RoTmpView.h"

namespace {

constexpr int kWidth = 840;
constexpr int kHeight = 660;

bool LoadShipped(TemplateFile& into)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
    if (!fs::exists(dir / "tmpf" / "bst.dat") || !fs::exists(dir / "data" / "stdfs.dat"))
        return false;
    StBase::exe_path = dir.string();
    // The fonts once for the process; every benchmark builds its own gallery.
    static const bool fonts = FtLib::InitFt(dir.string());
    if (!fonts)
        return false;
    for (int c = 0; c < kTemplateCategories; ++c) {
        TemplateFile f;
        if (!f.Load(TemplateFile::CategoryPath(kTemplateCategoryList[c].code)))
            return false;
        for (auto& t : f.tmps)
            into.tmps.push_back(std::move(t));
    }
    return into.Count() > 0;
}

void MakeSynthetic(TemplateFile& into)
{
    for (int n = 0; n < 40; ++n) {
        auto t = std::make_unique<TmpScene>();
        for (int i = 0; i < 3; ++i)
            if (auto s = bench::EffectShape(n + i, -150 + 10 * (n % 4), -60))
                t->Add(std::move(s));
        t->ComputeRatio();
        into.tmps.push_back(std::move(t));
    }
}

struct Gallery {
    QWidget frame;
    ui::RoTmpView view{&frame};
    bool shipped = false;

    Gallery()
    {
        shipped = LoadShipped(view.tmp);
        if (!shipped) {
            view.tmp.tmps.clear();
            MakeSynthetic(view.tmp);
        }
        view.setGeometry(0, 0, kWidth, kHeight);
        view.SetCols(2);
    }

    // A new layout drops every thumbnail; the paint renders what shows.
    bool FirstPaint()
    {
        view.TemplatesChanged();
        return view.DrawToBuf(kWidth, kHeight);
    }

    void RenderRest()
    {
        while (view.RenderPending()) {
        }
    }

    // One wheel step down, back to the top at the end.
    bool ScrollPaint()
    {
        const int next = view.ScrollOffset() - ui::RoTmpView::kWheelStep;
        view.ScrollTo(next < -view.MaxScroll() ? 0 : next);
        return view.DrawToBuf(kWidth, kHeight);
    }

    // The pointer onto the next tile.
    bool HoverPaint(int& tile)
    {
        tile = (tile + 1) % std::min(view.TileCount(), 6);
        const IRect r = view.TileRect(tile);
        (void)view.Moved((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return view.DrawToBuf(kWidth, kHeight);
    }
};

void BM_GalleryFirstPaint(benchmark::State& state)
{
    Gallery g;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.FirstPaint());
}

void BM_GalleryScrollPaint(benchmark::State& state)
{
    Gallery g;
    (void)g.FirstPaint();
    g.RenderRest();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.ScrollPaint());
}

void BM_GalleryRatios(benchmark::State& state)
{
    Gallery g;
    if (g.view.TileCount() == 0)
        return state.SkipWithError("no templates");
    constexpr int kRepaints = 20;
    double first = 0, idle = 0, scroll = 0, hover = 0;
    int rounds = 0, tile = 0;
    for (auto _ : state) {
        const double t0 = bench::ThreadCpuSeconds();
        if (!g.FirstPaint())
            return state.SkipWithError("paint failed");
        const double t1 = bench::ThreadCpuSeconds();
        g.RenderRest();
        const double t2 = bench::ThreadCpuSeconds();
        for (int i = 0; i < kRepaints; ++i)
            (void)g.ScrollPaint();
        const double t3 = bench::ThreadCpuSeconds();
        for (int i = 0; i < kRepaints; ++i)
            (void)g.HoverPaint(tile);
        const double t4 = bench::ThreadCpuSeconds();
        first += t1 - t0;
        idle += t2 - t1;
        scroll += (t3 - t2) / kRepaints;
        hover += (t4 - t3) / kRepaints;
        ++rounds;
    }
    const double n = rounds > 0 ? rounds : 1;
    const double firstMs = 1000 * first / n;
    state.counters["shipped_templates"] = g.shipped ? 1 : 0;
    state.counters["tiles"] = g.view.TileCount();
    state.counters["first_paint_ms"] = firstMs;
    state.counters["idle_render_ms"] = 1000 * idle / n;
    state.counters["scroll_paint_ms"] = 1000 * scroll / n;
    state.counters["hover_paint_ms"] = 1000 * hover / n;
    const double scrollRatio = first > 0 ? scroll / first : 0;
    const double hoverRatio = first > 0 ? hover / first : 0;
    state.counters["scroll_over_first"] = scrollRatio;
    state.counters["hover_over_first"] = hoverRatio;
    state.counters["meets_bar"] = scrollRatio <= 0.05 && hoverRatio <= 0.05 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_GalleryFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryRatios)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    const int code = RunWidgetBenchmarks(argc, argv);
    FtLib::FreeFt();
    return code;
}
