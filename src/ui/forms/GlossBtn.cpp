/*
 * Draws the gloss shape editor and turns mouse drags on its four handles into a new curve. The
 * curve is kept in gloss units from -1000 to 1000 and mapped into the box inset 4 pixels from the
 * widget edges; screen_ holds the mapped handles and is remapped on SetCurve and resize. A drag
 * rebuilds the curve from the screen points, keeps the two middle points exchanged whenever their
 * legs would cross, and notifies the parent at each step. Paint renders the real gloss effect with
 * the shown opacity and gradient values.
 */
#include "ui/forms/GlossBtn.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

#include "effects/FiGlitter.h"
#include "geometry/Matrix4.h"
#include "imaging/HslColor.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
}  // namespace

// Solves the two leg equations for s and t by Cramer's rule; a determinant near zero (parallel
// legs) counts as not crossing.
bool GlossLegsCross(const GlossShape& c)
{
    // P0 + s (P1 - P0) = P2 + t (P3 - P2)
    const double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
    const double bx = c[3].x - c[2].x, by = c[3].y - c[2].y;
    const double det = ax * -by - ay * -bx;
    if (std::fabs(det) < 1.1920929e-7)
        return false;
    const double rx = c[2].x - c[0].x, ry = c[2].y - c[0].y;
    const double s = (rx * -by - ry * -bx) / det;
    const double t = (ax * ry - ay * rx) / det;
    // Half-open ranges: legs that only touch at P1 (s = 1) or P3 (t = 1) do not count as crossing.
    return s >= 0 && s < 1 && t >= 0 && t < 1;
}

// Example for a width of 209: gx -1000 maps to 4, 0 to 104 and 1000 to 204, which is width - 5.
int GlossBtn::ToScreenX(float gx) const { return RoundHalfAway((width() - 9) * (gx / 2000.0 + 0.5) + 4); }
int GlossBtn::ToScreenY(float gy) const { return RoundHalfAway((height() - 9) * (gy / 2000.0 + 0.5) + 4); }
float GlossBtn::FromScreenX(int x) const
{
    // The max(..., 1) keeps the division defined for widgets 9 pixels wide or less.
    return static_cast<float>((x - 4) / static_cast<double>(std::max(width() - 9, 1)) * 2000.0 - 1000.0);
}
float GlossBtn::FromScreenY(int y) const
{
    return static_cast<float>((y - 4) / static_cast<double>(std::max(height() - 9, 1)) * 2000.0 - 1000.0);
}

void GlossBtn::MapPoints()
{
    for (size_t i = 0; i < 4; ++i)
        screen_[i] = QPoint(ToScreenX(curve[i].x), ToScreenY(curve[i].y));
}

void GlossBtn::SetCurve(const GlossShape& c)
{
    curve = c;
    // A new curve's order matches its screen points, so no exchange is pending.
    swapped_ = false;
    MapPoints();
    update();
}

void GlossBtn::SetPreview(int opacityShown, int gradShown, int gradaShown)
{
    opacity = opacityShown;
    grad = gradShown;
    grada = gradaShown;
    update();
}

// A resize changes the mapping, so the handles are remapped from the curve.
void GlossBtn::OnSize(int, int) { MapPoints(); }

bool GlossBtn::PressedAt(int x, int y)
{
    dragged_ = -1;
    // A point within 4 pixels in both axes is grabbed; if handles overlap, the lowest index wins.
    for (int i = 0; i < 4; ++i) {
        const QPoint p = screen_[static_cast<size_t>(i)];
        if (std::abs(p.x() - x) < 5 && std::abs(p.y() - y) < 5) {
            dragged_ = i;
            break;
        }
    }
    // The press is taken even when no handle is hit, leaving dragged_ at -1 so moves are ignored.
    return true;
}

bool GlossBtn::Moved(int x, int y)
{
    if (dragged_ < 0 || !HasCapture())
        return false;
    const int w = width(), h = height();
    // End points move only vertically and together, pinned to x = 4 and x = w - 5, so the ends
    // stay level on the box's edges.
    if (dragged_ == 0 || dragged_ == 3) {
        const int cy = std::clamp(y, 4, h - 5);
        screen_[0] = QPoint(4, cy);
        screen_[3] = QPoint(w - 5, cy);
    } else {
        // Middle points are kept between x 5 and w - 6, inside the ends.
        screen_[static_cast<size_t>(dragged_)] = QPoint(std::clamp(x, 5, w - 6), std::clamp(y, 4, h - 5));
    }
    // The curve is rebuilt from all four screen points, then the pending exchange is applied.
    for (size_t i = 0; i < 4; ++i)
        curve[i] = {FromScreenX(screen_[i].x()), FromScreenY(screen_[i].y()), 0};
    // The screen points keep the user's order; the curve has the middle
    // points exchanged while the swapped flag is set.
    if (swapped_)
        std::swap(curve[1], curve[2]);
    // A crossing is removed by exchanging the middle points, and the flag records that the curve
    // and screen order now differ.
    if (GlossLegsCross(curve)) {
        std::swap(curve[1], curve[2]);
        swapped_ = !swapped_;
    }
    Notify(WM_COLOR_CHANGED);
    return true;
}

bool GlossBtn::Released(int, int)
{
    dragged_ = -1;
    return true;
}

void GlossBtn::Paint(SImage& si, int w, int h)
{
    const uint32_t face = palette().color(QPalette::Button).rgba();
    si.Fill(face);
    const IRect box{4, 4, w - 4, h - 4};
    if (box.IsEmpty())
        return;
    for (int y = box.top; y < box.bottom; ++y) {
        // Lightness runs from 50 on the top row to 150 on the bottom row; for a box 101 rows tall,
        // row 50 gets 100.
        const float l = 50.0f + 100.0f * static_cast<float>(y - box.top) / std::max(1, box.Height() - 1);
        si.HLine(y, box.left, box.right, 0xFF000000u | HslToRgb({0, 0, l}));
    }
    // Seven vertical lines at eighths and three horizontal lines at quarters, drawn once under the
    // gloss and once over it with a negative shade.
    auto grid = [&](int shade) {
        for (int k = 1; k < 8; ++k)
            si.ShadeVLine(box.left + box.Width() * k / 8, box.top, box.bottom, shade);
        for (int k = 1; k < 4; ++k)
            si.ShadeHLine(box.top + box.Height() * k / 4, box.left, box.right, shade);
    };
    grid(40);
    // The gloss itself, as the renderer draws it over an object whose box
    // is this one.
    FiGlitter gloss;
    gloss.enable = 1;
    gloss.pts = curve;
    gloss.opacity = static_cast<float>(opacity) * 2.4f;
    gloss.grad = static_cast<float>(grad) / 100.0f;
    gloss.grada = static_cast<float>(grada);
    // Half the box's size and a translation to its centre make the gloss fill this box as it would
    // an object's.
    gloss.Update(box.Width() / 2.0f, box.Height() / 2.0f,
                 Matrix4::Translate((box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f));
    gloss.Render(si, IPoint{0, 0}, 1.0f);
    si.DoubleBevel(box, 15, 2, 3, 50);
    // While an end point is dragged, a line across the box marks the shared height of both ends.
    if (dragged_ == 0 || dragged_ == 3)
        si.ShadeHLine(screen_[0].y(), box.left, box.right, -30);
    // Each handle is an 8 by 8 bevelled square centred on its point.
    for (const QPoint& p : screen_) {
        const IRect r{p.x() - 4, p.y() - 4, p.x() + 4, p.y() + 4};
        si.FillRect(r, 0xFF646464u);
        si.Bevel(r, 15, 3, 100);
    }
    grid(-20);
    // A disabled button is covered by the face colour at alpha 180.
    if (!IsEnabled()) {
        si.TintRect(si.Bounds(), 180u << 24 | (face & 0xFFFFFFu), 1);
    }
}

}  // namespace ui
