// Dragging on the canvas as the user does it: a 1920 x 1080 canvas laid out
// with its rulers and scroll bars as the main window lays them out, shown
// (offscreen), and a 20-object scene with every effect on and blurs of the
// size logos use: drop shadows of 20 to 30 px and outer glows of 30 to 40 px.
//
// A drag frame is one pointer move: a synthetic mouse-move event sent to the
// canvas (its real handler: ruler markers, MoveSelected), then the paints
// that the move asks for, run as the event loop runs them (the canvas's
// paint with its DrawToBuf and the blit to the window, and both rulers).
// A cold frame is a paint of the same canvas with every scene cache and the
// backdrop invalid.
//
// BM_DragRatios reports, from one run:
//   frame_ms, fps     a drag frame in the main thread's CPU time (the load of
//                     a shared machine does not lengthen it), frames a second
//   wall_fps          the same in wall time
//   cold_ms           a cold frame
//   frame_over_cold   frame / cold (the bar: at most 0.15)
//   canvas_paints, ruler_paints, blits  per frame: what the frame drew (a
//                     run in which a frame did not paint the canvas is refused)
//   load              the one-minute load average at the start (2 cores)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "WidgetBench.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/Ruler.h"
#include "ui/canvas/ViewScroll.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDragged = 7;

// The grid's shapes with the blurs of a logo: 20 to 30 px shadows, 30 to 40 px glows.
std::unique_ptr<NdShape> Shape(int i)
{
    auto s = bench::EffectShape(i, -790, -400);
    if (s) {
        s->outshad.size = static_cast<float>(20 + (i % 3) * 5);
        s->outshad.distance = 10;
        s->outglow.size = static_cast<float>(30 + (i % 3) * 5);
    }
    return s;
}

// The canvas with its bars and rulers, placed as the main window places them
// (a 40-pixel bar above the ruler).
struct Canvas {
    NdScene scene;
    QWidget frame;
    ui::Ruler hrul{0, &frame};
    ui::Ruler vrul{1, &frame};
    ui::ViewScroll hscr{0, &frame};
    ui::ViewScroll vscr{1, &frame};
    ui::MainView view{scene, &frame};
    PaintCounter viewPaints;
    PaintCounter rulerPaints;
    QPoint press;
    bool ok = true;

    Canvas()
    {
        for (int i = 0; i < 20; ++i) {
            auto s = Shape(i);
            ok = ok && s != nullptr;
            if (s)
                scene.Add(std::move(s));
        }
        constexpr int d = 40;
        const int W = kWidth + 40, H = kHeight + d + 40;
        frame.resize(W, H);
        view.Create(&frame, QRect(20, d + 20, kWidth, kHeight));
        view.SetBars(&hscr, &vscr, &hrul, &vrul);
        hscr.setGeometry(0, H - 20, W - 20, 20);
        vscr.setGeometry(W - 20, d, 20, H - 20 - d);
        hrul.setGeometry(20, d, W - 40, 20);
        vrul.setGeometry(0, d, 20, H - 20 - d);
        view.installEventFilter(&viewPaints);
        hrul.installEventFilter(&rulerPaints);
        vrul.installEventFilter(&rulerPaints);
        frame.show();
        scene.objs[kDragged]->selected = 1;
        scene.selected = 1;
        // The window's first exposure comes from the platform.
        for (int i = 0; i < 100 && viewPaints.paints == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The dragged object's centre on the canvas (the grid's cell 7).
        const IPoint o = view.Origin();
        press = QPoint(o.x - 10, o.y - 145);
        ok = ok && view.isVisible() && view.Frame().w == kWidth;
    }

    // Runs what the event loop runs next: the posted events, among them the
    // paints that the last event asked for.
    static void Settle() { QCoreApplication::sendPostedEvents(); }

    void Mouse(QEvent::Type type, QPoint at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }

    void ColdFrame()
    {
        scene.Invalidate();  // every object's layer
        scene.valid = 0;     // the canvas picture
        view.DropBackground();
        view.update();
        Settle();
    }

    void Press() { Mouse(QEvent::MouseButtonPress, press); }

    // One pointer move of the drag: one more pixel each frame, back and forth
    // over 200 pixels, so the object stays on the canvas however long the run.
    void DragFrame(int& step)
    {
        const int d = step % 400 < 200 ? step % 400 : 400 - step % 400;
        ++step;
        Mouse(QEvent::MouseMove, press + QPoint(d + 1, (d + 1) / 2));
        Settle();
    }

    void Release(int step)
    {
        const int d = step % 400 < 200 ? step % 400 : 400 - step % 400;
        Mouse(QEvent::MouseButtonRelease, press + QPoint(d, d / 2));
        Settle();
    }
};

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_DragRatios(benchmark::State& state)
{
    Canvas c;
    if (!c.ok)
        return state.SkipWithError("canvas not built");
    constexpr int kFrames = 20, kColds = 2;
    double cold = 0, frames = 0, wall = 0;
    int colds = 0, count = 0, step = 0;
    long blits = 0, rulers = 0, paints = 0;
    state.counters["load"] = bench::LoadAverage();
    for (auto _ : state) {
        const double t0 = bench::ThreadCpuSeconds();
        for (int i = 0; i < kColds; ++i)
            c.ColdFrame();
        const double t1 = bench::ThreadCpuSeconds();
        c.Press();
        c.DragFrame(step);  // the drag's first move builds the moved object's layer
        const long blits0 = ui::Window::BlitCount();
        const int rulers0 = c.rulerPaints.paints;
        const int paints0 = c.viewPaints.paints;
        const double w2 = WallSeconds();
        const double t2 = bench::ThreadCpuSeconds();
        for (int i = 0; i < kFrames; ++i)
            c.DragFrame(step);
        const double t3 = bench::ThreadCpuSeconds();
        wall += WallSeconds() - w2;
        blits += ui::Window::BlitCount() - blits0;
        rulers += c.rulerPaints.paints - rulers0;
        paints += c.viewPaints.paints - paints0;
        c.Release(step);
        cold += t1 - t0;
        frames += t3 - t2;
        colds += kColds;
        count += kFrames;
    }
    if (c.view.DragMode() != -1 || paints < count)
        return state.SkipWithError("the drag did not paint every frame");
    const double coldMs = 1000 * cold / colds;
    const double frameMs = 1000 * frames / count;
    state.counters["frame_ms"] = frameMs;
    state.counters["fps"] = frameMs > 0 ? 1000.0 / frameMs : 0;
    state.counters["wall_fps"] = wall > 0 ? count / wall : 0;
    state.counters["cold_ms"] = coldMs;
    state.counters["frame_over_cold"] = coldMs > 0 ? frameMs / coldMs : 0;
    state.counters["blits"] = static_cast<double>(blits) / count;
    state.counters["ruler_paints"] = static_cast<double>(rulers) / count;
    state.counters["canvas_paints"] = static_cast<double>(paints) / count;
}

}  // namespace

BENCHMARK(BM_DragRatios)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
