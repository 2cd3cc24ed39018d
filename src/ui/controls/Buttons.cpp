/*
 * Paints dialog buttons and zoom buttons into the off-screen image from BaseButton. DlgButton has
 * a flat selected look and a beveled, glossed normal look, with its icon and text positioned from
 * the height. ScaleButton draws a plus, a minus or a label with an icon, depending on its kind.
 */
#include "ui/controls/Buttons.h"

#include "fonts/FtLib.h"
#include "scene/UiText.h"

namespace ui {

namespace {

constexpr float kDown = 3.14159265f / 2;

}  // namespace

void DlgButton::Paint(SImage& si, int w, int h)
{
    if (selected) {
        si.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0xFFFFFFFFu, kDown, -0.1f);
        si.Bevel(si.Bounds(), 15, 2, 100);
    } else {
        if (Hovered())
            si.GradientRect(0, 0, w, h, 0xFF8DBDD4u, 0xFFF8F8FDu, kDown, 1.0f);
        else
            si.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0xFFECECF1u, kDown, 1.0f);
        si.DoubleBevel(si.Bounds(), 15, 2, 3, 100);
        // The gloss covers only the upper half, inside the one-pixel border.
        si.GradientRect(1, 1, w - 2, h / 2, 0xFFFFFFFFu, 0x00FFFFFFu, kDown, 0.5f);
    }
    // The icon is centred vertically, with the same margin to its left. For h = 24, e = 4: the
    // icon sits at (4, 4) and the text starts at 2·4 + 16 = 24.
    const int e = (h - 16) / 2;
    if (!label.empty() && FtLib::DefaultFace(false) != nullptr) {
        UiText ut(label, 0, -1);
        ut.Shadow(Hovered() ? 0.5f : 0.1f);
        (void)ut.Render(si, IRect{2 * e + 16, 0, w, h}, NDT_LEFT);
    }
    if (icon.IsValid() && showIcon)
        si.Overlay(icon, IPoint{e, e}, BLEND_OVER);
}

void ScaleButton::Paint(SImage& si, int w, int h)
{
    const bool hot = Hovered();
    si.GradientRect(0, 0, w, h, hot ? 0xFFE0F0F7u : 0xFFD6E6EDu, hot ? 0xFFF9FAFBu : 0xFFEFF1F1u, kDown, 1.0f);
    const uint32_t sign = 0xFF86B4CAu;
    const int cx = w / 2, cy = h / 2 + (Pressed() ? 1 : 0);
    // The arm is at least 3; a 24x24 button gives 6, so the bar spans 13 pixels and is 2 thick.
    const int arm = std::max(3, std::min(w, h) / 4);
    if (Kind() == 1 || Kind() == 2)
        si.FillRect(IRect{cx - arm, cy - 1, cx + arm + 1, cy + 1}, sign);
    // Kind 1 adds the vertical bar to the horizontal one to make a plus; kind 2 keeps only the
    // minus.
    if (Kind() == 1)
        si.FillRect(IRect{cx - 1, cy - arm, cx + 1, cy + arm + 1}, sign);
    if (Kind() == 0) {
        if (!label.empty() && FtLib::DefaultFace(false) != nullptr) {
            UiText ut(label, 0, -1);
            (void)ut.Render(si, IRect{26, 0, w - 4, h}, NDT_LEFT);
        }
        if (icon.IsValid())
            si.Overlay(icon, IPoint{5, (h - 16) / 2}, BLEND_OVER);
    }
    // The gloss over the top half.
    si.GradientRect(0, 0, w, h / 2, 0x96FFFFFFu, 0x28FFFFFFu, kDown, 1.0f);
}

}  // namespace ui
