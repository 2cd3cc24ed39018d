/*
 * Computes the ruler's tick spacing and labels and paints the strip. Set and SetMarker shift
 * vertical positions by kThickness, store the values and repaint only on a change; Set also
 * recomputes the spacing. Each paint builds a fresh picture through Draw: a gradient, a tick every
 * `spacing` pixels, a longer tick on each fifth index, and a label rendered into a wide scratch
 * image, turned for the vertical ruler. OnPaint then adds the marker line.
 */
#include "ui/canvas/Ruler.h"

#include <QPainter>
#include <cmath>
#include <cstdio>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/UiText.h"

namespace ui {

namespace {

constexpr uint32_t kRulerTop = 0xFFEFEFF1u;     // RGB(239,239,241)
constexpr uint32_t kRulerBottom = 0xFF3F6C7Eu;  // RGB(63,108,126)
constexpr uint32_t kMarkerColor = 0xFF86B4CAu;  // RGB(134,180,202)
constexpr float kPi = 3.14159265358979f;

}  // namespace

RulerSpacing ComputeRulerSpacing(float zoom, int origin)
{
    RulerSpacing r;
    // A zoom that is zero, negative or NaN fails this test and leaves every field zero, so Draw
    // draws no ticks.
    if (!(zoom > 0))
        return r;
    // Example: zoom 2 gives c = 30, which the first loop takes to c = 3 and f = 10.
    double c = 60.0 / zoom;
    double f = 1;
    while (c >= 10) {
        c /= 10;
        f *= 10;
    }
    while (c < 1) {
        c *= 10;
        f /= 10;
    }
    // Nearest of 1, 2, 5, 10; a tie keeps the smaller.
    double pick = 1;
    // For c = 3: |3-2| = 1 beats |3-1| = 2, so 2 is picked; |3-5| = 2 does not beat 1, so f
    // becomes 20.
    if (std::fabs(c - 2) < std::fabs(c - pick))
        pick = 2;
    if (std::fabs(c - 5) < std::fabs(c - pick))
        pick = 5;
    if (std::fabs(c - 10) < std::fabs(c - pick))
        pick = 10;
    f *= pick;
    r.majorStep = static_cast<float>(f);
    // Five minor ticks per labelled step: for zoom 2 the step of 20 units spans 40 pixels and
    // ticks fall every 8.
    r.spacing = static_cast<float>(f * zoom / 5);
    // Example: origin -13 and spacing 8 give firstIndex = floor(-1.625) = -2 and firstOffset = -13
    // + 16 = 3.
    r.firstIndex = static_cast<int>(std::floor(origin / r.spacing));
    r.firstOffset = static_cast<float>(origin - r.firstIndex * static_cast<double>(r.spacing));
    return r;
}

std::string RulerLabel(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string s = text;
    // Zeros are trimmed only after a point. For example, 12.50 becomes "12.5" and 20.00 becomes
    // "20", while -0.001 prints as "-0.00" and ends as "-0", which the test below turns into "0".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s.empty() || s == "-0")
        return "0";
    return s;
}

Ruler::Ruler(int orientation, QWidget* parent) : Window(parent), orientation_(orientation) {}

void Ruler::Set(float zoom, int origin)
{
    // The shift happens before the comparison, so the check is made against the stored, already
    // shifted origin.
    if (orientation_ == 1)
        origin += kThickness;
    if (zoom == zoom_ && origin == origin_)
        return;
    zoom_ = zoom;
    origin_ = origin;
    spacing_ = ComputeRulerSpacing(zoom, origin);
    update();
}

void Ruler::SetMarker(int position)
{
    // -1 means no marker and is stored unshifted.
    if (position != -1 && orientation_ == 1)
        position += kThickness;
    if (position == marker_)
        return;
    marker_ = position;
    update();
}

void Ruler::Draw(SImage& out, int length) const
{
    const bool vertical = orientation_ == 1;
    const int w = vertical ? kThickness : length;
    const int h = vertical ? length : kThickness;
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", out.Create(w, h, 0)))
        return;
    const float angle = vertical ? 0.0f : kPi / 2;
    out.GradientRect(0, 0, w, h, kRulerTop, kRulerBottom, angle, 1.0f);
    // A second gradient is laid over the first.
    out.GradientRect(0, 0, w, h, 0x64FFFFFFu, 0xFFFFFFFFu, angle, 1.0f);

    if (spacing_.spacing > 0) {
        // Labels need a face; before the font library is loaded the ticks stand alone.
        const bool labels = FtLib::DefaultFace(false) != nullptr;
        // The horizontal ruler counts up from -firstIndex; the vertical one starts at firstIndex
        // and counts down. A tick is major when its number is a multiple of 5, and that also holds
        // for negative numbers.
        int number = vertical ? spacing_.firstIndex : -spacing_.firstIndex;
        for (float pos = spacing_.firstOffset; pos < static_cast<float>(length); pos += spacing_.spacing) {
            // The tick is placed at the pixel nearest to pos.
            const int at = static_cast<int>(pos + 0.5f);
            const bool major = number % 5 == 0;
            // Major ticks start at 14 and minor ones at 17; both run to the last row or column.
            const int from = major ? 14 : 17;
            if (vertical)
                out.ShadeHLine(at, from, kThickness - 1, -50);
            else
                out.ShadeVLine(at, from, kThickness - 1, -50);
            if (major && labels) {
                // Example: with majorStep 20, number 5 is labelled "20" and number -10 is labelled
                // "-40".
                const std::string label = RulerLabel(spacing_.majorStep * static_cast<float>(number / 5));
                UiText ut(label, 1.5f, -6);
                ut.Color(1.0f, 0x86B4CA);
                // The label is centred on the tick; it is laid out in a wider
                // box of the same centre so that it is not clipped.
                const int centre = static_cast<int>(pos - 1.5f) + 2;
                constexpr int kHalf = 40;
                SImage tmp;
                // The scratch image is 80 by 17. The label is drawn only when Render returns 0.
                if (tmp.Create(2 * kHalf, kThickness - 3, 0) &&
                    ut.Render(tmp, IRect{0, 0, 2 * kHalf, kThickness - 3}, NDT_CENTER) == 0) {
                    if (!vertical) {
                        out.Overlay(tmp, IPoint{centre - kHalf, 0}, BLEND_OVER);
                    } else {
                        // Turned by a quarter: the text reads upwards.
                        SImage turned;
                        // Width and height are swapped. Pixel (x, y) goes to row w-1-x and column
                        // y, so the start of the text lands at the bottom.
                        if (turned.Create(tmp.h, tmp.w, 0)) {
                            for (int y = 0; y < tmp.h; ++y)
                                for (int x = 0; x < tmp.w; ++x)
                                    turned.Row(tmp.w - 1 - x)[y] = tmp.Row(y)[x];
                            out.Overlay(turned, IPoint{0, centre - kHalf}, BLEND_OVER);
                        }
                    }
                }
            }
            number += vertical ? -1 : 1;
        }
    }
    // The bevel goes on last, over the ticks and labels.
    out.Bevel(out.Bounds(), 15, 2, 50);
}

void Ruler::OnPaint(QPainter& painter)
{
    const int length = orientation_ == 1 ? height() : width();
    if (length <= 0)
        return;
    // The picture is rebuilt on every paint. The marker is added here, after Draw.
    SImage si;
    Draw(si, length);
    if (marker_ != -1) {
        if (orientation_ == 1)
            si.HLine(marker_, 1, kThickness - 3, kMarkerColor);
        else
            si.VLine(marker_, 1, kThickness - 3, kMarkerColor);
    }
    ToDevice(painter, si, 0, 0);
}

}  // namespace ui
