// Ruler: the 20-pixel scale along the canvas. The spacing arithmetic is kept
// apart from the window so it can be checked without a display.
#pragma once

#include <string>

#include "imaging/SImage.h"
#include "ui/platform/Window.h"

namespace ui {

struct RulerSpacing {
    float majorStep = 0;   // scene units between labelled ticks
    float spacing = 0;     // minor tick spacing in pixels
    int firstIndex = 0;    // floor(origin / spacing)
    float firstOffset = 0; // pixel position of the first tick
};

// c = 60 / zoom brought into 1..10 by powers of ten, snapped to 1, 2, 5 or 10
// (ties to the smaller).
RulerSpacing ComputeRulerSpacing(float zoom, int origin);

// "%.2f" without trailing zeros and point; "0" when nothing is left.
std::string RulerLabel(float value);

class Ruler : public Window {
    Q_OBJECT
public:
    static constexpr int kThickness = 20;

    // 0 horizontal, 1 vertical. A vertical ruler starts 20 pixels above the
    // canvas, so its positions are the canvas positions + 20.
    explicit Ruler(int orientation, QWidget* parent = nullptr);

    // Both repaint only when the value changed.
    void Set(float zoom, int origin);
    void SetMarker(int position);

    const RulerSpacing& Spacing() const { return spacing_; }
    int Orientation() const { return orientation_; }
    int Marker() const { return marker_; }

    // Builds the ruler picture of length `length` (no marker).
    void Draw(SImage& out, int length) const;
    void OnPaint(QPainter& painter) override;

private:
    int orientation_;
    float zoom_ = -1;
    int origin_ = 0;
    RulerSpacing spacing_;
    int marker_ = -1;
};

}  // namespace ui
