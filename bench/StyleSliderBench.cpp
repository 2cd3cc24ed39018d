// Dragging an effect slider of the style dialog: a 20-object scene with every
// effect on, shown by the editor's canvas at 1920 x 1080, one object selected.
// A frame is what one pointer move over the slider costs: the slider's move
// handler, the form's change handling (SetValue through the scene), then the
// canvas's DrawToBuf. A cold frame draws the same view with every cache and
// the backdrop invalid.
//
// BM_SliderRatios/<field> reports, from one run, the frame in milliseconds
// (the bar is 16.7 ms, 60 frames per second), the frames per second, the cold
// frame and frame_over_cold. Fields: 0 outer glow size, 1 emboss depth.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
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
#include "ui/controls/Slider2.h"
#include "ui/forms/FoPages.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void Send(QWidget& w, QEvent::Type type, int x)
{
    const QPointF local(x, 5);
    QMouseEvent e(type, local, w.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

struct Scene {
    NdScene scene;
    QWidget frame;
    ui::ViewScroll hscr{0, &frame};
    ui::ViewScroll vscr{1, &frame};
    ui::Ruler hrul{0, &frame};
    ui::Ruler vrul{1, &frame};
    ui::MainView view{scene, &frame};
    QWidget host;
    std::unique_ptr<ui::PnForm> form;
    ui::Slider2* slider = nullptr;
    bool ok = true;

    explicit Scene(int field)
    {
        for (int i = 0; i < 20; ++i) {
            auto s = bench::EffectShape(i, -790, -400);
            ok = ok && s != nullptr;
            if (s)
                scene.Add(std::move(s));
        }
        view.Create(&frame, QRect(0, 0, kWidth, kHeight));
        view.SetBars(&hscr, &vscr, &hrul, &vrul);
        scene.objs[7]->selected = 1;
        scene.selected = 1;
        if (field == 0)
            form = std::make_unique<ui::FoOutGlow>(scene, nullptr);
        else
            form = std::make_unique<ui::FoEmboss>(scene, nullptr);
        form->Create(&host, 240);
        auto* control = dynamic_cast<ui::FcSlider*>(form->Find(field == 0 ? "size" : "depth"));
        ok = ok && control != nullptr;
        if (control)
            slider = &control->Slider();
        ok = ok && view.DrawToBuf(kWidth, kHeight);
        if (slider)
            Send(*slider, QEvent::MouseButtonPress, 5);
    }
    ~Scene()
    {
        if (slider)
            Send(*slider, QEvent::MouseButtonRelease, 5);
    }

    void ColdFrame()
    {
        scene.Invalidate();
        (void)view.MakeBackground(1, 1, view.Origin());
        (void)view.DrawToBuf(kWidth, kHeight);
    }

    // One pointer move over the slider: back and forth over its middle half.
    void SliderFrame(int& step)
    {
        const int span = slider->width() / 2;
        const int d = step % (2 * span) < span ? step % (2 * span) : 2 * span - step % (2 * span);
        ++step;
        Send(*slider, QEvent::MouseMove, slider->width() / 4 + d);
        QCoreApplication::sendPostedEvents();
        (void)view.DrawToBuf(kWidth, kHeight);
    }
};

void BM_SliderCold(benchmark::State& state)
{
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state)
        s.ColdFrame();
}

void BM_SliderFrame(benchmark::State& state)
{
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok)
        return state.SkipWithError("scene not built");
    int step = 0;
    for (auto _ : state)
        s.SliderFrame(step);
}

void BM_SliderRatios(benchmark::State& state)
{
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok)
        return state.SkipWithError("scene not built");
    constexpr int kFrames = 10;
    double cold = 0, frame = 0;
    int colds = 0, frames = 0, step = 0;
    for (auto _ : state) {
        // Thread CPU time: on a shared machine wall time charges whichever
        // side happened to be preempted.
        const double t0 = bench::ThreadCpuSeconds();
        s.ColdFrame();
        const double t1 = bench::ThreadCpuSeconds();
        for (int i = 0; i < kFrames; ++i)
            s.SliderFrame(step);
        const double t2 = bench::ThreadCpuSeconds();
        cold += (t1 - t0) * 1000.0;
        frame += (t2 - t1) * 1000.0;
        ++colds;
        frames += kFrames;
    }
    const double coldMs = colds ? cold / colds : 0;
    const double frameMs = frames ? frame / frames : 0;
    state.counters["frame_ms"] = frameMs;
    state.counters["fps"] = frameMs > 0 ? 1000.0 / frameMs : 0;
    state.counters["cold_frame_ms"] = coldMs;
    state.counters["frame_over_cold"] = coldMs > 0 ? frameMs / coldMs : 0;
    state.counters["meets_60fps"] = frameMs > 0 && frameMs <= 1000.0 / 60.0 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SliderCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
