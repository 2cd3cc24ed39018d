// Graph: the preview of a contour curve (ContourSpline): a white column per
// pixel from the curve's height down to the bottom, on dark grey.
#pragma once

#include "imaging/ContourSpline.h"
#include "imaging/SImage.h"
#include "ui/platform/Window.h"

namespace ui {

class Graph : public Window {
    Q_OBJECT
public:
    using Window::Window;
    void SetCurve(const ContourSpline* curve)
    {
        curve_ = curve;
        update();
    }
    const ContourSpline* Curve() const { return curve_; }
    void Paint(SImage& si) const;
    void OnPaint(QPainter& painter) override;

private:
    const ContourSpline* curve_ = nullptr;
};

}  // namespace ui
