/*
 * A button that paints either a solid swatch or a gradient preview over a checkerboard, and adds a
 * drop-down arrow when it is wide enough. A press calls OpenEditor: colour mode reuses one
 * ColorPick, kept for the button's lifetime and given the address of `color`; gradient mode
 * creates a GradientBar on `gd` only if none is open. The editor's destroyed signal clears
 * editor_, so editor_ is non-null exactly while an editor exists.
 */
#include "ui/dialogs/ColorBtn2.h"

#include <QPalette>
#include <algorithm>

#include "ui/dialogs/ColorPick.h"
#include "ui/dialogs/GradientBar.h"

namespace ui {

// Mouse tracking lets move events arrive with no button held; Paint draws a hover highlight on the
// arrow.
ColorBtn2::ColorBtn2(QWidget* parent) : BaseButton(parent) { setMouseTracking(true); }

ColorBtn2::~ColorBtn2()
{
    // The destroyed handler captures this, so it is disconnected before the button goes away.
    if (editor_ != nullptr)
        editor_->disconnect(this);
}

void ColorBtn2::SetColor(const HslColor& c)
{
    color = c;
    update();
}

void ColorBtn2::SetGradient(const Gradient& g)
{
    gd = g;
    update();
}

void ColorBtn2::OpenEditor()
{
    if (!IsEnabled())
        return;
    // The picker or the editor takes the input from here on.
    EndPress();
    if (mode == Mode::Color) {
        if (!picker_)
            picker_ = std::make_unique<ColorPick>(this);
        // The picker edits `color` in place through the pointer; a null scene only leaves the
        // used-colour list without document colours.
        picker_->Open(&color, scene);
        return;
    }
    // At most one gradient editor at a time; a gradient CanEdit rejects opens nothing.
    if (editor_ != nullptr || !GradientBar::CanEdit(gd))
        return;
    editor_ = new GradientBar(&gd, this);
    // The editor deletes itself on closing; clearing the pointer lets the next press open a new
    // one, and the repaint shows the edited gradient.
    connect(editor_, &QObject::destroyed, this, [this] {
        editor_ = nullptr;
        update();
    });
    editor_->show();
}

bool ColorBtn2::PressedAt(int, int)
{
    OpenEditor();
    return true;
}

void ColorBtn2::Paint(SImage& si, int w, int h)
{
    const bool on = IsEnabled();
    const uint32_t face = palette().color(QPalette::Button).rgba();
    si.Fill(on ? 0xFFFFFFFFu : face);
    si.Bevel(si.Bounds(), 15, 2, 100);
    // A button more than 10 pixels wider than tall gets an arrow square. For w = 60 and h = 20:
    // inner = 14, swatch {3, 3, 42, 17}, arrow {43, 3, 57, 17}, one pixel apart.
    const bool dropDown = w > h + 10;
    const int inner = h - 6;
    const IRect swatch{3, 3, dropDown ? w - 3 - inner - 1 : w - 3, h - 3};
    if (swatch.IsEmpty())
        return;
    if (mode == Mode::Color) {
        si.FillRect(swatch, 0xFF000000u | HslToRgb(color));
    } else {
        si.Checkerboard(swatch, 3);
        // A copy, so the stored gradient keeps its own area and end points; the preview runs left
        // to right through the swatch's vertical middle.
        Gradient g = gd;
        g.area = swatch;
        g.start = {swatch.left, (swatch.top + swatch.bottom) / 2};
        g.end = {swatch.right, (swatch.top + swatch.bottom) / 2};
        g.PreviewFill(si);
    }
    si.DoubleBevel(swatch, 15, 2, 3, 100);
    if (!dropDown)
        return;
    const IRect arrow{w - 3 - inner, 3, w - 3, h - 3};
    const QPalette& pal = palette();
    if (on)
        si.GradientRect(arrow.left, arrow.top, arrow.Width(), arrow.Height(),
                        pal.color(QPalette::Inactive, QPalette::Highlight).lighter(160).rgba(),
                        pal.color(QPalette::Inactive, QPalette::Highlight).rgba(), 3.14159265f / 2, 1.0f);
    else
        si.FillRect(arrow, face);
    if (on && Hovered())
        si.GradientRect(arrow.left, arrow.top, arrow.Width(), arrow.Height(), 0x96FFFFFFu, 0x32FFFFFFu,
                        3.14159265f / 2, 5.0f);
    si.DoubleBevel(arrow, 15, 2, 3, 50);
    const uint32_t ink = on ? 0xFF000000u | (pal.color(QPalette::Active, QPalette::Highlight).rgb() & 0xFFFFFFu)
                            : pal.color(QPalette::Disabled, QPalette::Text).rgba();
    // Half-widths 3, 2, 1, 0 over four rows make a downward triangle; cy is raised 2 so the four
    // rows sit around the centre.
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2 - 2;
    for (int row = 0; row < 4; ++row) {
        const int half = 3 - row;
        si.HLine(cy + row, cx - half, cx + half + 1, ink);
    }
}

}  // namespace ui
