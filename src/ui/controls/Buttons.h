// Buttons of the main bar and the dialogs: DlgButton (label, optional icon,
// a selected look) and ScaleButton (the zoom controls: kind 0 text and icon,
// 1 plus, 2 minus).
#pragma once

#include <string>

#include "ui/controls/BaseButton.h"

namespace ui {

class DlgButton : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    std::string label;
    bool selected = false;
    bool showIcon = true;
    void Paint(SImage& si, int w, int h) override;
};

class ScaleButton : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    std::string label;
    void Paint(SImage& si, int w, int h) override;
};

}  // namespace ui
