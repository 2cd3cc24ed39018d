// GlossBtn: the gloss shape button. Shows the gloss curve over a grey box
// with the gloss it gives (current opacity, grad and grada) and lets the
// user drag its four points. The end points move together (level ends on
// the box's edges); middle points that would make the curve loop are
// exchanged. Each drag step posts 1043 to the parent.
#pragma once

#include <array>

#include "effects/StyleValue.h"
#include "ui/controls/BaseButton.h"

namespace ui {

class GlossBtn : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;

    GlossShape curve{{{-1000, 500, 0}, {-500, -500, 0}, {500, -500, 0}, {1000, 500, 0}}};
    // Shown values: percent, percent, degrees.
    int opacity = 50;
    int grad = 50;
    int grada = 0;

    void SetCurve(const GlossShape& c);
    void SetPreview(int opacityShown, int gradShown, int gradaShown);
    bool Swapped() const { return swapped_; }
    int DraggedPoint() const { return dragged_; }
    QPoint ScreenPoint(int i) const { return screen_[static_cast<size_t>(i)]; }

    // Gloss units to client pixels and back.
    int ToScreenX(float gx) const;
    int ToScreenY(float gy) const;
    float FromScreenX(int x) const;
    float FromScreenY(int y) const;

    void Paint(SImage& si, int w, int h) override;
    bool PressedAt(int x, int y) override;
    bool Moved(int x, int y) override;
    bool Released(int x, int y) override;
    void OnSize(int w, int h) override;

private:
    void MapPoints();
    std::array<QPoint, 4> screen_{};
    int dragged_ = -1;
    bool swapped_ = false;
};

// Whether the legs P0-P1 and P2-P3 cross (both parameters in [0, 1)).
bool GlossLegsCross(const GlossShape& c);

}  // namespace ui
