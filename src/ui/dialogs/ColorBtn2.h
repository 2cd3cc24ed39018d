// ColorBtn2: the colour button (colour mode: a swatch, a click opens the
// colour picker) and the gradient button (gradient mode: the gradient over a
// checkerboard, a click opens the gradient editor). Either edits its own
// value in place and passes the editor's 1043 on to its parent.
#pragma once

#include <memory>

#include "imaging/Gradient.h"
#include "imaging/HslColor.h"
#include "ui/controls/BaseButton.h"

class NdScene;

namespace ui {

class ColorPick;
class GradientBar;

class ColorBtn2 : public BaseButton {
    Q_OBJECT
public:
    enum class Mode { Color, Gradient };

    explicit ColorBtn2(QWidget* parent = nullptr);
    ~ColorBtn2() override;

    Mode mode = Mode::Color;
    HslColor color;
    Gradient gd;
    // For the picker's used colours; may stay null.
    NdScene* scene = nullptr;

    void SetColor(const HslColor& c);
    void SetGradient(const Gradient& g);
    // Opens the picker (colour mode) or the editor (gradient mode; only for
    // a gradient with at least two stops of each kind).
    void OpenEditor();
    ColorPick* Picker() const { return picker_.get(); }
    GradientBar* Editor() const { return editor_; }

    void Paint(SImage& si, int w, int h) override;
    bool PressedAt(int x, int y) override;

private:
    std::unique_ptr<ColorPick> picker_;
    GradientBar* editor_ = nullptr;  // deletes itself on closing
};

}  // namespace ui
