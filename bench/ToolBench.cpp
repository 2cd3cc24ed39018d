// The tool windows' costs, as ratios within one run.
//
// BM_ScaleSliderRatios, BM_RotateSliderRatios: the edit tool's Scale and
// Rotate sliders dragged over a 20-object scene with every effect on, shown
// by the canvas at 1920 x 1080 in a window laid out as the main window lays
// out the canvas, its rulers and bars (shown offscreen). A frame is one
// slider move through the tool's real handler (the preview through the
// scene's manipulation), the refresh it posts to its owner (answered as the
// main window answers it) and the paints that follow, as the event loop runs
// them: the canvas's paint with its DrawToBuf and blit. A cold frame is a
// paint with every cache invalid. Reports frame milliseconds, frames per
// second and frame / cold, for one selected object and for all twenty.
//
// BM_ObjectsPaintRatios: the objects library's first paint of a 100-shape
// category against rendering those 100 thumbnails alone (the bar is 1.5),
// and a later paint, which composes the cached thumbnails.
//
// BM_StylesPaintRatios: the styles library's first paint of 104 previews
// (8 x 13 cells) against drawing those previews alone, and a later paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "WidgetBench.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/StBase.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/Ruler.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/ResManager.h"
#include "ui/tools/ToolEdit.h"
#include "ui/tools/ToolObjects.h"
#include "ui/tools/ToolStyles.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::filesystem::path DataFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool LoadImages()
{
    static const bool loaded = std::filesystem::exists(DataFolder() / "data" / "ires.dat") &&
                               AppResources().Load(DataFolder().string());
    return loaded;
}

// Stands in for the main window as the tool's owner: a refresh request
// repaints the canvas, as the main window's does.
class Owner : public ui::Window {
public:
    NdScene* scene = nullptr;
    ui::MainView* view = nullptr;
    intptr_t OnMessage(int msg, intptr_t, intptr_t) override
    {
        if (msg == ui::WM_REFRESH && scene && view) {
            scene->valid = 0;
            view->update();
        }
        return 0;
    }
};

// The canvas with its bars and rulers as the main window lays them out (a
// 40-pixel bar above), and the edit tool below them.
struct Editor {
    NdScene scene;
    Owner frame;
    ui::ViewScroll hscr{0, &frame};
    ui::ViewScroll vscr{1, &frame};
    ui::Ruler hrul{0, &frame};
    ui::Ruler vrul{1, &frame};
    ui::MainView view{scene, &frame};
    ui::ToolEdit tool{scene};
    PaintCounter canvasPaints;
    bool ok = true;

    explicit Editor(bool all)
    {
        for (int i = 0; i < 20; ++i) {
            auto s = bench::EffectShape(i, -790, -400);
            ok = ok && s != nullptr;
            if (s)
                scene.Add(std::move(s));
        }
        constexpr int d = 40, toolHeight = 95;
        const int W = kWidth + 40, H = kHeight + d + 40;
        frame.scene = &scene;
        frame.view = &view;
        frame.resize(W, H + toolHeight);
        view.Create(&frame, QRect(20, d + 20, kWidth, kHeight));
        view.SetBars(&hscr, &vscr, &hrul, &vrul);
        hscr.setGeometry(0, H - 20, W - 20, 20);
        vscr.setGeometry(W - 20, d, 20, H - 20 - d);
        hrul.setGeometry(20, d, W - 40, 20);
        vrul.setGeometry(0, d, 20, H - 20 - d);
        view.installEventFilter(&canvasPaints);
        for (int i = 0; i < 20; ++i)
            scene.objs[static_cast<size_t>(i)]->selected = all || i == 7 ? 1 : 0;
        scene.selected = 1;
        ok = ok && tool.Create(&frame, QRect(0, H, 368, toolHeight));
        frame.show();
        // The window's first exposure comes from the platform.
        for (int i = 0; i < 100 && canvasPaints.paints == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ok = ok && view.Frame().w == kWidth;
    }

    // Runs what the event loop runs next: the posted events (the tool's
    // refresh request, then the paints it asks for).
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    void ColdFrame()
    {
        scene.Invalidate();  // every object's layer
        scene.valid = 0;     // the canvas picture
        view.DropBackground();
        view.update();
        Settle();
    }

    // One pointer move of the drag: the slider one step further, back and
    // forth over 60 positions.
    void SliderFrame(int item, int& step)
    {
        const int d = step % 120 < 60 ? step % 120 : 120 - step % 120;
        ++step;
        tool.SliderMoved(item, 100 + d + 1);
        Settle();
    }
};

void SliderRatios(benchmark::State& state, ui::ToolEdit::MenuKind menu, int item)
{
    if (!LoadImages())
        return state.SkipWithError("data/ires.dat not built");
    const bool all = state.range(0) != 0;
    Editor e(all);
    if (!e.ok)
        return state.SkipWithError("scene not built");
    constexpr int kFrames = 10;
    double cold = 0, drag = 0;
    int colds = 0, frames = 0, step = 0, paints = 0;
    for (auto _ : state) {
        e.tool.ToolMenu(static_cast<int>(menu));
        e.tool.SliderPressed(item);
        const double t0 = bench::ThreadCpuSeconds();
        e.ColdFrame();
        const double t1 = bench::ThreadCpuSeconds();
        const int paints0 = e.canvasPaints.paints;
        for (int i = 0; i < kFrames; ++i)
            e.SliderFrame(item, step);
        const double t2 = bench::ThreadCpuSeconds();
        paints += e.canvasPaints.paints - paints0;
        e.tool.SliderReleased(item);
        e.tool.ToolMenu(static_cast<int>(menu));  // closes it
        QCoreApplication::sendPostedEvents();
        cold += t1 - t0;
        drag += t2 - t1;
        ++colds;
        frames += kFrames;
    }
    if (paints < frames)
        return state.SkipWithError("a slider move did not repaint the canvas");
    const double coldMs = colds ? 1000 * cold / colds : 0;
    const double frameMs = frames ? 1000 * drag / frames : 0;
    state.counters["frame_ms"] = frameMs;
    state.counters["fps"] = frameMs > 0 ? 1000.0 / frameMs : 0;
    state.counters["cold_ms"] = coldMs;
    state.counters["frame_over_cold"] = coldMs > 0 ? frameMs / coldMs : 0;
    state.counters["meets_60fps"] = frameMs > 0 && frameMs <= 1000.0 / 60.0 ? 1 : 0;
}

void BM_ScaleSliderRatios(benchmark::State& state) { SliderRatios(state, ui::ToolEdit::MenuKind::Scale, 2); }
void BM_RotateSliderRatios(benchmark::State& state) { SliderRatios(state, ui::ToolEdit::MenuKind::Rotate, 1); }

// A 100-shape category: the shipped items in turn (category by category),
// else the benchmark's own shapes.
void HundredShapes(ShapeLib& lib)
{
    ShapeLib shipped;
    const auto path = DataFolder() / "data" / "out7.dat";
    std::vector<std::unique_ptr<NdObj>> items;
    if (std::filesystem::exists(path) && shipped.Read(path.string()))
        for (int c = 0; c < shipped.CountCats() && items.size() < 100; ++c)
            for (int n = 0; n < shipped.CountShapes(c) && items.size() < 100; ++n)
                items.push_back(shipped.CopyShape(c, n));
    for (int i = 0; items.size() < 100; ++i) {
        auto s = bench::ShapeOnPath(i % 2 ? bench::RoundedSquarePath(0, 0, 1) : bench::CirclePath(0, 0, 1));
        items.push_back(std::move(s));
    }
    auto cat = std::make_unique<NdGroup>();
    cat->name = "Hundred";
    for (auto& item : items)
        cat->Add(std::move(item));
    lib.objs.clear();
    lib.Add(std::make_unique<NdGroup>());
    lib.Add(std::move(cat));
}

void BM_ObjectsPaintRatios(benchmark::State& state)
{
    if (!LoadImages())
        return state.SkipWithError("data/ires.dat not built");
    ShapeLib lib;
    HundredShapes(lib);
    ui::Window frame;
    ui::ObjLibCtrl grid(&frame);
    grid.SetLibrary(&lib);
    const int c = ui::ObjLibCtrl::CellSize();
    grid.Create(&frame, QRect(0, 0, 5 * c, 20 * c), ui::IDC_OBJ_LIB_CTRL);
    grid.SetCategory(1);
    double thumbs = 0, first = 0, later = 0;
    int rounds = 0;
    for (auto _ : state) {
        // The thumbnails alone: what the first paint must render.
        const double t0 = bench::ThreadCpuSeconds();
        for (int n = 0; n < 100; ++n) {
            std::unique_ptr<NdObj> shp = lib.CopyShape(1, n);
            const float unit = ui::ItemExtent(*shp);
            shp->Select(1);
            shp->SetValue("styles.gradient.color", StyleValue(HslColor{134, 94, 60}));
            const Matrix4 m = Matrix4::Scale(0.8f * 35.0f / unit);
            SImage img;
            (void)img.Create(c, c, 0);
            (void)shp->Update(m, m, m);
            (void)shp->Render(img, IPoint{c / 2, c / 2});
        }
        const double t1 = bench::ThreadCpuSeconds();
        grid.DropThumbnails();
        (void)grid.grab();
        const double t2 = bench::ThreadCpuSeconds();
        (void)grid.grab();
        const double t3 = bench::ThreadCpuSeconds();
        thumbs += t1 - t0;
        first += t2 - t1;
        later += t3 - t2;
        ++rounds;
    }
    state.counters["thumbnails_ms"] = rounds ? 1000 * thumbs / rounds : 0;
    state.counters["first_paint_ms"] = rounds ? 1000 * first / rounds : 0;
    state.counters["later_paint_ms"] = rounds ? 1000 * later / rounds : 0;
    state.counters["first_over_thumbnails"] = thumbs > 0 ? first / thumbs : 0;
    state.counters["later_over_first"] = first > 0 ? later / first : 0;
    state.counters["cells"] = static_cast<double>(grid.Cells().size());
}

void BM_StylesPaintRatios(benchmark::State& state)
{
    if (!LoadImages())
        return state.SkipWithError("data/ires.dat not built");
    NdStyleLib lib;
    const auto path = DataFolder() / "data" / "style.dat";
    if (!std::filesystem::exists(path) || !lib.Load(path.string()) || lib.objs.size() < 2)
        return state.SkipWithError("data/style.dat not built");
    NdScene scene;
    ShapeLib shapes;
    ui::Window frame;
    ui::StyleLibCtrl grid(scene, lib, shapes, &frame);
    // 8 x 13 cells of 40 pixels: 104 previews.
    grid.Create(&frame, QRect(0, 0, 8 * 40, 13 * 40), ui::IDC_STYLE_LIB_CTRL);
    grid.SetCategory(1);
    double previews = 0, first = 0, later = 0;
    int rounds = 0;
    for (auto _ : state) {
        const double t0 = bench::ThreadCpuSeconds();
        SImage img;
        (void)img.Create(8 * 40, 13 * 40, 0);
        for (int i = 0; i < 13; ++i)
            for (int j = 0; j < 8; ++j) {
                std::unique_ptr<NdShape> itm = lib.MakePreview(1, j, i, 8, 13, &scene.recentStyles);
                NdStyleLib::DrawItem(img, IPoint{j * 40 + 20, i * 40 + 20}, *itm, 30.0f);
            }
        const double t1 = bench::ThreadCpuSeconds();
        grid.DropPicture();
        (void)grid.grab();
        const double t2 = bench::ThreadCpuSeconds();
        (void)grid.grab();
        const double t3 = bench::ThreadCpuSeconds();
        previews += t1 - t0;
        first += t2 - t1;
        later += t3 - t2;
        ++rounds;
    }
    state.counters["previews_ms"] = rounds ? 1000 * previews / rounds : 0;
    state.counters["first_paint_ms"] = rounds ? 1000 * first / rounds : 0;
    state.counters["later_paint_ms"] = rounds ? 1000 * later / rounds : 0;
    state.counters["first_over_previews"] = previews > 0 ? first / previews : 0;
    state.counters["later_over_first"] = first > 0 ? later / first : 0;
    state.counters["cells"] = grid.Columns() * grid.Rows();
}

}  // namespace

BENCHMARK(BM_ScaleSliderRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateSliderRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsPaintRatios)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StylesPaintRatios)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
