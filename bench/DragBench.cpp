// Dragging on the canvas: a 20-object scene with every effect on, shown by
// the editor's canvas at 1920 x 1080. Each drag frame is what a pointer move
// in drag mode costs: MoveSelected by one more pixel, then the canvas's
// DrawToBuf (scene update, scroll ranges, rulers, the cached backdrop, the
// scene render). A cold frame is the same draw with every scene cache and
// the backdrop invalid.
//
// BM_DragRatios reports, from one run, the drag frame in milliseconds
// (drag_frame_ms; the bar is 16.7 ms, 60 frames per second), the frames per
// second that gives, the cold frame and drag_over_cold.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchShapes.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/Ruler.h"
#include "ui/canvas/ViewScroll.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Rounded squares and circles in a 5 x 4 grid centred on the origin.
std::unique_ptr<NdShape> Shape(int i) { return bench::EffectShape(i, -790, -400); }

// The canvas with its bars and rulers, as the main window lays them out.
struct Canvas {
    NdScene scene;
    QWidget frame;
    ui::ViewScroll hscr{0, &frame};
    ui::ViewScroll vscr{1, &frame};
    ui::Ruler hrul{0, &frame};
    ui::Ruler vrul{1, &frame};
    ui::MainView view{scene, &frame};
    bool ok = true;

    Canvas()
    {
        for (int i = 0; i < 20; ++i) {
            auto s = Shape(i);
            ok = ok && s != nullptr;
            if (s)
                scene.Add(std::move(s));
        }
        view.Create(&frame, QRect(0, 0, kWidth, kHeight));
        view.SetBars(&hscr, &vscr, &hrul, &vrul);
        // One object in the middle is the one dragged.
        scene.objs[7]->selected = 1;
        scene.selected = 1;
        ok = ok && view.DrawToBuf(kWidth, kHeight);
    }

    void ColdFrame()
    {
        scene.Invalidate();
        // A draw at another size drops the cached backdrop; it is tiny.
        (void)view.MakeBackground(1, 1, view.Origin());
        (void)view.DrawToBuf(kWidth, kHeight);
    }

    // One pointer move of the drag: one more pixel each frame, back and forth
    // over 200 pixels so the object stays on the canvas however long the run.
    void DragFrame(int& step)
    {
        const int d = step % 400 < 200 ? step % 400 : 400 - step % 400;
        ++step;
        scene.MoveSelected(static_cast<float>(d + 1), static_cast<float>((d + 1) / 2));
        (void)view.DrawToBuf(kWidth, kHeight);
    }

    void EndDrag() { scene.CommitManipulation(); }
};

void BM_DragCold(benchmark::State& state)
{
    Canvas c;
    if (!c.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state)
        c.ColdFrame();
}

void BM_DragFrame(benchmark::State& state)
{
    Canvas c;
    if (!c.ok)
        return state.SkipWithError("scene not built");
    int step = 0;
    c.DragFrame(step);  // the drag's first frame builds the moved layer
    for (auto _ : state)
        c.DragFrame(step);
    c.EndDrag();
}

// Both in one run: the drag frame in milliseconds against the 16.7 ms bar,
// and its ratio to a cold frame.
void BM_DragRatios(benchmark::State& state)
{
    Canvas c;
    if (!c.ok)
        return state.SkipWithError("scene not built");
    using Clock = std::chrono::steady_clock;
    constexpr int kDragFrames = 10;
    double cold = 0, drag = 0;
    int colds = 0, drags = 0, step = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.ColdFrame();
        const auto t1 = Clock::now();
        for (int i = 0; i < kDragFrames; ++i)
            c.DragFrame(step);
        const auto t2 = Clock::now();
        c.EndDrag();
        cold += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drag += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++colds;
        drags += kDragFrames;
    }
    const double coldMs = colds ? cold / colds : 0;
    const double dragMs = drags ? drag / drags : 0;
    state.counters["drag_frame_ms"] = dragMs;
    state.counters["drag_fps"] = dragMs > 0 ? 1000.0 / dragMs : 0;
    state.counters["cold_frame_ms"] = coldMs;
    state.counters["drag_over_cold"] = coldMs > 0 ? dragMs / coldMs : 0;
    state.counters["meets_60fps"] = dragMs > 0 && dragMs <= 1000.0 / 60.0 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_DragCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragRatios)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The canvas is a widget: it needs an application, and no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
