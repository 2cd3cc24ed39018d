/*
 * ScrollSlider draws a thumb whose length follows span and whose place follows fraction.
 * ViewScroll keeps min, max and position in step with those fields and routes clicks from its
 * parts. The first button adds the step, the second subtracts it, and a slider click or drag maps
 * the pointer to a value. Each of these posts WM_SCROLL_CHANGED with the bar's Id to the target.
 */
#include "ui/canvas/ViewScroll.h"

#include <algorithm>

#include "base/Check.h"
#include "ui/main/WindowMessages.h"

namespace ui {

void ScrollSlider::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFFAFAFAu);
    if (!active || !IsEnabled())
        return;
    const bool vertical = orientation == 1;
    const int track = vertical ? h : w;
    const int thickness = vertical ? w : h;
    // The thumb travels inside the track, 3 pixels off each end.
    const int travel = std::max(track - 6, 1);
    // The thumb is travel minus span, at least twice the thickness, never over travel. Example:
    // track 200, thickness 17, span 100 gives travel 194 and thumb 94; span 1000 gives 34.
    const int thumb = std::min(travel, std::max(2 * thickness, travel - span));
    // Fraction 1 (position at min) puts the thumb at the far end of the track.
    const int offset = static_cast<int>(static_cast<float>(travel - thumb) * fraction) + 3;
    const uint32_t colour = (Pressed() || Hovered()) ? 0xFF5093B3u : 0xFFB4B4B4u;
    if (vertical)
        si.FillRect(IRect{2, offset, w - 2, offset + thumb}, colour);
    else
        si.FillRect(IRect{offset, 2, offset + thumb, h - 2}, colour);
}

ViewScroll::ViewScroll(int orientation, QWidget* parent)
    : Window(parent), orientation_(orientation), slider_(this), btn1_(this), btn2_(this)
{
    slider_.orientation = orientation;
    slider_.SetId(IDC_SCROLL_SLIDER);
    // The parts stay disabled until a SetRange gives a range with min below max.
    btn1_.Create(this, QRect(), IDC_SCROLL_BTN1, orientation == 1 ? 1 : 3);
    btn2_.Create(this, QRect(), IDC_SCROLL_BTN2, orientation == 1 ? 2 : 4);
    slider_.Create(this, QRect(), IDC_SCROLL_SLIDER);
    btn1_.SetAutoRepeat(true);
    btn2_.SetAutoRepeat(true);
    slider_.Enable(false);
    btn1_.Enable(false);
    btn2_.Enable(false);
}

void ViewScroll::OnSize(int w, int h)
{
    if (orientation_ == 1) {
        // Each arrow is a square as wide as the bar; the slider takes what lies between them,
        // clamped to zero.
        btn1_.setGeometry(0, 0, w, w);
        btn2_.setGeometry(0, std::max(h - w, 0), w, w);
        slider_.setGeometry(0, w, w, std::max(h - 2 * w, 0));
    } else {
        btn1_.setGeometry(0, 0, h, h);
        btn2_.setGeometry(std::max(w - h, 0), 0, h, h);
        slider_.setGeometry(h, 0, std::max(w - 2 * h, 0), h);
    }
}

void ViewScroll::SetRange(int r1, int r2, int step)
{
    // On a failed check the step is left unchanged too.
    if (!VM_CHECK_NAMED("_r2>=_r1", r2 >= r1))
        return;
    step_ = step;
    // With the same bounds, only the step is taken.
    if (r1 == min_ && r2 == max_)
        return;
    // Example: position 50 with SetRange(100, 300) gives min 50 and max 300.
    min_ = std::min(r1, pos_);
    max_ = std::max(r2, pos_);
    const bool on = min_ != max_;
    slider_.active = on;
    slider_.span = max_ - min_;
    slider_.fraction = on ? 1.0f - static_cast<float>(pos_ - min_) / static_cast<float>(max_ - min_) : 0.0f;
    slider_.Enable(on);
    btn1_.Enable(on);
    btn2_.Enable(on);
}

void ViewScroll::SetPos(int p)
{
    // The position is kept inside the range, and fraction is recomputed as in SetRange.
    pos_ = std::clamp(p, min_, max_);
    slider_.fraction = max_ != min_ ? 1.0f - static_cast<float>(pos_ - min_) / static_cast<float>(max_ - min_) : 0.0f;
    slider_.update();
}

void ViewScroll::Changed()
{
    if (target_)
        target_->PostMessage(WM_SCROLL_CHANGED, Id(), 0);
}

intptr_t ViewScroll::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    if (msg == WM_BTN_CLICK && wParam == IDC_SCROLL_BTN1) {
        SetPos(pos_ + step_);
        Changed();
    } else if (msg == WM_BTN_CLICK && wParam == IDC_SCROLL_BTN2) {
        SetPos(pos_ - step_);
        Changed();
    } else if ((msg == WM_BTN_CLICK || (msg == WM_BTN_DRAG && lParam != 0)) && wParam == IDC_SCROLL_SLIDER) {
        const float x = orientation_ == 1 ? slider_.RelY() : slider_.RelX();
        // Relative position 0 maps to max and 1 maps to min, the inverse of fraction. Example: min
        // 0, max 400 and x 0.25 give 300.
        SetPos(static_cast<int>(static_cast<float>(min_) * x + static_cast<float>(max_) * (1 - x)));
        Changed();
    }
    return 0;
}

}  // namespace ui
