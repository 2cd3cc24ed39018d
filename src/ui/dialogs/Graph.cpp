/*
 * Paints the contour-curve preview: each pixel column is filled white from the curve's value down,
 * then the image is bevelled and copied to the widget.
 */
#include "ui/dialogs/Graph.h"

#include <algorithm>
#include <cmath>

#include "base/Check.h"

namespace ui {

void Graph::Paint(SImage& si) const
{
    const int w = si.w, h = si.h;
    si.Fill(0xFF646464u);
    if (curve_ != nullptr && curve_->IsBuilt() && w > 1) {
        for (int x = 0; x < w; ++x) {
            const double s = curve_->Eval(static_cast<double>(x) / (w - 1));
            // An s of 1 reaches the top row and 0 draws nothing; out-of-range values are clamped.
            const int top = std::clamp(static_cast<int>(std::lround((1.0 - s) * h)), 0, h);
            si.VLine(x, top, h, 0xFFFFFFFFu);
        }
    }
    si.DoubleBevel(si.Bounds(), 15, 3, 2, 50);
}

void Graph::OnPaint(QPainter& painter)
{
    SImage si;
    if (width() <= 0 || height() <= 0 || !VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0)))
        return;
    Paint(si);
    ToDevice(painter, si, 0, 0);
}

}  // namespace ui
