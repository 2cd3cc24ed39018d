/*
 * Horizontal slider over integer positions 0..LastPos(), where value = min_ + position × step_,
 * drawn into an SImage with the QPainter look of a standard control. SetRange must come first with
 * a real range, since the pixel mapping divides by max_ - min_. A left press captures the pointer,
 * and every move while captured sets the position from x and posts two notifications to the
 * parent. Arrow keys step by one position; digit keys build a number from keystrokes that come
 * close together.
 */
#include "ui/controls/Slider2.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <chrono>

#include "base/Check.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Typed digits extend the number only this soon after the previous one.
constexpr int64_t kDigitWindowMs = 2000;

}  // namespace

// clock can be replaced; OnKeyDown falls back to SteadyMs when it is empty.
Slider2::Slider2(QWidget* parent) : Window(parent), clock(SteadyMs) { setFocusPolicy(Qt::StrongFocus); }

void Slider2::Create(QWidget* parent, const QRect& rect, int id)
{
    setParent(parent);
    SetId(id);
    setGeometry(rect);
    show();
}

void Slider2::SetRange(int minimum, int maximum, int step)
{
    // A zero step or an empty range would divide by zero in every formula.
    if (!VM_CHECK(step > 0 && maximum > minimum))
        return;
    min_ = minimum;
    max_ = maximum;
    step_ = step;
    // The current position is clamped into the new range.
    pos_ = std::clamp(pos_, 0, LastPos());
    update();
}

void Slider2::SetPos(int position)
{
    pos_ = std::clamp(position, 0, LastPos());
    update();
}

// Rounds down to a whole step: range 0..100 with step 5 and value 23 gives position 4, i.e. 20.
void Slider2::SetValue(int value) { SetPos((std::clamp(value, min_, max_) - min_) / step_); }

void Slider2::SetLabel(const std::string& label)
{
    label_ = label;
    update();
}

std::string Slider2::Caption() const
{
    // Labels are printf formats ("Opacity Stop: %d%%"): "%d" is the value
    // and "%%" a percent sign.
    std::string caption;
    // Any other '%', including one at the end, is copied as is; "Size: %d%%" at 40 gives "Size:
    // 40%".
    for (size_t i = 0; i < label_.size(); ++i) {
        if (label_[i] == '%' && i + 1 < label_.size() && (label_[i + 1] == 'd' || label_[i + 1] == '%')) {
            caption += label_[i + 1] == 'd' ? std::to_string(Value()) : std::string("%");
            ++i;
        } else {
            caption += label_[i];
        }
    }
    return caption;
}

int Slider2::ThumbLeft(int width) const
{
    // The thumb is 10 px wide, so its left edge runs from 0 to width - 11: width 111, range
    // 0..100, step 1, pos 50 gives 50. 64-bit to keep the product from overflowing.
    return static_cast<int>(static_cast<int64_t>(width - 11) * pos_ * step_ / (max_ - min_));
}

int Slider2::PosAt(int x, int width) const
{
    // The inverse of ThumbLeft: width 110 and x 55 give inside 50 and span 100, so a 0..100 range
    // gives 50.
    const int inside = std::clamp(x, 5, width - 5) - 5;
    const int64_t span = static_cast<int64_t>(width - 10) * step_;
    // A control 10 px wide or less maps every x to 0.
    if (span <= 0)
        return 0;
    return std::clamp(static_cast<int>(static_cast<int64_t>(inside) * (max_ - min_) / span), 0, LastPos());
}

// --- drawing ---------------------------------------------------------------------

void Slider2::Paint(SImage& si, int w, int h) const
{
    const QPalette& pal = palette();
    si.Fill(pal.color(QPalette::Button).rgba());
    // The standard-control look is drawn with the platform's painter onto
    // the image's own pixels: still one image, one blit.
    QImage view(reinterpret_cast<uchar*>(si.buf), si.w, si.h, si.w * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&view);
    const bool on = isEnabled();
    const QColor ink = on ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::Text);
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
        p.drawRect(0, 0, w - 1, h - 1);
    }
    p.setPen(QPen(ink, 1, on ? Qt::SolidLine : Qt::DotLine));
    // A shallow U from x 5 to w - 6 near the bottom.
    const QPoint track[4] = {{5, h - 10}, {5, h - 7}, {w - 6, h - 7}, {w - 6, h - 10}};
    p.drawPolyline(track, 4);
    const int g = ThumbLeft(w);
    const QPoint thumb[3] = {{g + 4, h - 7}, {g, h - 1}, {g + 10, h - 1}};
    p.setBrush(pal.color(QPalette::Button));
    p.drawPolygon(thumb, 3);
    p.setPen(ink);
    // A painter on an image starts with the application's font, not the control's.
    p.setFont(font());
    // The text box stops 8 px above the bottom to stay clear of the track and thumb.
    p.drawText(QRect(QPoint(7, 0), QPoint(w - 8 - 1, h - 8 - 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromStdString(Caption()));
}

void Slider2::OnPaint(QPainter& painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    SImage si;
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0, 0)))
        return;
    Paint(si, width(), height());
    ToDevice(painter, si, 0, 0);
}

// Repaints because Paint draws the focus frame only while focused.
void Slider2::focusInEvent(QFocusEvent* e)
{
    Window::focusInEvent(e);
    update();
}

void Slider2::focusOutEvent(QFocusEvent* e)
{
    Window::focusOutEvent(e);
    update();
}

void Slider2::changeEvent(QEvent* e)
{
    Window::changeEvent(e);
    // Enabled state changes the ink and the track's line style.
    if (e->type() == QEvent::EnabledChange)
        update();
}

// --- input -----------------------------------------------------------------------

void Slider2::OnLButtonDown(KeyState, int, int)
{
    // The press itself does not move the thumb; movement starts with the first captured move.
    SetCapture();
    setFocus(Qt::MouseFocusReason);
}

void Slider2::DragTo(int x)
{
    pos_ = PosAt(x, width());
    update();
    // Posted on every captured move, even when the position did not change.
    PostTo(parentWidget(), WM_COMMAND, Id(), 0);
    PostTo(parentWidget(), WM_BTN_CLICK, Id(), 0);
}

void Slider2::OnMouseMove(KeyState, int x, int)
{
    if (HasCapture())
        DragTo(x);
}

void Slider2::OnLButtonUp(KeyState, int, int) { ReleaseCapture(); }

bool Slider2::OnKeyDown(int key, KeyState)
{
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Ends any typed number, so the next digit starts a new one.
        SetPos(pos_ + (key == Qt::Key_Left ? -1 : 1));
        typed_ = -1;
        return true;
    }
    // Other keys are reported as unhandled.
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return false;
    const int64_t now = clock ? clock() : SteadyMs();
    const int digit = key - Qt::Key_0;
    // Held below 10^9 so that a long run of digits cannot overflow; such a
    // number lies outside every range anyway.
    if (typed_ >= 0 && now - lastDigit_ <= kDigitWindowMs)
        typed_ = std::min(typed_, 99999999) * 10 + digit;
    else
        typed_ = digit;
    lastDigit_ = now;
    // Only numbers inside the range are applied: with 0..100, typing 1, 5, 0 applies 1 and 15, and
    // 150 leaves the slider at 15.
    if (typed_ >= min_ && typed_ <= max_)
        SetValue(typed_);
    return true;
}

}  // namespace ui
