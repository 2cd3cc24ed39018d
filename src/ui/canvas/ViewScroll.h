// ViewScroll: the canvas's scroll bar, an arrow button at each end and the
// slider between. Positions are canvas pixels; every change posts 1030 to
// the notification target.
#pragma once

#include "ui/controls/BaseButton.h"

namespace ui {

class ScrollSlider : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    int orientation = 0;
    bool active = false;     // enabled look: a thumb is drawn
    float fraction = 0;      // 1 - (position - min) / (max - min)
    int span = 0;            // max - min
    void Paint(SImage& si, int w, int h) override;
};

class ViewScroll : public Window {
    Q_OBJECT
public:
    static constexpr int kThickness = 17;

    // 0 horizontal (arrow kinds 3, 4), 1 vertical (kinds 1, 2).
    ViewScroll(int orientation, QWidget* parent = nullptr);

    void SetTarget(Window* target) { target_ = target; }
    // Checked "_r2>=_r1"; unchanged bounds change nothing; the range widens to
    // keep the position (a range change never moves it).
    void SetRange(int r1, int r2, int step);
    void SetPos(int p);
    int Pos() const { return pos_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    bool PartsEnabled() const { return slider_.IsEnabled(); }

    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;
    void OnSize(int w, int h) override;

private:
    void Changed();
    int orientation_;
    int min_ = 0, max_ = 0, pos_ = 0, step_ = 100;
    Window* target_ = nullptr;
    ScrollSlider slider_;
    ArrBtn btn1_;
    ArrBtn btn2_;
};

}  // namespace ui
