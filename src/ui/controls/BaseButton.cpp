/*
 * Turns mouse, timer and colour messages into notifications posted to the parent with the
 * control's id, then asks the virtual hooks whether to repaint. Press captures the mouse. Moves
 * while captured post the packed screen delta and update RelX/RelY. Release ends the capture. An
 * optional repeat timer re-posts the click while held. OnPaint builds a fresh image at the client
 * size, lets the subclass Paint into it, and copies it to the device. ArrBtn paints a triangle
 * chosen by its kind.
 */
#include "ui/controls/BaseButton.h"

#include <QPainter>
#include <algorithm>

#include "base/Check.h"
#include "ui/platform/ResManager.h"
#include "ui/main/WindowMessages.h"

namespace ui {

void BaseButton::Create(QWidget* parent, const QRect& rect, int id, int kind, int param)
{
    // Parent, id, kind and param are set before the geometry and show, so the first paint and any
    // notification already see them.
    setParent(parent);
    SetId(id);
    kind_ = kind;
    param_ = param;
    setGeometry(rect);
    show();
}

bool BaseButton::LoadIcon(const std::string& name)
{
    return VM_CHECK_NAMED("((ZoveDiz*)AfxGetApp())->resman.GetImage(iname,icon)", AppResources().GetImage(name, icon));
}

void BaseButton::Enable(bool on)
{
    enabled_ = on;
    // Disabling also ends any press in progress; otherwise a held repeat timer or mouse capture
    // would outlive the disabled state.
    if (!on) {
        KillTimer(kRepeatTimer);
        ReleaseCapture();
        hover_ = false;
        held_ = false;
    }
    update();
}

void BaseButton::SetForcedState(int state)
{
    forced_ = state;
    update();
}

void BaseButton::Notify(int msg, intptr_t lParam) { PostTo(parentWidget(), msg, Id(), lParam); }

void BaseButton::Paint(SImage& si, int w, int h) { si.Fill(0xFFFFFFFFu); }

void BaseButton::OnPaint(QPainter& painter)
{
    // A zero-sized widget has no image to create.
    if (width() <= 0 || height() <= 0)
        return;
    SImage si;
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0xFFFFFFFFu)))
        return;
    Paint(si, width(), height());
    ToDevice(painter, si, 0, 0);
}

void BaseButton::OnMouseMove(KeyState, int x, int y)
{
    if (!enabled_)
        return;
    Notify(WM_BTN_OVER);
    if (HasCapture()) {
        const QPoint screen = mapToGlobal(QPoint(x, y));
        const int dx = screen.x() - lastScreen_.x();
        const int dy = screen.y() - lastScreen_.y();
        lastScreen_ = screen;
        // dy goes in the high 16 bits, and dx masked to the low 16. For example, dx = -3, dy = 2
        // gives 0x2FFFD, so a receiver must sign-extend each half.
        const intptr_t packed = static_cast<intptr_t>((static_cast<uint32_t>(dy) << 16) | (static_cast<uint32_t>(dx) & 0xFFFFu));
        Notify(WM_BTN_DRAG, packed);
        // Clamping to at least 1 avoids dividing by zero on a 1-pixel control; for width 101, x =
        // 50 gives relX 0.5, and the ratio always stays in 0..1.
        const int w = std::max(width() - 1, 1), h = std::max(height() - 1, 1);
        relX_ = static_cast<float>(std::clamp(x, 0, w)) / static_cast<float>(w);
        relY_ = static_cast<float>(std::clamp(y, 0, h)) / static_cast<float>(h);
        Dragged(dx, dy);
    }
    hover_ = true;
    if (Moved(x, y))
        update();
}

void BaseButton::OnLButtonDown(KeyState, int x, int y)
{
    if (!enabled_)
        return;
    held_ = true;
    const int w = std::max(width() - 1, 1), h = std::max(height() - 1, 1);
    relX_ = static_cast<float>(std::clamp(x, 0, w)) / static_cast<float>(w);
    relY_ = static_cast<float>(std::clamp(y, 0, h)) / static_cast<float>(h);
    if (!HasCapture()) {
        SetCapture();
        lastScreen_ = mapToGlobal(QPoint(x, y));
        // A drag delta of 0 is posted only when capture begins, and the screen point recorded here
        // is what later moves subtract from.
        Notify(WM_BTN_DRAG, 0);
    }
    // A second press while the timer already runs does not reset the tick count.
    if (autoRepeat_ && !HasTimer(kRepeatTimer)) {
        SetTimer(kRepeatTimer, 100);
        repeatTicks_ = 0;
    }
    // The click is posted before the PressedAt hook runs, and every press posts it whatever the
    // hook answers.
    Notify(WM_BTN_CLICK);
    if (PressedAt(x, y))
        update();
}

void BaseButton::EndPress()
{
    held_ = false;
    KillTimer(kRepeatTimer);
    // Unlike OnLButtonUp, no release notification is posted here.
    ReleaseCapture();
    update();
}

void BaseButton::OnLButtonUp(KeyState, int x, int y)
{
    if (!enabled_)
        return;
    held_ = false;
    KillTimer(kRepeatTimer);
    if (HasCapture()) {
        ReleaseCapture();
        Notify(WM_BTN_RELEASE);
    }
    if (Released(x, y))
        update();
}

void BaseButton::OnLButtonDblClk(KeyState, int x, int y)
{
    if (!enabled_)
        return;
    Notify(WM_BTN_DBLCLICK);
    if (DoubleClicked(x, y))
        update();
}

void BaseButton::OnRButtonDown(KeyState, int x, int y)
{
    if (!enabled_)
        return;
    Notify(WM_BTN_RIGHT);
    if (RightPressed(x, y))
        update();
}

void BaseButton::OnMouseLeave()
{
    // Leaving clears held and hover and stops repeating, but it keeps the mouse capture, so a drag
    // can continue outside the control.
    held_ = false;
    hover_ = false;
    KillTimer(kRepeatTimer);
    if (Left())
        update();
}

void BaseButton::OnTimer(int id)
{
    if (id == kRepeatTimer && autoRepeat_) {
        ++repeatTicks_;
        // With the 100 ms timer, clicks repeat on ticks 11..99, from about 1.1 s after the press;
        // past tick 100 the timer is stopped.
        if (repeatTicks_ > 10 && repeatTicks_ < 100)
            Notify(WM_BTN_CLICK);
        if (repeatTicks_ > 100)
            KillTimer(kRepeatTimer);
        return;
    }
    // Timer ids other than the repeat timer, and the repeat id when auto-repeat is off, go to the
    // subclass's Tick.
    Tick(id);
}

intptr_t BaseButton::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    if (msg == WM_COLOR_CHANGED) {
        // The colour change is passed on to the parent with the same parameters, so it travels up
        // the control tree.
        PostTo(parentWidget(), WM_COLOR_CHANGED, wParam, lParam);
        update();
    }
    return 0;
}

void ArrBtn::Paint(SImage& si, int w, int h)
{
    const bool hot = Hovered() && IsEnabled();
    si.GradientRect(0, 0, w, h, hot ? 0xFFE0F0F7u : 0xFFF0F0F2u, hot ? 0xFFB4D2E0u : 0xFFD6E6EDu, 3.14159265f / 2,
                    1.0f);
    // A filled triangle pointing the kind's way; one pixel lower while pressed.
    const uint32_t glyph = IsEnabled() ? (Pressed() ? 0xFF3F6C7Eu : 0xFF5093B3u) : 0xFFB4B4B4u;
    const int cx = w / 2, cy = h / 2 + (Pressed() ? 1 : 0);
    // For a 20x20 button, r = 5: six lines of widths 1, 3, ..., 11 form a triangle whose apex is
    // offset r/2 from the centre.
    const int r = std::max(2, std::min(w, h) / 4);
    for (int i = 0; i <= r; ++i) {
        switch (Kind()) {
        case 1: si.HLine(cy - r / 2 + i, cx - i, cx + i + 1, glyph); break;
        case 2: si.HLine(cy + r / 2 - i, cx - i, cx + i + 1, glyph); break;
        case 3: si.VLine(cx - r / 2 + i, cy - i, cy + i + 1, glyph); break;
        case 4: si.VLine(cx + r / 2 - i, cy - i, cy + i + 1, glyph); break;
        // Kinds other than 1..4 draw no glyph, only the background and bevel.
        default: break;
        }
    }
    si.Bevel(si.Bounds(), 15, 2, 30);
}

}  // namespace ui
